#pragma once

#include <QWidget>

namespace kestrel {

class AuthErrorBox;
class AuthPageFrame;
class AuthTextField;
class KTButton;
class KtIconButton;

// "/reset-password": sets a new password for the owner signed in at the identity provider, then
// signs the owner out on both sides. Reached only by opening its route.
class ResetPasswordScreen : public QWidget {
    Q_OBJECT
public:
    explicit ResetPasswordScreen(QWidget *parent = nullptr);

    AuthTextField *passwordField() const { return m_password; }
    AuthTextField *confirmField() const { return m_confirm; }
    KTButton *updateButton() const { return m_update; }
    KTButton *signInButton() const { return m_signIn; }
    AuthErrorBox *errorBox() const { return m_error; }
    bool isBusy() const { return m_busy; }
    bool isDone() const { return m_done; }

private:
    void setupTitleBar();
    void setupFormView();
    void setupDoneView();
    void setBusy(bool busy);
    // Runs the field rules; the first refused field takes the focus.
    bool validate();
    void showDone();
    void updatePassword();

    AuthPageFrame *m_frame;
    KtIconButton *m_back = nullptr;
    QWidget *m_formView = nullptr;
    QWidget *m_doneView = nullptr;
    AuthTextField *m_password = nullptr;
    AuthTextField *m_confirm = nullptr;
    AuthErrorBox *m_error = nullptr;
    KTButton *m_update = nullptr;
    KTButton *m_signIn = nullptr;
    bool m_busy = false;
    bool m_done = false;
};

} // namespace kestrel
