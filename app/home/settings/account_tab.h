#pragma once

#include <QCoroTask>
#include <QHash>
#include <QWidget>

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace kestrel {

class BusyButton;
class KTButton;
class SettingsForm;

// The settings screen's "Account" tab: the roles that must clock in through Companion mode (stored
// with the form), the owner tour, the password, the JSON backup and its restore, the deletion of the
// company's data, help and legal pages, and sign-out. All but the roles act at once.
class AccountTab : public QWidget {
    Q_OBJECT
public:
    explicit AccountTab(SettingsForm &form, QWidget *parent = nullptr);

    QCheckBox *roleBox(const QString &role) const { return m_roles.value(role); }
    KTButton *tourButton() const { return m_tourButton; }
    QLabel *tourNote() const { return m_tourNote; }
    BusyButton *button(const QString &name) const { return m_buttons.value(name); }
    bool isDeleting() const { return m_deleteBusy; }
    bool isRestoring() const { return m_restoreBusy; }

    // The flows behind the buttons, awaitable for tests.
    QCoro::Task<> changePassword();
    QCoro::Task<> backupBusinessData();
    QCoro::Task<> restoreBusinessData();
    QCoro::Task<> deleteCompanyData();
    QCoro::Task<> signOut();
    QCoro::Task<> toggleOwnerWalkthrough(bool enabled);
    QCoro::Task<> resetOwnerWalkthrough();

private:
    void buildRoles(QVBoxLayout *column);
    void buildTour(QVBoxLayout *column);
    void buildPassword(QVBoxLayout *column);
    void buildBackup(QVBoxLayout *column);
    void buildDangerZone(QVBoxLayout *column);
    void buildHelp(QVBoxLayout *column);
    void fillRoles();
    void showTourFlag();
    void setBackupBusy(bool busy);
    void setRestoreBusy(bool busy);
    void setDeleteBusy(bool busy);
    BusyButton *addButton(const QString &name, BusyButton *button);

    SettingsForm &m_form;
    QHash<QString, QCheckBox *> m_roles;
    QHash<QString, BusyButton *> m_buttons;
    KTButton *m_tourButton = nullptr;
    QLabel *m_tourNote = nullptr;
    bool m_tourEnabled = true;
    bool m_backupBusy = false;
    bool m_restoreBusy = false;
    bool m_deleteBusy = false;
};

} // namespace kestrel
