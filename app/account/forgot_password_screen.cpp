#include "app/account/forgot_password_screen.h"

#include "app/core/detach.h"
#include "app/core/screen_action.h"
#include "app/account/auth_error_box.h"
#include "app/account/auth_page_frame.h"
#include "app/account/auth_text_field.h"
#include "app/account/mail_read_badge.h"
#include "app/account/auth_service.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_text_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kestrel {

namespace {

constexpr int kColumnWidth = 420;

QLabel *label(const QString &text, TextRole role, QWidget *parent, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *shown = new QLabel(text, parent);
    AppTextStyles::apply(*shown, role);
    shown->setWordWrap(true);
    shown->setAlignment(alignment);
    return shown;
}

} // namespace

ForgotPasswordScreen::ForgotPasswordScreen(QWidget *parent)
    : QWidget(parent)
    , m_frame(new AuthPageFrame(kColumnWidth, this))
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_frame);
    setupTitleBar();
    setupRequestView();
    setupSentView();
    setupFooter();
}

void ForgotPasswordScreen::setupTitleBar()
{
    m_back = m_frame->addBackButton(QStringLiteral("arrow_back_ios_new"),
                                    [this] { m_frame->navigate(QStringLiteral("/login")); });
    m_frame->addRefreshAction();
}

void ForgotPasswordScreen::setupRequestView()
{
    m_requestView = new QWidget(m_frame->columnWidget());
    auto *column = new QVBoxLayout(m_requestView);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(label(tr("Reset Password"), TextRole::PageHeading, m_requestView));
    column->addSpacing(8);
    column->addWidget(label(tr("Enter your email address and we will send you a link to reset your password."),
                            TextRole::SecondaryBody, m_requestView));
    column->addSpacing(28);

    m_email = new AuthTextField(tr("Email Address"), QStringLiteral("email"), AuthTextField::Kind::Email, m_requestView);
    connect(m_email->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (m_send->hasAction())
            m_send->click();
    });
    column->addWidget(m_email);
    column->addSpacing(16);

    m_error = new AuthErrorBox(m_requestView);
    column->addWidget(m_error);
    column->addSpacing(16);

    m_send = new KTButton(tr("Send Reset Link"), {}, {}, false, true, m_requestView);
    column->addWidget(m_send);
    setBusy(false);
    m_frame->column()->addWidget(m_requestView);
}

void ForgotPasswordScreen::setupSentView()
{
    m_sentView = new QWidget(m_frame->columnWidget());
    auto *column = new QVBoxLayout(m_sentView);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new MailReadBadge(m_sentView), 0, Qt::AlignHCenter);
    column->addSpacing(24);
    column->addWidget(label(tr("Check Your Email"), TextRole::PageHeading, m_sentView, Qt::AlignHCenter));
    column->addSpacing(10);
    m_sentMessage = label({}, TextRole::SecondaryBody, m_sentView, Qt::AlignHCenter);
    column->addWidget(m_sentMessage);
    m_sentView->hide();
    m_frame->column()->addWidget(m_sentView);
}

void ForgotPasswordScreen::setupFooter()
{
    m_frame->column()->addSpacing(20);
    m_frame->column()->addWidget(
        new KtTextButton(tr("Back to sign in"), [this] { m_frame->navigate(QStringLiteral("/login")); }));
}

void ForgotPasswordScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_email->lineEdit()->setEnabled(!busy);
    if (busy)
        m_send->setAction({});
    else
        m_send->setAction([this] { send(); });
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
    if (m_busy)
        return;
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
