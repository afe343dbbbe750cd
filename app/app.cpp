#include "app/app.h"

#include "app/core/auth_refresh_notifier.h"
#include "app/core/identity_provider.h"
#include "app/services/supabase_service.h"
#include "app/widgets/app_init_gate.h"
#include "app/widgets/first_screen_placeholder.h"
#include "platform/identity/identity_client.h"

#include <QLocale>
#include <QVBoxLayout>

namespace kestrel {

namespace {

const QString kTitle = QStringLiteral("Kestrel SA");

} // namespace

KestrelApp::KestrelApp(QWidget *parent)
    : QWidget(parent)
    , m_refresh(new AuthRefreshNotifier(this))
    , m_gate(nullptr)
{
    setObjectName(QStringLiteral("kestrelApp"));
    setWindowTitle(kTitle);
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    QFont inter(QStringLiteral("Inter"));
    inter.setPixelSize(14);
    setFont(inter);

    listenToIdentity();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_gate = new AppInitGate([refresh = m_refresh] { return new FirstScreenPlaceholder(*refresh); }, kTitle, this);
    layout->addWidget(m_gate);
}

KestrelApp::~KestrelApp()
{
    m_refresh->dispose();
}

void KestrelApp::listenToIdentity()
{
    connect(&IdentityProvider::client(), &identity::IdentityClient::authStateChanged, this,
            [](const std::optional<identity::IdentityUser> &user) {
                // A sign-out ends the company scope; the next data access resolves it afresh.
                if (!user)
                    SupabaseService::clearCompanyIdCache();
                // An unverified owner is held at "/email-verified" by the route table's redirect,
                // which runs again on the refresh notifier.
            });
}

} // namespace kestrel
