#include "app/home/home_routes.h"

#include "app/home/dashboard/dashboard_screen.h"
#include "app/home/pages/notifications_coming_screen.h"
#include "app/home/pages/privacy_policy_screen.h"
#include "app/home/pages/terms_screen.h"
#include "app/home/pages/usage_guide_screen.h"
#include "app/home/settings/settings_screen.h"

namespace kestrel {

using router::Route;
using router::RouteState;

std::vector<router::Route> homeRoutes()
{
    return {
        Route::path(QStringLiteral("/dashboard"), [](const RouteState &) { return new DashboardScreen; }),
        Route::path(QStringLiteral("/notifications"), [](const RouteState &) { return new NotificationsComingScreen; }),
        Route::path(QStringLiteral("/settings"), [](const RouteState &) { return new SettingsScreen; },
                    {Route::path(QStringLiteral("guide"), [](const RouteState &) { return new UsageGuideScreen; })}),
    };
}

std::vector<router::Route> homePublicRoutes()
{
    return {
        Route::path(QStringLiteral("/terms"), [](const RouteState &) { return new TermsScreen; }),
        Route::path(QStringLiteral("/privacy"), [](const RouteState &) { return new PrivacyPolicyScreen; }),
    };
}

} // namespace kestrel
