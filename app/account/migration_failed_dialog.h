#pragma once

#include <QDialog>

#include <functional>

namespace kestrel {

// Offered when moving an account from the older database fails: reset the password, or start over
// with a new account. Each choice closes the dialog, then runs its action.
class MigrationFailedDialog : public QDialog {
    Q_OBJECT
public:
    static const QString kTitle;
    static const QString kText;

    MigrationFailedDialog(std::function<void()> resetPassword, std::function<void()> createAccount,
                          QWidget *parent = nullptr);
};

} // namespace kestrel
