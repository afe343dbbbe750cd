/*
 * Parses the JSON compiled into the build once and serves single settings from a changeable copy
 * of it. The accessors look their key up in that copy on each call, so a test's replacement takes
 * effect at once. The parsed original is never changed, which is what allows a replacement to be
 * undone.
 */
#include "app/core/build_settings.h"

#include "kestrel_build_settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrel {

namespace {

const QJsonObject &builtIn()
{
    // JSON that can't be parsed, or that isn't an object, gives an empty object, and the settings
    // then read as empty.
    static const QJsonObject parsed = QJsonDocument::fromJson(QByteArray(generated::kBuildSettingsJson)).object();
    return parsed;
}

// The built-in settings with any test replacements.
QJsonObject &settings()
{
    // Starts as a copy of the built-in object; a later insert or remove changes this copy alone.
    static QJsonObject current = builtIn();
    return current;
}

} // namespace

void BuildSettings::overrideForTesting(const QString &key, const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined()) {
        const QJsonValue original = builtIn().value(key);
        // A key the build doesn't have is removed, so it counts as missing again; any other key
        // gets its built-in value back.
        if (original.isUndefined())
            settings().remove(key);
        else
            settings().insert(key, original);
        return;
    }
    settings().insert(key, value);
}

QString BuildSettings::text(const QString &key)
{
    // toString() gives an empty text for a value of another type, so the number 42 reads as "".
    // Trimming makes a value of blanks alone count as unset.
    return settings().value(key).toString().trimmed();
}

QString BuildSettings::supabaseUrl()
{
    return text(QStringLiteral("supabase_url"));
}

QString BuildSettings::supabaseAnonKey()
{
    return text(QStringLiteral("supabase_anon_key"));
}

QString BuildSettings::firebaseApiKey()
{
    return text(QStringLiteral("firebase_api_key"));
}

QString BuildSettings::firebaseProjectId()
{
    return text(QStringLiteral("firebase_project_id"));
}

QString BuildSettings::firebaseAuthEmulatorHost()
{
    return text(QStringLiteral("firebase_auth_emulator_host"));
}

QString BuildSettings::firebaseAppId()
{
    return text(QStringLiteral("firebase_app_id"));
}

QString BuildSettings::firebaseMessagingSenderId()
{
    return text(QStringLiteral("firebase_messaging_sender_id"));
}

QString BuildSettings::firebaseAuthDomain()
{
    return text(QStringLiteral("firebase_auth_domain"));
}

QString BuildSettings::firebaseStorageBucket()
{
    return text(QStringLiteral("firebase_storage_bucket"));
}

QString BuildSettings::emailConfirmationUrl()
{
    return text(QStringLiteral("email_confirmation_url"));
}

QString BuildSettings::privacyPolicyUrl()
{
    return text(QStringLiteral("privacy_policy_url"));
}

QString BuildSettings::makerName()
{
    return text(QStringLiteral("maker_name"));
}

QString BuildSettings::supportEmail()
{
    return text(QStringLiteral("support_email"));
}

QString BuildSettings::websiteUrl()
{
    return text(QStringLiteral("website_url"));
}

QString BuildSettings::mapTileUrl()
{
    return text(QStringLiteral("map_tile_url"));
}

QString BuildSettings::mapTileAttribution()
{
    return text(QStringLiteral("map_tile_attribution"));
}

QString BuildSettings::termsOfUseUrl()
{
    return text(QStringLiteral("terms_of_use_url"));
}

QStringList BuildSettings::emailVerificationBypass()
{
    QStringList addresses;
    // A missing key, or a value that is not a list, gives an empty array and so no addresses.
    for (const QJsonValue &entry : settings().value(QStringLiteral("email_verification_bypass")).toArray()) {
        const QString address = entry.toString().trimmed().toLower();
        // Drops blank entries and those that are not texts: [" X ", 5, ""] gives only "x". Callers
        // must trim and lower-case an address before they compare it with this list.
        if (!address.isEmpty())
            addresses.append(address);
    }
    return addresses;
}

bool BuildSettings::isBackendConfigured()
{
    // Both values are already trimmed, so a URL or key made only of blanks leaves the backend
    // unconfigured.
    return !supabaseUrl().isEmpty() && !supabaseAnonKey().isEmpty();
}

} // namespace kestrel
