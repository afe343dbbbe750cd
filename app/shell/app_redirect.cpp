/*
 * Decides which page a session may see from the session facts and a location alone, keeping no
 * state between calls. The redirect rules are tried from top to bottom and the first match wins,
 * so their order is part of the logic.
 */
#include "app/shell/app_redirect.h"

#include <QStringList>

namespace kestrel {

namespace {

const QString kLogin = QStringLiteral("/login");
const QString kSignup = QStringLiteral("/signup");
const QString kEmailVerified = QStringLiteral("/email-verified");
const QString kDashboard = QStringLiteral("/dashboard");
const QString kCompanionLogin = QStringLiteral("/w/login");
const QString kCompanionClock = QStringLiteral("/w/clock");

const QStringList &publicPrefixes()
{
    // Matched as beginnings of the location, so "/reset-password?step=2" is public as well.
    static const QStringList prefixes{kLogin,
                                      kSignup,
                                      QStringLiteral("/forgot-password"),
                                      kEmailVerified,
                                      QStringLiteral("/reset-password"),
                                      QStringLiteral("/privacy"),
                                      QStringLiteral("/terms"),
                                      kCompanionLogin};
    return prefixes;
}

} // namespace

QString AppRedirect::firstLocation(const SessionFacts &facts)
{
    if (!facts.identityUser)
        return facts.companionSession ? kCompanionClock : kLogin;
    return facts.ownerUnverified() ? kEmailVerified : kDashboard;
}

std::optional<QString> AppRedirect::redirect(const SessionFacts &facts, const QString &location)
{
    const bool signedIn = facts.ownerSignedIn();
    const bool isPublicLocation = isPublic(location);
    // Stands before the public-page rules, so an unverified owner is held even at "/terms".
    // Leaving out the target itself keeps the redirect from repeating.
    if (facts.ownerUnverified() && location != kEmailVerified)
        return kEmailVerified;
    if (!signedIn && !facts.companionSession && !isPublicLocation)
        return kLogin;
    // With only a companion session, "/dashboard" leads to "/w/clock", while "/w/clock" and
    // "/privacy" stand.
    if (!signedIn && facts.companionSession && !location.startsWith(QStringLiteral("/w/")) && !isPublicLocation)
        return kCompanionClock;
    if (signedIn && (location == kLogin || location == kSignup))
        return kDashboard;
    // With both sessions "/login" has already gone to the dashboard above, but "/w/login" still
    // leads to the clock.
    if (facts.companionSession && (location == kLogin || location == kCompanionLogin))
        return kCompanionClock;
    return std::nullopt;
}

bool AppRedirect::isPublic(const QString &location)
{
    for (const QString &prefix : publicPrefixes()) {
        if (location.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace kestrel
