/*
 * Checks form fields by simple tests that keep no state; the e-mail test only looks for an "@", so
 * it lets through text that AuthService::isValidEmail refuses.
 */
#include "app/account/auth_field_rules.h"

namespace kestrel {

QString AuthFieldRules::emailError(const QString &email)
{
    if (email.isEmpty() || !email.contains(QLatin1Char('@')))
        return QStringLiteral("Enter a valid email");
    return {};
}

QString AuthFieldRules::passwordError(const QString &password)
{
    // Five characters fail and six pass.
    if (password.size() < kMinFormPasswordLength)
        return QStringLiteral("Min 6 characters");
    return {};
}

QString AuthFieldRules::confirmationError(const QString &confirmation, const QString &password)
{
    if (confirmation != password)
        return QStringLiteral("Passwords do not match");
    return {};
}

} // namespace kestrel
