#pragma once

#include "app/back_office/team/team_member.h"
#include "app/shell/screen_page.h"

#include <QCoroTask>

#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;

namespace kestrel {

class KTButton;

// The owner's form for a new team member (no id) or for editing one. Saving a member who gets a
// companion access code for the first time shows that code once. An edit whose member cannot be
// loaded shows why and cannot be saved.
class AddMemberScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit AddMemberScreen(std::optional<QString> memberId, QWidget *parent = nullptr);

    bool isEditing() const { return m_memberId.has_value(); }
    bool isSaving() const { return m_saving; }

    QLineEdit *fullNameField() const { return m_fullName; }
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *phoneField() const { return m_phone; }
    QLineEdit *departmentField() const { return m_department; }
    QLineEdit *salaryField() const { return m_salary; }
    QComboBox *payDayBox() const { return m_payDay; }
    QComboBox *roleBox() const { return m_role; }
    QCheckBox *activeSwitch() const { return m_active; }
    QCheckBox *companionSwitch() const { return m_companion; }
    KTButton *saveButton() const { return m_save; }
    QLabel *loadError() const { return m_loadError; }
    // The message under a field after a failed save; empty when it passed.
    QString fieldError(QLineEdit *field) const;

    void save();

private:
    QWidget *buildForm();
    QLineEdit *addField(QLayout *layout, const QString &label, const QString &name);
    void resetForm();
    void fill(const TeamMember &member);
    void showCodeBox(const std::optional<QString> &code);
    bool validate();
    void setFieldError(QLineEdit *field, const QString &message);
    void setSaving(bool saving);
    QCoro::Task<> loadExisting();
    TeamMember edited(const TeamMember &loaded) const;

    std::optional<QString> m_memberId;
    std::optional<TeamMember> m_loaded;
    bool m_saving = false;
    QString m_shownSalary;

    QLineEdit *m_fullName = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_department = nullptr;
    QLineEdit *m_salary = nullptr;
    QComboBox *m_payDay = nullptr;
    QComboBox *m_role = nullptr;
    QCheckBox *m_active = nullptr;
    QCheckBox *m_companion = nullptr;
    QFrame *m_codeBox = nullptr;
    QLabel *m_loadError = nullptr;
    KTButton *m_save = nullptr;
};

} // namespace kestrel
