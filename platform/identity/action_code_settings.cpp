/*
 * Turns the link settings of an account e-mail into the JSON fields of the request that sends it.
 */
#include "platform/identity/action_code_settings.h"

namespace kestrel::identity {

QJsonObject ActionCodeSettings::toRequestFields() const
{
    QJsonObject fields;
    const auto putText = [&fields](const QString &name, const QString &value) {
        if (!value.isEmpty())
            fields.insert(name, value);
    };
    putText(QStringLiteral("continueUrl"), url);
    // Sent even when false, unlike the texts, which are dropped when empty.
    fields.insert(QStringLiteral("canHandleCodeInApp"), handleCodeInApp);
    putText(QStringLiteral("iOSBundleId"), iOSBundleId);
    putText(QStringLiteral("androidPackageName"), androidPackageName);
    // The install flag goes along only with a package name to apply it to.
    if (!androidPackageName.isEmpty())
        fields.insert(QStringLiteral("androidInstallApp"), androidInstallApp);
    putText(QStringLiteral("androidMinimumVersion"), androidMinimumVersion);
    putText(QStringLiteral("linkDomain"), linkDomain);
    return fields;
}

} // namespace kestrel::identity
