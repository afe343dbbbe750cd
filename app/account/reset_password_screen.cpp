#include "app/account/reset_password_screen.h"

#include "app/core/detach.h"
#include "app/core/screen_action.h"
#include "app/account/auth_error_box.h"
#include "app/account/auth_field_rules.h"
#include "app/account/auth_page_frame.h"
#include "app/account/auth_text_field.h"
#include "app/account/auth_service.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/material_icon.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrel {

namespace {

constexpr int kColumnWidth = 400;

QLabel *label(const QString &text, TextRole role, QWidget *parent)
{
    auto *shown = new QLabel(text, parent);
    AppTextStyles::apply(*shown, role);
    shown->setWordWrap(true);
    shown->setAlignment(Qt::AlignHCenter);
    return shown;
}

// A large Material icon in the preset's primary colour, read when it paints.
class PrimaryIcon : public QWidget {
public:
    PrimaryIcon(QString name, QWidget *parent)
        : QWidget(parent)
        , m_name(std::move(name))
    {
        setFixedSize(72, 72);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        MaterialIcon::paint(painter, QRectF(rect()), m_name, AppColors::primary());
    }

private:
    QString m_name;
};

} // namespace

ResetPasswordScreen::ResetPasswordScreen(QWidget *parent)
    : QWidget(parent)
    , m_frame(new AuthPageFrame(kColumnWidth, this))
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_frame);
    setupTitleBar();
    setupFormView();
    setupDoneView();
}

void ResetPasswordScreen::setupTitleBar()
{
    m_back = m_frame->addBackButton(QStringLiteral("arrow_back"), [this] { m_frame->navigate(QStringLiteral("/login")); });
}

void ResetPasswordScreen::setupFormView()
{
    m_formView = new QWidget(m_frame->columnWidget());
    auto *column = new QVBoxLayout(m_formView);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PrimaryIcon(QStringLiteral("lock_reset"), m_formView), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(label(tr("Set New Password"), TextRole::PageHeading, m_formView));
    column->addSpacing(8);
    column->addWidget(label(tr("Enter and confirm your new password below."), TextRole::SecondaryBody, m_formView));
    column->addSpacing(28);

    // The crossed-out eye while hidden: the reverse of the sign-in screen.
    const auto kind = AuthTextField::Kind::RevealablePasswordStateEye;
    m_password = new AuthTextField(tr("New Password"), QStringLiteral("lock"), kind, m_formView);
    m_confirm = new AuthTextField(tr("Confirm Password"), QStringLiteral("lock"), kind, m_formView);
    for (AuthTextField *field : {m_password, m_confirm}) {
        connect(field->lineEdit(), &QLineEdit::returnPressed, this, [this] {
            if (m_update->hasAction())
                m_update->click();
        });
    }
    column->addWidget(m_password);
    column->addSpacing(16);
    column->addWidget(m_confirm);
    column->addSpacing(16);

    m_error = new AuthErrorBox(m_formView);
    column->addWidget(m_error);
    column->addSpacing(16);

    m_update = new KTButton(tr("Update Password"), {}, {}, false, true, m_formView);
    column->addWidget(m_update);
    setBusy(false);
    m_frame->column()->addWidget(m_formView);
}

void ResetPasswordScreen::setupDoneView()
{
    m_doneView = new QWidget(m_frame->columnWidget());
    auto *column = new QVBoxLayout(m_doneView);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PrimaryIcon(QStringLiteral("check_circle"), m_doneView), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(label(tr("Password Updated"), TextRole::PageHeading, m_doneView));
    column->addSpacing(8);
    column->addWidget(label(tr("Your password has been changed successfully. You can now sign in with your new password."),
                            TextRole::SecondaryBody, m_doneView));
    column->addSpacing(28);
    m_signIn = new KTButton(tr("Sign In"), [this] { m_frame->navigate(QStringLiteral("/login")); }, {}, false, true,
                            m_doneView);
    column->addWidget(m_signIn);
    m_doneView->hide();
    m_frame->column()->addWidget(m_doneView);
}

void ResetPasswordScreen::setBusy(bool busy)
{
    m_busy = busy;
    if (busy)
        m_update->setAction({});
    else
        m_update->setAction([this] { updatePassword(); });
}

bool ResetPasswordScreen::validate()
{
    m_password->setError(AuthFieldRules::passwordError(m_password->text()));
    m_confirm->setError(AuthFieldRules::confirmationError(m_confirm->text(), m_password->text()));
    for (AuthTextField *field : {m_password, m_confirm}) {
        if (!field->error().isEmpty()) {
            field->lineEdit()->setFocus();
            return false;
        }
    }
    return true;
}

void ResetPasswordScreen::showDone()
{
    m_done = true;
    m_formView->hide();
    m_back->hide();
    m_doneView->show();
}

void ResetPasswordScreen::updatePassword()
{
    if (m_busy || !validate())
        return;
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    m_error->setText({});
    const QString password = m_password->text();
    const ScreenHooks hooks{.setBusy = [this](bool busy) { setBusy(busy); },
                            .showError = [this](const QString &sentence) { m_error->setText(sentence); }};
    detach(guardedAction(this, hooks, [this, password](ActionScope &action) -> QCoro::Task<> {
               co_await action.step(AuthService::resetPassword(password));
               co_await action.step(AuthService::signOut());
               showDone();
           }),
           this);
}

} // namespace kestrel
