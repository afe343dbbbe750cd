/*
 * Brings up the services one after another, each awaited before the next begins, and records a
 * mark after each stage. Only a failure of the backend client is caught here. An exception from
 * the identity client, the storage or the notification service ends run() and reaches whoever
 * awaits it, and the steps after it do not happen.
 */
#include "app/startup/app_startup.h"

#include "app/core/app_credentials.h"
#include "app/core/build_settings.h"
#include "app/core/detach.h"
#include "app/core/startup_marks.h"
#include "app/core/identity_provider.h"
#include "app/companion/companion_notifications_service.h"
#include "app/back_office/hr_service.h"
#include "app/desktop/notification_service.h"
#include "app/core/storage_service.h"
#include "app/core/supabase_service.h"
#include "platform/identity/identity_client.h"

#include <QDebug>

namespace kestrel {

QCoro::Task<> AppStartup::run()
{
    // initialize() restores the persisted sign-in and announces it (or none) before it returns.
    co_await IdentityProvider::client().initialize();
    StartupMarks::mark("identity-ready");

    // Without backend settings only this step is skipped. Storage, notifications and the
    // background tasks still start.
    if (BuildSettings::isBackendConfigured()) {
        try {
            co_await SupabaseService::initialize();
        } catch (const std::exception &failure) {
            qDebug().noquote() << QStringLiteral("Supabase initial init failed (AppInitGate will retry): ") +
                                      QString::fromUtf8(failure.what());
        }
    } else {
        qDebug().noquote() << "The backend is not configured: build the program with its settings file "
                              "(-DKESTREL_SETTINGS=settings.json) and run it again.";
    }

    StartupMarks::mark("backend-ready");
    // Set before initialize(), so the credential store is already in place when the storage
    // starts.
    StorageService::setCredentialStore(AppCredentials::shared());
    co_await StorageService::initialize();
    co_await NotificationService::initialize();
    StartupMarks::mark("storage-and-notifications-ready");

    // Background work nobody waits for; what fails there is logged.
    detach(NotificationService::syncAllReminders(), nullptr);
    detach(CompanionNotificationsService::initializeFeed(), nullptr);
    detach(HrService::syncPayrollExpenses(), nullptr);
}

} // namespace kestrel
