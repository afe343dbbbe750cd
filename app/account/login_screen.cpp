/*
 * Assembles the sign-in card and runs its two account operations, signing in and migrating an
 * older account. Each one checks the fields, clears the old error, and detaches a guarded
 * coroutine with hooks for busy and error. Both share one busy state, held by the submit button,
 * so neither starts while the other runs. Results are acted on only while the screen is visible:
 * success navigates on, and failure shows a sentence or leads to another screen.
 */
#include "app/account/login_screen.h"

#include "app/core/build_settings.h"
#include "app/core/detach.h"
#include "app/core/screen_action.h"
#include "app/core/startup_marks.h"
#include "app/account/auth_error_box.h"
#include "app/account/auth_field_rules.h"
#include "app/account/auth_form_builder.h"
#include "app/account/auth_submit_button.h"
#include "app/account/auth_text_field.h"
#include "app/account/migration_failed_dialog.h"
#include "app/account/auth_service.h"
#include "app/shell/double_back_exit_scope.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/first_frame_probe.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_message_bar.h"

#include <QDebug>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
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

// The order of these calls is the order on the card. setupActions() also needs the password field
// from setupForm(), because it wires Return in it to the submit button.
LoginScreen::LoginScreen(QWidget *parent)
    : AuthPage({}, parent)
{
    setupHeader();
    setupForm();
    setupActions();
    setupFooter();
    StartupMarks::mark("sign-in-built");
    FirstFrameProbe::watch(this, "sign-in");
}

QWidget *LoginScreen::page()
{
    return new DoubleBackExitScope(new LoginScreen);
}

// Covers migration as well, since setBusy() puts the submit button into its busy state for both
// operations.
bool LoginScreen::isBusy() const
{
    return m_signIn->isBusy();
}

QString LoginScreen::errorText() const
{
    return m_error->text();
}

void LoginScreen::setupHeader()
{
    AuthFormBuilder form(card());
    form.addHeading(QStringLiteral("Kestrel SA"), QStringLiteral("Sign in to continue"));
    form.addGap(10);
}

void LoginScreen::setupForm()
{
    AuthFormBuilder form(card());
    m_email = form.addField(QStringLiteral("Email"), QStringLiteral("email"), AuthTextField::Kind::Email);
    m_email->setObjectName(QStringLiteral("email"));
    m_password =
        form.addField(QStringLiteral("Password"), QStringLiteral("lock"), AuthTextField::Kind::RevealablePassword);
    m_password->setObjectName(QStringLiteral("password"));
    m_error = form.addErrorBox();
}

void LoginScreen::setupActions()
{
    AuthFormBuilder form(card());
    form.addGap(4);
    m_signIn = form.addSubmit(QStringLiteral("Sign In"), [this] { signIn(); });
    // Return submits from the password field only; in the e-mail field it is not connected.
    m_signIn->submitOnReturn(m_password);
    card()->addWidget(new KTButton(QStringLiteral("Worker Login"),
                                   {.action = [this] { navigate(QStringLiteral("/w/login")); },
                                    .icon = QStringLiteral("badge"),
                                    .outlined = true,
                                    .fullWidth = true},
                                   this));

    auto *forgot = textButton(QStringLiteral("Forgot password?"), this);
    connect(forgot, &QPushButton::clicked, this, [this] { navigate(QStringLiteral("/forgot-password")); });
    m_migrate = textButton(QStringLiteral("Migrate Existing Account"), this);
    connect(m_migrate, &QPushButton::clicked, this, [this] { migrate(); });
    auto *row = new QHBoxLayout;
    row->addWidget(forgot);
    row->addStretch();
    row->addWidget(m_migrate);
    card()->addLayout(row);

    form.addText(kMigrationNote, TextRole::Caption);
    form.addLinkRow(QStringLiteral("Don't have an account? "), QStringLiteral("Sign Up"),
                    [this] { navigate(QStringLiteral("/signup")); });
    // Needs both m_signIn and m_migrate, so it comes after they are created.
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
    card()->addLayout(row);
}

void LoginScreen::setBusy(bool busy)
{
    // Only one account operation at a time; the links stay usable.
    m_signIn->setBusy(busy);
    m_migrate->setEnabled(!busy);
}

void LoginScreen::setError(const QString &text)
{
    m_error->setText(text);
}

bool LoginScreen::validateForm()
{
    // Both rules run before the results are combined. Writing the calls straight into the && would
    // skip the password rule after a bad address, leaving its message missing or out of date.
    const bool emailOk = m_email->setError(AuthFieldRules::emailError(m_email->text()));
    const bool passwordOk = m_password->setError(AuthFieldRules::passwordError(m_password->text()));
    return emailOk && passwordOk;
}

void LoginScreen::signIn()
{
    // The busy test comes first, so a press during a running operation leaves the field messages
    // as they are.
    if (isBusy() || !validateForm())
        return;
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    setError({});
    const QString email = m_email->text().trimmed();
    // Unlike the address, the password is not trimmed: blanks at its ends may belong to it.
    const QString password = m_password->text();
    qDebug().noquote() << QStringLiteral("Sign-in: attempting for ") + email;

    const ScreenHooks hooks{
        .setBusy = [this](bool busy) { setBusy(busy); },
        .showError = [this](const QString &sentence) {
            // The owner may have left for another screen while the attempt ran; its outcome must
            // not navigate or show a message over that one.
            if (!isVisible())
                return;
            // The identity sign-in stands for an unverified address: the verification screen takes over.
            if (const auto user = AuthService::currentUser(); user && !user->emailVerified) {
                navigate(QStringLiteral("/email-verified"));
                return;
            }
            // Reached when nobody is signed in or the signed-in address is verified, for example
            // after a refused password.
            KtMessageBar::showMessage(this, sentence);
            setError(sentence);
        }};
    // The coroutine works on copies, because setBusy() does not disable the fields and the owner
    // can go on typing. signInWithin() uses its default wait of 12 seconds, and a timeout is
    // reported as a failure.
    detach(guardedAction(this, hooks, [this, email, password](ActionScope &action) -> QCoro::Task<> {
               co_await action.step(AuthService::signInWithin(email, password));
               if (isVisible())
                   navigate(QStringLiteral("/dashboard"));
           }),
           this);
}

void LoginScreen::migrate()
{
    if (isBusy())
        return;
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text();
    // Migration has its own lighter checks instead of validateForm(): an address with an @ and a
    // non-empty password. Whether they match the older account is for the backend to decide. The
    // messages go to the shared error box, not under the fields.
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
            if (!isVisible())
                return;
            // The dialog's choices may come after the screen closed.
            auto *dialog = new MigrationFailedDialog([self = QPointer<LoginScreen>(this)] {
                if (self)
                    self->navigate(QStringLiteral("/forgot-password"));
            }, [self = QPointer<LoginScreen>(this)] {
                if (self)
                    self->navigate(QStringLiteral("/signup"));
            }, window());
            // open() does not block, so the sentence also reaches the message bar and the error
            // box while the dialog is up.
            dialog->open();
            KtMessageBar::showMessage(this, sentence);
            setError(sentence);
        }};
    detach(guardedAction(this, hooks, [this, email, password](ActionScope &action) -> QCoro::Task<> {
               co_await action.step(AuthService::migrateExistingAccountToFirebase(email, password));
               if (!isVisible())
                   co_return;
               KtMessageBar::showMessage(this, kMigratedMessage);
               // An address on the bypass list goes straight in; others are sent to verify first.
               // The captured copy of the address is used, so later edits to the field cannot
               // change the choice.
               navigate(AuthService::bypassesEmailVerification(email) ? QStringLiteral("/dashboard")
                                                                      : QStringLiteral("/email-verified"));
           }),
           this);
}

// An empty address means there is no page to open, so the link then does nothing.
void LoginScreen::openWebPage(const QString &url)
{
    if (!url.isEmpty())
        QDesktopServices::openUrl(QUrl(url));
}

} // namespace kestrel
