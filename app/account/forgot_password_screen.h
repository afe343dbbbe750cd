#pragma once

#include "app/account/auth_page_frame.h"

class QLabel;

namespace kestrel {

class AuthErrorBox;
class AuthSubmitButton;
class AuthTextField;
class KTButton;
class KtIconButton;

// "/forgot-password": asks the identity provider to e-mail a password-reset link, then shows where
// it went. Once sent, it stays on that view; there is no second request from here.
class ForgotPasswordScreen : public AuthPageFrame {
    Q_OBJECT
public:
    explicit ForgotPasswordScreen(QWidget *parent = nullptr);

    AuthTextField *emailField() const { return m_email; }
    KTButton *sendButton() const;
    AuthErrorBox *errorBox() const { return m_error; }
    QLabel *sentMessage() const { return m_sentMessage; }
    bool isBusy() const;
    bool isSent() const { return m_sent; }

private:
    void setupTitleBar();
    void setupRequestView();
    void setupSentView();
    void setupFooter();
    void setBusy(bool busy);
    void showSent();
    void send();

    KtIconButton *m_back = nullptr;
    QWidget *m_requestView = nullptr;
    QWidget *m_sentView = nullptr;
    AuthTextField *m_email = nullptr;
    AuthErrorBox *m_error = nullptr;
    AuthSubmitButton *m_send = nullptr;
    QLabel *m_sentMessage = nullptr;
    bool m_sent = false;
};

} // namespace kestrel
