#pragma once

#include <QWidget>

class QLabel;

namespace kestrel {

class AuthErrorBox;
class AuthPageFrame;
class AuthTextField;
class KTButton;
class KtIconButton;

// "/forgot-password": asks the identity provider to e-mail a password-reset link, then shows where
// it went. Once sent, it stays on that view; there is no second request from here.
class ForgotPasswordScreen : public QWidget {
    Q_OBJECT
public:
    explicit ForgotPasswordScreen(QWidget *parent = nullptr);

    AuthTextField *emailField() const { return m_email; }
    KTButton *sendButton() const { return m_send; }
    AuthErrorBox *errorBox() const { return m_error; }
    QLabel *sentMessage() const { return m_sentMessage; }
    bool isBusy() const { return m_busy; }
    bool isSent() const { return m_sent; }

private:
    void setupTitleBar();
    void setupRequestView();
    void setupSentView();
    void setupFooter();
    void setBusy(bool busy);
    void showSent();
    void send();

    AuthPageFrame *m_frame;
    KtIconButton *m_back = nullptr;
    QWidget *m_requestView = nullptr;
    QWidget *m_sentView = nullptr;
    AuthTextField *m_email = nullptr;
    AuthErrorBox *m_error = nullptr;
    KTButton *m_send = nullptr;
    QLabel *m_sentMessage = nullptr;
    bool m_busy = false;
    bool m_sent = false;
};

} // namespace kestrel
