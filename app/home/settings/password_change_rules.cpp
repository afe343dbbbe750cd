#include "app/home/settings/password_change_rules.h"

#include "app/account/auth_service.h"

namespace kestrel {

PasswordChangeErrors checkPasswordChange(const QString &current, const QString &next, const QString &confirmation)
{
    PasswordChangeErrors errors;
    if (current.trimmed().isEmpty())
        errors.current = QStringLiteral("Enter your current password");
    // The identity provider's own minimum, so a password this form takes is one it takes too.
    if (next.trimmed().isEmpty())
        errors.next = QStringLiteral("Enter a new password");
    else if (next.size() < AuthService::kMinPasswordLength)
        errors.next = QStringLiteral("Password must be at least %1 characters").arg(AuthService::kMinPasswordLength);
    if (confirmation.trimmed().isEmpty())
        errors.confirmation = QStringLiteral("Confirm your new password");
    else if (confirmation != next)
        errors.confirmation = QStringLiteral("Passwords do not match");
    return errors;
}

} // namespace kestrel
