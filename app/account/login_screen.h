#pragma once

#include <QString>
#include <QWidget>

class QPushButton;

namespace kestrel {

class AuthErrorBox;
class AuthPage;
class AuthTextField;
class KTButton;

// The owner's sign-in ("/login"): e-mail and password, the sign-in itself, the move of an account
// from the older database, and the ways on to reset, sign-up and the employee sign-in.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    static const QString kMigratedMessage;
    static const QString kMigrationNote;

    explicit LoginScreen(QWidget *parent = nullptr);

    // The route's page: the screen inside its double-back exit scope.
    static QWidget *page();

    bool isBusy() const { return m_busy; }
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

    AuthPage *m_page;
    AuthTextField *m_email = nullptr;
    AuthTextField *m_password = nullptr;
    AuthErrorBox *m_error = nullptr;
    KTButton *m_signIn = nullptr;
    QPushButton *m_migrate = nullptr;
    bool m_busy = false;
};

} // namespace kestrel
