#pragma once

#include <QString>
#include <QWidget>

namespace kestrel {

class AuthErrorBox;
class AuthPage;
class AuthTextField;
class KTButton;

// Creates an owner's account ("/signup"): e-mail, password and its confirmation. After the sign-up
// the new owner is signed in with an address still to verify.
class SignupScreen : public QWidget {
    Q_OBJECT
public:
    static const QString kCreatedMessage;
    static const QString kInboxNote;

    explicit SignupScreen(QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    QString errorText() const;

private:
    void setupHeader();
    void setupForm();
    void setupActions();

    void setBusy(bool busy);
    bool validateForm();
    void signUp();

    AuthPage *m_page;
    AuthTextField *m_email = nullptr;
    AuthTextField *m_password = nullptr;
    AuthTextField *m_confirmation = nullptr;
    AuthErrorBox *m_error = nullptr;
    KTButton *m_create = nullptr;
    bool m_busy = false;
};

} // namespace kestrel
