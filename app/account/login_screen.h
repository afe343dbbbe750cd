#pragma once

#include "app/account/auth_page.h"

#include <QString>

class QPushButton;

namespace kestrel {

class AuthErrorBox;
class AuthSubmitButton;
class AuthTextField;

// The owner's sign-in ("/login"): e-mail and password, the sign-in itself, the move of an account
// from the older database, and the ways on to reset, sign-up and the employee sign-in.
class LoginScreen : public AuthPage {
    Q_OBJECT
public:
    static const QString kMigratedMessage;
    static const QString kMigrationNote;

    explicit LoginScreen(QWidget *parent = nullptr);

    // The route's page: the screen inside its double-back exit scope.
    static QWidget *page();

    bool isBusy() const;
    QString errorText() const;

private:
    void setupHeader();
    void setupForm();
    void setupActions();
    void setupFooter();

    void setBusy(bool busy);
    void setError(const QString &text);
    bool validateForm();

    void signIn();
    void migrate();
    void openWebPage(const QString &url);

    AuthTextField *m_email = nullptr;
    AuthTextField *m_password = nullptr;
    AuthErrorBox *m_error = nullptr;
    AuthSubmitButton *m_signIn = nullptr;
    QPushButton *m_migrate = nullptr;
};

} // namespace kestrel
