#pragma once

#include "app/account/auth_page_frame.h"

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace kestrel {

class KTButton;
class KtTextButton;
class MailReadBadge;

// "/email-verified": where an owner with an unverified address waits. Re-reads the verification
// state, sends the verification e-mail again, and leads back to the sign-in. The check and the
// resend may run at the same time; each ignores a second press while it runs.
class EmailVerifiedScreen : public AuthPageFrame {
    Q_OBJECT
public:
    // The entrance animation's length, scaled by UiTiming.
    static constexpr int kEntranceMs = 700;

    explicit EmailVerifiedScreen(QWidget *parent = nullptr);

    KTButton *signInButton() const { return m_signIn; }
    KtTextButton *checkButton() const { return m_check; }
    KtTextButton *resendButton() const { return m_resend; }
    KtTextButton *backButton() const { return m_backToLogin; }
    bool isChecking() const { return m_checking; }
    bool isResending() const { return m_resending; }

private:
    void setupContent();
    void setupEntrance();
    void setChecking(bool checking);
    void setResending(bool resending);
    void check();
    void resend();

    MailReadBadge *m_badge = nullptr;
    KTButton *m_signIn = nullptr;
    KtTextButton *m_check = nullptr;
    KtTextButton *m_resend = nullptr;
    KtTextButton *m_backToLogin = nullptr;
    QVariantAnimation *m_ctrl = nullptr;
    QGraphicsOpacityEffect *m_fade = nullptr;
    bool m_checking = false;
    bool m_resending = false;
};

} // namespace kestrel
