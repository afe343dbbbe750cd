/*
 * Lets the owner set a new password, then swaps the form for a confirmation with a way to the
 * sign-in. Both views are built up front and only shown or hidden, so the member pointers stay
 * valid throughout. `updatePassword` validates, runs the password change and the sign-out as one
 * guarded action, and ends in `showDone`.
 */
#include "app/account/reset_password_screen.h"

#include "app/core/detach.h"
#include "app/core/screen_action.h"
#include "app/account/auth_error_box.h"
#include "app/account/auth_field_rules.h"
#include "app/account/auth_form_builder.h"
#include "app/account/auth_submit_button.h"
#include "app/account/auth_text_field.h"
#include "app/account/auth_service.h"
#include "app/ui/app_colors.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_icon_mark.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace kestrel {

namespace {

constexpr int kColumnWidth = 400;

// A large icon in the preset's primary colour over the heading.
KtIconMark *primaryIcon(const QString &name, QWidget *parent)
{
    return new KtIconMark(name, &AppColors::primary, 72, parent);
}

} // namespace

ResetPasswordScreen::ResetPasswordScreen(QWidget *parent)
    : AuthPageFrame(kColumnWidth, parent)
{
    setupTitleBar();
    setupFormView();
    setupDoneView();
}

// Defined here rather than in the header because turning an `AuthSubmitButton` pointer into a
// `KTButton` pointer needs the full class, which the header only forward-declares.
KTButton *ResetPasswordScreen::updateButton() const
{
    return m_update;
}

bool ResetPasswordScreen::isBusy() const
{
    // The button holds the busy state; the screen keeps no flag of its own that could drift from
    // it.
    return m_update->isBusy();
}

void ResetPasswordScreen::setupTitleBar()
{
    m_back = addBackButton(QStringLiteral("arrow_back"), [this] { navigate(QStringLiteral("/login")); });
}

void ResetPasswordScreen::setupFormView()
{
    AuthFormBuilder form(addView());
    m_formView = form.host();
    form.addCentred(primaryIcon(QStringLiteral("lock_reset"), m_formView));
    form.addGap(16);
    form.addHeading(tr("Set New Password"), tr("Enter and confirm your new password below."), 8);
    form.addGap(28);
    // The crossed-out eye while hidden: the reverse of the sign-in screen.
    const auto kind = AuthTextField::Kind::RevealablePasswordStateEye;
    m_password = form.addField(tr("New Password"), QStringLiteral("lock"), kind);
    form.addGap(16);
    m_confirm = form.addField(tr("Confirm Password"), QStringLiteral("lock"), kind);
    form.addGap(16);
    m_error = form.addErrorBox();
    form.addGap(16);
    m_update = form.addSubmit(tr("Update Password"), [this] { updatePassword(); });
    m_update->submitOnReturn(m_password);
    m_update->submitOnReturn(m_confirm);
}

void ResetPasswordScreen::setupDoneView()
{
    AuthFormBuilder form(addView());
    m_doneView = form.host();
    form.addCentred(primaryIcon(QStringLiteral("check_circle"), m_doneView));
    form.addGap(16);
    form.addHeading(tr("Password Updated"),
                    tr("Your password has been changed successfully. You can now sign in with your new password."), 8);
    form.addGap(28);
    m_signIn = new KTButton(tr("Sign In"),
                            {.action = [this] { navigate(QStringLiteral("/login")); }, .fullWidth = true}, m_doneView);
    form.addWidget(m_signIn);
    // The form is the starting view; `showDone` reverses this once the password is changed.
    m_doneView->hide();
}

bool ResetPasswordScreen::validate()
{
    // Both fields get their verdict before the loop looks at either, so two bad entries show two
    // messages at once. The loop then follows the order on screen: if both are refused, the new
    // password takes the focus, not the confirmation.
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
    // With the back arrow gone, the Sign In button is the way on from the finished screen.
    m_back->hide();
    m_doneView->show();
}

void ResetPasswordScreen::updatePassword()
{
    // The busy test comes first, so a second submit during a running one neither starts another
    // change nor touches the field messages.
    if (isBusy() || !validate())
        return;
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    m_error->setText({});
    // Copied before the action starts, so typing during the wait cannot change what is sent.
    const QString password = m_password->text();
    const ScreenHooks hooks{.setBusy = [this](bool busy) { m_update->setBusy(busy); },
                            .showError = [this](const QString &sentence) { m_error->setText(sentence); }};
    detach(guardedAction(this, hooks, [this, password](ActionScope &action) -> QCoro::Task<> {
               // The order matters: the change applies to the owner who is still signed in, so the
               // sign-out has to follow it. The done view comes last and is reached only once both
               // steps have let the action carry on.
               co_await action.step(AuthService::resetPassword(password));
               co_await action.step(AuthService::signOut());
               showDone();
           }),
           this);
}

} // namespace kestrel
