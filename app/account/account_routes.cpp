/*
 * Ties five public account paths to the screens shown for them. Each entry holds a factory that
 * ignores the route state: sign-in goes through LoginScreen::page(), while the other four
 * construct a new parentless screen per call, so whoever calls the factory must take it over.
 */
#include "app/account/account_routes.h"

#include "app/account/email_verified_screen.h"
#include "app/account/forgot_password_screen.h"
#include "app/account/login_screen.h"
#include "app/account/reset_password_screen.h"
#include "app/account/signup_screen.h"

namespace kestrel {

using router::Route;
using router::RouteState;

std::vector<Route> accountRoutes()
{
    return {
        Route::path(QStringLiteral("/login"), [](const RouteState &) { return LoginScreen::page(); }),
        Route::path(QStringLiteral("/signup"), [](const RouteState &) { return new SignupScreen; }),
        Route::path(QStringLiteral("/email-verified"), [](const RouteState &) { return new EmailVerifiedScreen; }),
        Route::path(QStringLiteral("/forgot-password"), [](const RouteState &) { return new ForgotPasswordScreen; }),
        Route::path(QStringLiteral("/reset-password"), [](const RouteState &) { return new ResetPasswordScreen; }),
    };
}

} // namespace kestrel
