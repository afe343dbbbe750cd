#include "app/account/login_screen.h"

#include "app/core/build_settings.h"
#include "app/core/detach.h"
#include "app/core/screen_action.h"
#include "app/account/auth_error_box.h"
#include "app/account/auth_field_rules.h"
#include "app/account/auth_page.h"
#include "app/account/auth_text_field.h"
#include "app/account/migration_failed_dialog.h"
#include "app/account/auth_service.h"
#include "app/ui/app_text_styles.h"
#include "app/shell/double_back_exit_scope.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_message_bar.h"

#include <QDebug>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kestrel {

namespace {

QPushButton *textButton(const QString &label, QWidget *parent, const char *variant = "text")
{
    auto *button = new QPushButton(label, parent);
    button->setProperty("ktVariant", QString::fromLatin1(variant));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

const QString LoginScreen::kMigratedMessage = QStringLiteral(
    "Your account has been moved from our older database to our new authentication system. Please check your "
    "email to verify it.");
const QString LoginScreen::kMigrationNote = QStringLiteral(
    "Already used Kestrel? Enter your existing email and password. Migration moves your account from our older "
    "database to our newly implemented authentication system while keeping your existing data.");

LoginScreen::LoginScreen(QWidget *parent)
    : QWidget(parent)
    , m_page(new AuthPage({}, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    setupHeader();
    setupForm();
    setupActions();
    setupFooter();
}

QWidget *LoginScreen::page()
{
    return new DoubleBackExitScope(new LoginScreen);
}

QString LoginScreen::errorText() const
{
    return m_error->text();
}

void LoginScreen::setupHeader()
{
    m_page->addHeading(QStringLiteral("Kestrel SA"), QStringLiteral("Sign in to continue"));
}

void LoginScreen::setupForm()
{
    m_email = new AuthTextField(QStringLiteral("Email"), QStringLiteral("email"), AuthTextField::Kind::Email, this);
    m_email->setObjectName(QStringLiteral("email"));
    m_password = new AuthTextField(QStringLiteral("Password"), QStringLiteral("lock"),
                                   AuthTextField::Kind::RevealablePassword, this);
    m_password->setObjectName(QStringLiteral("password"));
    m_error = new AuthErrorBox(this);
    m_page->column()->addWidget(m_email);
    m_page->column()->addWidget(m_password);
    m_page->column()->addWidget(m_error);
    connect(m_password->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        signIn();
    });
}

void LoginScreen::setupActions()
{
    QVBoxLayout *column = m_page->column();
    column->addSpacing(4);
    m_signIn = new KTButton(QStringLiteral("Sign In"), {}, {}, false, true, this);
    column->addWidget(m_signIn);
    column->addWidget(new KTButton(
        QStringLiteral("Worker Login"), [this] { m_page->goTo(QStringLiteral("/w/login")); }, QStringLiteral("badge"),
        true, true, this));

    auto *forgot = textButton(QStringLiteral("Forgot password?"), this);
    connect(forgot, &QPushButton::clicked, this, [this] { m_page->goTo(QStringLiteral("/forgot-password")); });
    m_migrate = textButton(QStringLiteral("Migrate Existing Account"), this);
    connect(m_migrate, &QPushButton::clicked, this, [this] { migrate(); });
    auto *row = new QHBoxLayout;
    row->addWidget(forgot);
    row->addStretch();
    row->addWidget(m_migrate);
    column->addLayout(row);

    auto *note = new QLabel(kMigrationNote, this);
    AppTextStyles::apply(*note, TextRole::Caption);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignHCenter);
    column->addWidget(note);

    m_page->addLinkRow(QStringLiteral("Don't have an account? "), QStringLiteral("Sign Up"),
                       [this] { m_page->goTo(QStringLiteral("/signup")); });
    setBusy(false);
}

void LoginScreen::setupFooter()
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *privacy = textButton(QStringLiteral("Privacy"), this, "link");
    connect(privacy, &QPushButton::clicked, this, [this] { openWebPage(BuildSettings::privacyPolicyUrl()); });
    auto *dot = new QLabel(QStringLiteral(" · "), this);
    AppTextStyles::apply(*dot, TextRole::Caption);
    auto *terms = textButton(QStringLiteral("Terms"), this, "link");
    connect(terms, &QPushButton::clicked, this, [this] { openWebPage(BuildSettings::termsOfUseUrl()); });
    row->addWidget(privacy);
    row->addWidget(dot);
    row->addWidget(terms);
    row->addStretch();
    m_page->column()->addLayout(row);
}

void LoginScreen::setBusy(bool busy)
{
    m_busy = busy;
    // Only one account operation at a time; the links stay usable.
    m_signIn->setAction(busy ? KTButton::Action() : KTButton::Action([this] { signIn(); }));
    m_migrate->setEnabled(!busy);
}

void LoginScreen::setError(const QString &text)
{
    m_error->setText(text);
}

bool LoginScreen::validateForm()
{
    const bool emailOk = m_email->setError(AuthFieldRules::emailError(m_email->text()));
    const bool passwordOk = m_password->setError(AuthFieldRules::passwordError(m_password->text()));
    return emailOk && passwordOk;
}

void LoginScreen::signIn()
{
    if (m_busy || !validateForm())
        return;
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    setError({});
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text();
    qDebug().noquote() << QStringLiteral("Sign-in: attempting for ") + email;

    const ScreenHooks hooks{
        .setBusy = [this](bool busy) { setBusy(busy); },
        .showError = [this](const QString &sentence) {
            if (!m_page->isShown())
                return;
            // The identity sign-in stands for an unverified address: the verification screen takes over.
            if (const auto user = AuthService::currentUser(); user && !user->emailVerified) {
                m_page->goTo(QStringLiteral("/email-verified"));
                return;
            }
            KtMessageBar::showMessage(this, sentence);
            setError(sentence);
        }};
    detach(guardedAction(this, hooks, [this, email, password](ActionScope &action) -> QCoro::Task<> {
               co_await action.step(AuthService::signInWithin(email, password));
               if (m_page->isShown())
                   m_page->goTo(QStringLiteral("/dashboard"));
           }),
           this);
}

void LoginScreen::migrate()
{
    if (m_busy)
        return;
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text();
    if (email.isEmpty() || !email.contains(QLatin1Char('@'))) {
        setError(QStringLiteral("Enter your existing email address"));
        return;
    }
    if (password.isEmpty()) {
        setError(QStringLiteral("Enter the password for your existing account"));
        return;
    }
    setError({});

    const ScreenHooks hooks{
        .setBusy = [this](bool busy) { setBusy(busy); },
        .showError = [this](const QString &sentence) {
            if (!m_page->isShown())
                return;
            auto *dialog = new MigrationFailedDialog([page = QPointer<AuthPage>(m_page)] {
                if (page)
                    page->goTo(QStringLiteral("/forgot-password"));
            }, [page = QPointer<AuthPage>(m_page)] {
                if (page)
                    page->goTo(QStringLiteral("/signup"));
            }, window());
            dialog->open();
            KtMessageBar::showMessage(this, sentence);
            setError(sentence);
        }};
    detach(guardedAction(this, hooks, [this, email, password](ActionScope &action) -> QCoro::Task<> {
               co_await action.step(AuthService::migrateExistingAccountToFirebase(email, password));
               if (!m_page->isShown())
                   co_return;
               KtMessageBar::showMessage(this, kMigratedMessage);
               m_page->goTo(AuthService::bypassesEmailVerification(email) ? QStringLiteral("/dashboard")
                                                                          : QStringLiteral("/email-verified"));
           }),
           this);
}

void LoginScreen::openWebPage(const QString &url)
{
    if (!url.isEmpty())
        QDesktopServices::openUrl(QUrl(url));
}

} // namespace kestrel
