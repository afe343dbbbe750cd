/*
 * Builds the sign-up form and creates the account from it. The setup methods add to one shared
 * card in turn, and `signUp` checks the fields, then runs the service call as a guarded action
 * that reports through the error box and a message bar. On success it announces the new account
 * and moves to the sign-in, unless the screen has been hidden in the meantime.
 */
#include "app/account/signup_screen.h"

#include "app/core/detach.h"
#include "app/core/screen_action.h"
#include "app/account/auth_error_box.h"
#include "app/account/auth_field_rules.h"
#include "app/account/auth_form_builder.h"
#include "app/account/auth_submit_button.h"
#include "app/account/auth_text_field.h"
#include "app/account/auth_service.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_message_bar.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrel {

const QString SignupScreen::kCreatedMessage =
    QStringLiteral("Account created. Check your inbox and spam folder for the verification email.");
const QString SignupScreen::kInboxNote = QStringLiteral(
    "Create your account and check your inbox, including the SPAM folder, for the verification email. If you "
    "forget your password later, use the \u201CForgot password?\u201D link on the sign-in screen to receive a "
    "reset email.");

SignupScreen::SignupScreen(QWidget *parent)
    : AuthPage([this] { navigate(QStringLiteral("/login")); }, parent)
{
    // Each step appends to the same card, so the call order is the order from top to bottom.
    // `setupActions` also needs `m_confirmation`, which `setupForm` creates.
    setupHeader();
    setupForm();
    setupActions();
}

bool SignupScreen::isBusy() const
{
    // Reads the button, so this must not be called before `setupActions` has run.
    return m_create->isBusy();
}

QString SignupScreen::errorText() const
{
    return m_error->text();
}

void SignupScreen::setupHeader()
{
    AuthFormBuilder form(card());
    form.addHeading(QStringLiteral("Create Account"), QStringLiteral("Get started with Kestrel SA"));
    form.addGap(10);
    auto *note = new QLabel(kInboxNote, this);
    // The style sheet below selects by this name, which keeps the border and padding to this one
    // label. Renaming one without the other loses the styling.
    note->setObjectName(QStringLiteral("signupNote"));
    note->setWordWrap(true);
    note->setFont(AppTextStyles::inter(13));
    QColor tint = AppColors::primary();
    tint.setAlphaF(0.08);
    QColor edge = AppColors::primary();
    edge.setAlphaF(0.25);
    // HexArgb keeps the alpha, which the default colour name drops. An alpha of 0.08 becomes the
    // prefix 14 in hex, and 0.25 becomes 40; without them the note would be a solid block of the
    // primary colour.
    note->setStyleSheet(QStringLiteral("#signupNote { background: %1; border: 1px solid %2; border-radius: 10px;"
                                       " padding: 12px 14px; color: %3; }")
                            .arg(tint.name(QColor::HexArgb), edge.name(QColor::HexArgb), AppColors::slate().name()));
    card()->addWidget(note);
}

void SignupScreen::setupForm()
{
    AuthFormBuilder form(card());
    m_email = form.addField(QStringLiteral("Email"), QStringLiteral("email"), AuthTextField::Kind::Email);
    m_email->setObjectName(QStringLiteral("email"));
    m_password = form.addField(QStringLiteral("Password"), QStringLiteral("lock"), AuthTextField::Kind::Password);
    m_password->setObjectName(QStringLiteral("password"));
    m_confirmation =
        form.addField(QStringLiteral("Confirm Password"), QStringLiteral("lock"), AuthTextField::Kind::Password);
    m_confirmation->setObjectName(QStringLiteral("confirmation"));
    m_error = form.addErrorBox();
}

void SignupScreen::setupActions()
{
    AuthFormBuilder form(card());
    form.addGap(4);
    m_create = form.addSubmit(QStringLiteral("Create Account"), [this] { signUp(); });
    // Only the last field submits on Return, since the form is not complete before it.
    m_create->submitOnReturn(m_confirmation);
    form.addLinkRow(QStringLiteral("Already have an account? "), QStringLiteral("Sign In"),
                    [this] { navigate(QStringLiteral("/login")); });
}

bool SignupScreen::validateForm()
{
    // Each result is stored before they are combined. Calling `setError` inside the final
    // expression would stop at the first refusal and leave the later fields without their
    // messages.
    const bool emailOk = m_email->setError(AuthFieldRules::emailError(m_email->text()));
    const bool passwordOk = m_password->setError(AuthFieldRules::passwordError(m_password->text()));
    const bool confirmationOk =
        m_confirmation->setError(AuthFieldRules::confirmationError(m_confirmation->text(), m_password->text()));
    return emailOk && passwordOk && confirmationOk;
}

void SignupScreen::signUp()
{
    if (isBusy() || !validateForm())
        return;
    m_error->setText({});
    // The address loses stray spaces from typing or pasting; the password goes exactly as entered,
    // because spaces can be part of it.
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text();

    const ScreenHooks hooks{
        .setBusy = [this](bool busy) { m_create->setBusy(busy); },
        .showError = [this](const QString &sentence) {
            // A failure that arrives after the user has left is dropped, so it does not appear
            // over another page.
            if (!isVisible())
                return;
            m_error->setText(sentence);
            KtMessageBar::showMessage(this, sentence, KtMessageBar::Tone::Error);
        }};
    detach(guardedAction(this, hooks, [this, email, password](ActionScope &action) -> QCoro::Task<> {
               co_await action.step(AuthService::signUp(email, password));
               // `KestrelApp` sends a signed-in user with an unverified address to
               // "/email-verified", which can hide this screen before the step returns. Navigating
               // to the sign-in then would pull the user away from that page.
               if (!isVisible())
                   co_return;
               KtMessageBar::showMessage(this, kCreatedMessage);
               navigate(QStringLiteral("/login"));
           }),
           this);
}

} // namespace kestrel
