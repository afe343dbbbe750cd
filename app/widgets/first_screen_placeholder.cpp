/*
 * Shows, as text, the path of the screen a session would start on. The path follows from the
 * signed-in identity user and the stored companion id. It is worked out once at construction and
 * again each time the notifier fires, then kept in m_location and shown in the path label.
 */
#include "app/widgets/first_screen_placeholder.h"

#include "app/core/auth_refresh_notifier.h"
#include "app/core/identity_provider.h"
#include "app/services/storage_service.h"
#include "platform/identity/identity_client.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrel {

FirstScreenPlaceholder::FirstScreenPlaceholder(AuthRefreshNotifier &refresh, QWidget *parent)
    : QWidget(parent)
    , m_path(new QLabel(this))
{
    setObjectName(QStringLiteral("firstScreenPlaceholder"));
    // A plain QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#firstScreenPlaceholder { background: #F4F7FA; }"
                                 "#firstScreenPlaceholder QLabel { font-family: 'Inter'; color: #0F172A; }"
                                 "#firstScreenPlaceholder QLabel#placeholderTitle { font-size: 28px; font-weight: 800; }"
                                 "#firstScreenPlaceholder QLabel#placeholderPath { font-size: 15px; color: #475569; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(QStringLiteral("Kestrel SA"), this);
    title->setObjectName(QStringLiteral("placeholderTitle"));
    title->setAlignment(Qt::AlignCenter);
    m_path->setObjectName(QStringLiteral("placeholderPath"));
    m_path->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addWidget(m_path);

    connect(&refresh, &AuthRefreshNotifier::notified, this, &FirstScreenPlaceholder::refresh);
    // The this-> is needed, since the parameter refresh hides the method.
    this->refresh();
}

QString FirstScreenPlaceholder::firstLocation(const std::optional<identity::IdentityUser> &owner, bool companionSession)
{
    // An owner outranks a companion session: with both present and the email not verified, the
    // result is /email-verified, not /w/clock.
    if (owner)
        return owner->emailVerified ? QStringLiteral("/dashboard") : QStringLiteral("/email-verified");
    return companionSession ? QStringLiteral("/w/clock") : QStringLiteral("/login");
}

void FirstScreenPlaceholder::refresh()
{
    m_location = firstLocation(IdentityProvider::client().currentUser(),
                               StorageService::getCompanionMemberId().has_value());
    m_path->setText(QStringLiteral("First screen: %1").arg(m_location));
}

} // namespace kestrel
