#include "app/app.h"

#include "app/core/auth_refresh_notifier.h"
#include "app/core/identity_provider.h"
#include "app/settings/theme_preset_state.h"
#include "app/shell/app_router.h"
#include "app/account/auth_service.h"
#include "app/core/supabase_service.h"
#include "app/settings/theme_controller.h"
#include "app/startup/app_init_gate.h"
#include "app/shell/router_view.h"
#include "platform/identity/identity_client.h"
#include "platform/router/router.h"

#include <QLocale>
#include <QVBoxLayout>

namespace kestrel {

namespace {

const QString kTitle = QStringLiteral("Kestrel SA");

} // namespace

KestrelApp::KestrelApp(QWidget *parent)
    : QWidget(parent)
    , m_refresh(new AuthRefreshNotifier(this))
    , m_router(createAppRouter(*m_refresh, this))
    , m_gate(nullptr)
{
    setObjectName(QStringLiteral("kestrelApp"));
    setWindowTitle(kTitle);
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    QFont inter(QStringLiteral("Inter"));
    inter.setPixelSize(14);
    setFont(inter);
    // Styles the whole application from the settings' preset now and on every change of it.
    new ThemeController(themePresetProvider(), this);

    listenToIdentity();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_gate = new AppInitGate(
        [this] {
            auto *view = new RouterView(*m_router);
            view->setHomeLocation(QStringLiteral("/dashboard"));
            // Back on the first page leaves the program; guarded screens catch it before it gets here.
            connect(view, &RouterView::backUnhandled, this, [this] { window()->close(); });
            return view;
        },
        kTitle, this);
    layout->addWidget(m_gate);
}

KestrelApp::~KestrelApp()
{
    // The screens go first, then the router they navigate with, then its refresh signal.
    delete m_gate;
    delete m_router;
    m_refresh->dispose();
}

void KestrelApp::listenToIdentity()
{
    connect(&IdentityProvider::client(), &identity::IdentityClient::authStateChanged, this,
            [this](const std::optional<identity::IdentityUser> &user) {
                // A sign-out ends the company scope; the next data access resolves it afresh.
                if (!user)
                    SupabaseService::clearCompanyIdCache();
                else if (!user->emailVerified && !AuthService::bypassesEmailVerification(user->email))
                    m_router->go(QStringLiteral("/email-verified"));
            });
}

} // namespace kestrel
