#pragma once

#include "app/account/auth_page.h"

#include <QString>

namespace kestrel {

class AuthErrorBox;
class AuthSubmitButton;
class AuthTextField;

// Creates an owner's account ("/signup"): e-mail, password and its confirmation. After the sign-up
// the new owner is signed in with an address still to verify.
class SignupScreen : public AuthPage {
    Q_OBJECT
public:
    static const QString kCreatedMessage;
    static const QString kInboxNote;

    explicit SignupScreen(QWidget *parent = nullptr);

    bool isBusy() const;
    QString errorText() const;

private:
    void setupHeader();
    void setupForm();
    void setupActions();

    bool validateForm();
    void signUp();

    AuthTextField *m_email = nullptr;
    AuthTextField *m_password = nullptr;
    AuthTextField *m_confirmation = nullptr;
    AuthErrorBox *m_error = nullptr;
    AuthSubmitButton *m_create = nullptr;
};

} // namespace kestrel
