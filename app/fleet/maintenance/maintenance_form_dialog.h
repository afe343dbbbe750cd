#pragma once

#include "app/fleet/maintenance_record.h"
#include "app/ui/form_dialog.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kestrel {

class LabelledField;

// What the maintenance form hands back: texts trimmed, blanks as none, numbers read.
struct MaintenanceFormInput {
    QString maintenanceType;
    QString description;
    std::optional<QDate> scheduledDate;
    std::optional<QDate> completedDate;
    std::optional<int> odometerAtService;
    double cost = 0;
    std::optional<QString> vendor;
    std::optional<QString> invoiceRef;
    std::optional<QString> notes;
    bool updateNextDue = false;
};

// "New Maintenance Record" (no record) or "Edit Maintenance Record" (the record's fields; its status is
// not edited here). Submitting checks the description, cost and odometer and shows what is wrong under
// the field, the dialog staying open; a valid form emits `submitted` and waits for finishSaved() or
// showFailure().
class MaintenanceFormDialog : public FormDialog {
    Q_OBJECT
public:
    explicit MaintenanceFormDialog(std::optional<MaintenanceRecord> record, QWidget *parent = nullptr);

    bool isEdit() const { return m_record.has_value(); }
    const std::optional<MaintenanceRecord> &record() const { return m_record; }

    LabelledField *field(const QString &key) const;
    QComboBox *typeBox() const { return m_type; }
    QPlainTextEdit *notesEdit() const { return m_notes; }
    QCheckBox *nextDueSwitch() const { return m_nextDue; }
    QPushButton *scheduledButton() const { return m_scheduledButton; }
    QPushButton *submitButton() const { return confirmButton(); }
    QString failureText() const;

    void setScheduledDate(QDate date);
    void setCompletedDate(QDate date);
    std::optional<QDate> scheduledDate() const { return m_scheduled; }
    std::optional<QDate> completedDate() const { return m_completed; }

    // The form's values when every field holds; else none, with the fields' messages shown.
    std::optional<MaintenanceFormInput> read();
    void setSaving(bool saving);
    void showFailure(const QString &text);
    // The picker's bounds and start for a given today: 1 January five years back to five years on.
    static std::array<QDate, 3> pickerBounds(QDate today, std::optional<QDate> current);

Q_SIGNALS:
    void submitted(const kestrel::MaintenanceFormInput &input);

private:
    void refreshSwitch();
    void pickDate(bool completed);

    std::optional<MaintenanceRecord> m_record;
    QComboBox *m_type;
    QPlainTextEdit *m_notes;
    QPushButton *m_scheduledButton;
    QPushButton *m_completedButton = nullptr;
    QWidget *m_switchRow;
    QCheckBox *m_nextDue;
    QLabel *m_switchNote;
    QLabel *m_failure;
    QPushButton *m_cancel;
    std::optional<QDate> m_scheduled;
    std::optional<QDate> m_completed;
};

} // namespace kestrel
