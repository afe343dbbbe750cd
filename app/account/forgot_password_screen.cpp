/*
 * Switches between two views built up front: the request form and a hidden confirmation. send()
 * checks the address, then awaits the reset request; once that returns, showSent() fills in the
 * message and swaps the views. On failure the form stays in place with the sentence in its error
 * box, ready for another try. The busy state is held by the submit button alone, and isBusy() asks
 * it.
 */
#include "app/account/forgot_password_screen.h"

#include "app/core/detach.h"
#include "app/core/screen_action.h"
#include "app/account/auth_error_box.h"
#include "app/account/auth_form_builder.h"
#include "app/account/auth_submit_button.h"
#include "app/account/auth_text_field.h"
#include "app/account/mail_read_badge.h"
#include "app/account/auth_service.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_text_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kestrel {

namespace {

constexpr int kColumnWidth = 420;

} // namespace

ForgotPasswordScreen::ForgotPasswordScreen(QWidget *parent)
    : AuthPageFrame(kColumnWidth, parent)
{
    setupTitleBar();
    setupRequestView();
    setupSentView();
    setupFooter();
}

KTButton *ForgotPasswordScreen::sendButton() const
{
    return m_send;
}

bool ForgotPasswordScreen::isBusy() const
{
    return m_send->isBusy();
}

void ForgotPasswordScreen::setupTitleBar()
{
    m_back = addBackButton(QStringLiteral("arrow_back_ios_new"), [this] { navigate(QStringLiteral("/login")); });
    addRefreshAction();
}

void ForgotPasswordScreen::setupRequestView()
{
    AuthFormBuilder form(addView());
    m_requestView = form.host();
    form.addHeading(tr("Reset Password"),
                    tr("Enter your email address and we will send you a link to reset your password."), 8,
                    Qt::AlignLeft);
    form.addGap(28);
    m_email = form.addField(tr("Email Address"), QStringLiteral("email"), AuthTextField::Kind::Email);
    form.addGap(16);
    m_error = form.addErrorBox();
    form.addGap(16);
    m_send = form.addSubmit(tr("Send Reset Link"), [this] { send(); });
    m_send->submitOnReturn(m_email);
}

void ForgotPasswordScreen::setupSentView()
{
    AuthFormBuilder form(addView());
    m_sentView = form.host();
    form.addCentred(new MailReadBadge(m_sentView));
    form.addGap(24);
    // The body text is left empty here because it contains the address, which showSent() fills in.
    m_sentMessage = form.addHeading(tr("Check Your Email"), {}, 10);
    m_sentView->hide();
}

// showSent() does not touch this link, so it is the way back to the sign-in once the title bar's
// arrow is hidden.
void ForgotPasswordScreen::setupFooter()
{
    column()->addSpacing(20);
    column()->addWidget(
        new KtTextButton(tr("Back to sign in"), {.action = [this] { navigate(QStringLiteral("/login")); }}));
}

// Locking the field keeps the address from changing while the request runs, which matters because
// showSent() reads the field again instead of using the address that was sent.
void ForgotPasswordScreen::setBusy(bool busy)
{
    m_send->setBusy(busy);
    m_email->lineEdit()->setEnabled(!busy);
}

void ForgotPasswordScreen::showSent()
{
    m_sent = true;
    // The address as typed, blanks included: it is what the owner recognises.
    m_sentMessage->setText(tr("We've sent a password reset link to ") + m_email->text()
                           + tr(". Open the link in your email to set a new password."));
    m_requestView->hide();
    m_back->hide();
    m_sentView->show();
}

void ForgotPasswordScreen::send()
{
    if (isBusy())
        return;
    // Blanks around the address are dropped before the check, so a field holding only blanks
    // counts as empty.
    const QString email = m_email->text().trimmed();
    if (email.isEmpty() || !email.contains(QLatin1Char('@'))) {
        m_error->setText(tr("Enter a valid email address"));
        return;
    }
    m_error->setText({});
    const ScreenHooks hooks{.setBusy = [this](bool busy) { setBusy(busy); },
                            .showError = [this](const QString &sentence) { m_error->setText(sentence); }};
    detach(guardedAction(this, hooks, [this, email](ActionScope &action) -> QCoro::Task<> {
               co_await action.step(AuthService::requestPasswordReset(email));
               showSent();
           }),
           this);
}

} // namespace kestrel
