#pragma once

#include "app/account/auth_page_frame.h"

namespace kestrel {

class AuthErrorBox;
class AuthSubmitButton;
class AuthTextField;
class KTButton;
class KtIconButton;

// "/reset-password": sets a new password for the owner signed in at the identity provider, then
// signs the owner out on both sides. Reached only by opening its route.
class ResetPasswordScreen : public AuthPageFrame {
    Q_OBJECT
public:
    explicit ResetPasswordScreen(QWidget *parent = nullptr);

    AuthTextField *passwordField() const { return m_password; }
    AuthTextField *confirmField() const { return m_confirm; }
    KTButton *updateButton() const;
    KTButton *signInButton() const { return m_signIn; }
    AuthErrorBox *errorBox() const { return m_error; }
    bool isBusy() const;
    bool isDone() const { return m_done; }

private:
    void setupTitleBar();
    void setupFormView();
    void setupDoneView();
    // Runs the field rules; the first refused field takes the focus.
    bool validate();
    void showDone();
    void updatePassword();

    KtIconButton *m_back = nullptr;
    QWidget *m_formView = nullptr;
    QWidget *m_doneView = nullptr;
    AuthTextField *m_password = nullptr;
    AuthTextField *m_confirm = nullptr;
    AuthErrorBox *m_error = nullptr;
    AuthSubmitButton *m_update = nullptr;
    KTButton *m_signIn = nullptr;
    bool m_done = false;
};

} // namespace kestrel
