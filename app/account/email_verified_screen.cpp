/*
 * Stacks the badge, the text and four buttons in one column, fades them in once, then reacts to
 * presses. The check and the resend follow the same path: return if already running, build the
 * busy and error hooks, and detach a guarded coroutine that awaits AuthService. The hooks set
 * m_checking or m_resending together with the button's busy label, so flag and label change in one
 * place. setupContent() has to run before setupEntrance(), which scales the badge it created.
 */
#include "app/account/email_verified_screen.h"

#include "app/core/detach.h"
#include "app/core/screen_action.h"
#include "app/account/auth_form_builder.h"
#include "app/account/mail_read_badge.h"
#include "app/account/auth_service.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/kt_text_button.h"
#include "app/ui/ui_timing.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kestrel {

namespace {

// Wide enough for the two-line text; the side margins keep it off narrow windows' edges.
constexpr int kColumnWidth = 460;
constexpr int kSideMargin = 32;

} // namespace

EmailVerifiedScreen::EmailVerifiedScreen(QWidget *parent)
    : AuthPageFrame(kColumnWidth, parent)
{
    setTitleBarVisible(false);
    setColumnMargins(kSideMargin);
    setupContent();
    setupEntrance();
}

void EmailVerifiedScreen::setupContent()
{
    AuthFormBuilder form(column());
    QWidget *host = form.host();
    m_badge = new MailReadBadge(host);
    form.addCentred(m_badge);
    form.addGap(28);
    form.addHeading(tr("Verify Your Email"),
                    tr("Check your inbox and click the verification link.\nAfter verifying, return here and sign in."),
                    10);
    form.addGap(32);

    const auto toLogin = [this] { navigate(QStringLiteral("/login")); };
    m_signIn = new KTButton(tr("Go to sign in"),
                            {.action = toLogin, .icon = QStringLiteral("login"), .fullWidth = true}, host);
    form.addWidget(m_signIn);
    form.addGap(12);
    m_check = new KtTextButton(tr("I have verified my email"),
                               {.action = [this] { check(); }, .icon = QStringLiteral("verified")}, host);
    form.addWidget(m_check);
    form.addGap(4);
    m_resend = new KtTextButton(tr("Resend verification email"),
                                {.action = [this] { resend(); }, .icon = QStringLiteral("refresh")}, host);
    form.addWidget(m_resend);
    form.addGap(4);
    m_backToLogin = new KtTextButton(tr("Back to login"), {.action = toLogin, .muted = true}, host);
    form.addWidget(m_backToLogin);
}

void EmailVerifiedScreen::setupEntrance()
{
    // The column widget takes ownership of the effect. Opacity and badge scale both start at 0
    // here so that nothing shows before the animation's first value.
    m_fade = new QGraphicsOpacityEffect(columnWidget());
    m_fade->setOpacity(0.0);
    columnWidget()->setGraphicsEffect(m_fade);
    m_badge->setScale(0.0);

    m_ctrl = new QVariantAnimation(this);
    m_ctrl->setDuration(UiTiming::scaled(kEntranceMs));
    m_ctrl->setStartValue(0.0);
    m_ctrl->setEndValue(1.0);
    // One linear run from 0 to 1 drives two curves: at t = 0.5 InQuad gives an opacity of 0.25,
    // while OutElastic carries the badge past full size and back before it settles. The handler
    // uses m_fade, so running the animation again would first need a new effect.
    connect(m_ctrl, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal t = value.toReal();
        m_badge->setScale(QEasingCurve(QEasingCurve::OutElastic).valueForProgress(t));
        m_fade->setOpacity(QEasingCurve(QEasingCurve::InQuad).valueForProgress(t));
    });
    connect(m_ctrl, &QVariantAnimation::finished, this, [this] {
        // Fully shown: drop the effect so text renders crisply and cheaply.
        columnWidget()->setGraphicsEffect(nullptr);
        // Removing the effect from the widget deleted it, so the pointer must not be kept.
        m_fade = nullptr;
        m_badge->setScale(1.0);
    });
    // Started last, when both handlers are connected, so no value and no finish is missed.
    m_ctrl->start();
}

void EmailVerifiedScreen::setChecking(bool checking)
{
    m_checking = checking;
    m_check->setBusy(checking, tr("Checking..."));
}

void EmailVerifiedScreen::setResending(bool resending)
{
    m_resending = resending;
    m_resend->setBusy(resending, tr("Sending..."));
}

void EmailVerifiedScreen::check()
{
    if (m_checking)
        return;
    const ScreenHooks hooks{
        .setBusy = [this](bool busy) { setChecking(busy); },
        .showError = [this](const QString &sentence) {
            KtMessageBar::showMessage(this, tr("Could not check verification: ") + sentence);
        }};
    detach(guardedAction(this, hooks, [this](ActionScope &action) -> QCoro::Task<> {
               // By AuthService's contract, false also covers nobody being signed in, so that case
               // gets the not-verified message too.
               const bool verified = co_await action.step(AuthService::refreshEmailVerification());
               if (verified)
                   navigate(QStringLiteral("/dashboard"));
               else
                   KtMessageBar::showMessage(this, tr("Email is not verified yet. Open the latest link and try again."));
           }),
           this);
}

void EmailVerifiedScreen::resend()
{
    if (m_resending)
        return;
    const ScreenHooks hooks{.setBusy = [this](bool busy) { setResending(busy); },
                            .showError = [this](const QString &sentence) { KtMessageBar::showMessage(this, sentence); }};
    detach(guardedAction(this, hooks, [this](ActionScope &action) -> QCoro::Task<> {
               // If this step throws, the success message below is skipped.
               co_await action.step(AuthService::resendVerificationEmail());
               KtMessageBar::showMessage(this, tr("Verification email sent again."));
           }),
           this);
}

} // namespace kestrel
