#include "app/account/email_verified_screen.h"

#include "app/core/detach.h"
#include "app/core/screen_action.h"
#include "app/account/auth_page_frame.h"
#include "app/account/mail_read_badge.h"
#include "app/account/auth_service.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/kt_text_button.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kestrel {

namespace {

// Wide enough for the two-line text; the side margins keep it off narrow windows' edges.
constexpr int kColumnWidth = 460;
constexpr int kSideMargin = 32;

QLabel *label(const QString &text, TextRole role, QWidget *parent)
{
    auto *shown = new QLabel(text, parent);
    AppTextStyles::apply(*shown, role);
    shown->setWordWrap(true);
    shown->setAlignment(Qt::AlignHCenter);
    return shown;
}

} // namespace

EmailVerifiedScreen::EmailVerifiedScreen(QWidget *parent)
    : QWidget(parent)
    , m_frame(new AuthPageFrame(kColumnWidth, this))
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_frame);
    m_frame->setTitleBarVisible(false);
    m_frame->setColumnMargins(kSideMargin);
    setupContent();
    setupEntrance();
}

void EmailVerifiedScreen::setupContent()
{
    QWidget *host = m_frame->columnWidget();
    QVBoxLayout *column = m_frame->column();
    m_badge = new MailReadBadge(host);
    column->addWidget(m_badge, 0, Qt::AlignHCenter);
    column->addSpacing(28);
    column->addWidget(label(tr("Verify Your Email"), TextRole::PageHeading, host));
    column->addSpacing(10);
    column->addWidget(label(tr("Check your inbox and click the verification link.\nAfter verifying, return here and sign in."),
                            TextRole::SecondaryBody, host));
    column->addSpacing(32);

    m_signIn = new KTButton(tr("Go to sign in"), [this] { m_frame->navigate(QStringLiteral("/login")); },
                            QStringLiteral("login"), false, true, host);
    column->addWidget(m_signIn);
    column->addSpacing(12);
    m_check = new KtTextButton(tr("I have verified my email"), [this] { check(); },
                               QStringLiteral("verified"), false, host);
    column->addWidget(m_check);
    column->addSpacing(4);
    m_resend = new KtTextButton(tr("Resend verification email"), [this] { resend(); },
                                QStringLiteral("refresh"), false, host);
    column->addWidget(m_resend);
    column->addSpacing(4);
    m_backToLogin = new KtTextButton(tr("Back to login"), [this] { m_frame->navigate(QStringLiteral("/login")); }, {},
                                     true, host);
    column->addWidget(m_backToLogin);
}

void EmailVerifiedScreen::setupEntrance()
{
    m_fade = new QGraphicsOpacityEffect(m_frame->columnWidget());
    m_fade->setOpacity(0.0);
    m_frame->columnWidget()->setGraphicsEffect(m_fade);
    m_badge->setScale(0.0);

    m_ctrl = new QVariantAnimation(this);
    m_ctrl->setDuration(kEntranceMs);
    m_ctrl->setStartValue(0.0);
    m_ctrl->setEndValue(1.0);
    connect(m_ctrl, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal t = value.toReal();
        m_badge->setScale(QEasingCurve(QEasingCurve::OutElastic).valueForProgress(t));
        m_fade->setOpacity(QEasingCurve(QEasingCurve::InQuad).valueForProgress(t));
    });
    connect(m_ctrl, &QVariantAnimation::finished, this, [this] {
        // Fully shown: drop the effect so text renders crisply and cheaply.
        m_frame->columnWidget()->setGraphicsEffect(nullptr);
        m_fade = nullptr;
        m_badge->setScale(1.0);
    });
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
               const bool verified = co_await action.step(AuthService::refreshEmailVerification());
               if (verified)
                   m_frame->navigate(QStringLiteral("/dashboard"));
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
               co_await action.step(AuthService::resendVerificationEmail());
               KtMessageBar::showMessage(this, tr("Verification email sent again."));
           }),
           this);
}

} // namespace kestrel
