#include "app/account/signup_screen.h"

#include "app/core/detach.h"
#include "app/core/screen_action.h"
#include "app/account/auth_error_box.h"
#include "app/account/auth_field_rules.h"
#include "app/account/auth_page.h"
#include "app/account/auth_text_field.h"
#include "app/account/auth_service.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_message_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kestrel {

const QString SignupScreen::kCreatedMessage =
    QStringLiteral("Account created. Check your inbox and spam folder for the verification email.");
const QString SignupScreen::kInboxNote = QStringLiteral(
    "Create your account and check your inbox, including the SPAM folder, for the verification email. If you "
    "forget your password later, use the \u201CForgot password?\u201D link on the sign-in screen to receive a "
    "reset email.");

SignupScreen::SignupScreen(QWidget *parent)
    : QWidget(parent)
    , m_page(new AuthPage([this] { m_page->goTo(QStringLiteral("/login")); }, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    setupHeader();
    setupForm();
    setupActions();
}

QString SignupScreen::errorText() const
{
    return m_error->text();
}

void SignupScreen::setupHeader()
{
    m_page->addHeading(QStringLiteral("Create Account"), QStringLiteral("Get started with Kestrel SA"));
    auto *note = new QLabel(kInboxNote, this);
    note->setObjectName(QStringLiteral("signupNote"));
    note->setWordWrap(true);
    note->setFont(AppTextStyles::inter(13));
    QColor tint = AppColors::primary();
    tint.setAlphaF(0.08);
    QColor edge = AppColors::primary();
    edge.setAlphaF(0.25);
    note->setStyleSheet(QStringLiteral("#signupNote { background: %1; border: 1px solid %2; border-radius: 10px;"
                                       " padding: 12px 14px; color: %3; }")
                            .arg(tint.name(QColor::HexArgb), edge.name(QColor::HexArgb), AppColors::slate().name()));
    m_page->column()->addWidget(note);
}

void SignupScreen::setupForm()
{
    m_email = new AuthTextField(QStringLiteral("Email"), QStringLiteral("email"), AuthTextField::Kind::Email, this);
    m_email->setObjectName(QStringLiteral("email"));
    m_password = new AuthTextField(QStringLiteral("Password"), QStringLiteral("lock"), AuthTextField::Kind::Password,
                                   this);
    m_password->setObjectName(QStringLiteral("password"));
    m_confirmation = new AuthTextField(QStringLiteral("Confirm Password"), QStringLiteral("lock"),
                                       AuthTextField::Kind::Password, this);
    m_confirmation->setObjectName(QStringLiteral("confirmation"));
    m_error = new AuthErrorBox(this);
    for (QWidget *widget : {static_cast<QWidget *>(m_email), static_cast<QWidget *>(m_password),
                            static_cast<QWidget *>(m_confirmation), static_cast<QWidget *>(m_error)})
        m_page->column()->addWidget(widget);
    connect(m_confirmation->lineEdit(), &QLineEdit::returnPressed, this, [this] { signUp(); });
}

void SignupScreen::setupActions()
{
    m_page->column()->addSpacing(4);
    m_create = new KTButton(QStringLiteral("Create Account"), {}, {}, false, true, this);
    m_page->column()->addWidget(m_create);
    m_page->addLinkRow(QStringLiteral("Already have an account? "), QStringLiteral("Sign In"),
                       [this] { m_page->goTo(QStringLiteral("/login")); });
    setBusy(false);
}

void SignupScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_create->setAction(busy ? KTButton::Action() : KTButton::Action([this] { signUp(); }));
}

bool SignupScreen::validateForm()
{
    const bool emailOk = m_email->setError(AuthFieldRules::emailError(m_email->text()));
    const bool passwordOk = m_password->setError(AuthFieldRules::passwordError(m_password->text()));
    const bool confirmationOk =
        m_confirmation->setError(AuthFieldRules::confirmationError(m_confirmation->text(), m_password->text()));
    return emailOk && passwordOk && confirmationOk;
}

void SignupScreen::signUp()
{
    if (m_busy || !validateForm())
        return;
    m_error->setText({});
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text();

    const ScreenHooks hooks{
        .setBusy = [this](bool busy) { setBusy(busy); },
        .showError = [this](const QString &sentence) {
            if (!m_page->isShown())
                return;
            m_error->setText(sentence);
            KtMessageBar::showMessage(this, sentence, KtMessageBar::Tone::Error);
        }};
    detach(guardedAction(this, hooks, [this, email, password](ActionScope &action) -> QCoro::Task<> {
               co_await action.step(AuthService::signUp(email, password));
               if (!m_page->isShown())
                   co_return;
               KtMessageBar::showMessage(this, kCreatedMessage);
               m_page->goTo(QStringLiteral("/login"));
           }),
           this);
}

} // namespace kestrel
