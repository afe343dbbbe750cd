#pragma once

#include "app/back_office/data_export/data_export_service.h"
#include "app/ui/form_dialog.h"

#include <QCoroTask>

#include <functional>

class QLabel;
class QLineEdit;
class QTimer;

namespace kestrel {

class LabelledField;

// "Change Password": the current password, the new one and its confirmation, all hidden. "Update"
// checks the fields, then runs the change while both actions wait; a refusal shows in the dialog and
// through `showError`, and the dialog stays open. The fields are emptied when it closes.
class ChangePasswordDialog : public FormDialog {
    Q_OBJECT
public:
    using Change = std::function<QCoro::Task<>(QString current, QString next)>;
    using ShowError = std::function<void(const QString &sentence)>;

    ChangePasswordDialog(Change change, ShowError showError, QWidget *parent = nullptr);

    LabelledField *currentField() const { return m_current; }
    LabelledField *newField() const { return m_new; }
    LabelledField *confirmField() const { return m_confirm; }
    QLabel *errorLabel() const { return m_error; }
    bool isUpdating() const { return m_updating; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void submit();
    QCoro::Task<> update(QString current, QString next);
    void setUpdating(bool updating);

    Change m_change;
    ShowError m_showError;
    LabelledField *m_current;
    LabelledField *m_new;
    LabelledField *m_confirm;
    QLabel *m_error;
    QPushButton *m_cancel;
    QPushButton *m_update;
    bool m_updating = false;
    int m_angle = 0;
    QTimer *m_spin;
};

// "Delete Company Data": the warning, "Type DELETE to confirm." and a field; "Delete Permanently" is
// enabled only while the field holds DELETE (blanks around it aside).
class DeleteCompanyDataDialog : public FormDialog {
    Q_OBJECT
public:
    explicit DeleteCompanyDataDialog(QWidget *parent = nullptr);

    QLineEdit *confirmationEdit() const { return m_edit; }
    QPushButton *deleteButton() const { return m_delete; }

    static bool confirms(const QString &typed);
    static QCoro::Task<bool> ask(QWidget *parent);

private:
    QLineEdit *m_edit;
    QPushButton *m_delete;
};

// "Restore Backup": the question before a backup is written into the company.
QCoro::Task<bool> askRestoreBackup(QWidget *parent);

// What a restore could not take as it was, for the owner to read; none when it took everything.
QString restoreReportText(const RestoreReport &report);
// Shows restoreReportText in a dialog with one "OK".
QCoro::Task<> showRestoreReport(QWidget *parent, RestoreReport report);

} // namespace kestrel
