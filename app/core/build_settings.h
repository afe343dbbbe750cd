#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace kestrel {

// Settings compiled into the build. Keys are never logged.
class BuildSettings {
public:
    static QString supabaseUrl();
    static QString supabaseAnonKey();
    static QString firebaseApiKey();
    static QString firebaseProjectId();
    static QString firebaseAuthEmulatorHost();
    static QString firebaseAppId();
    static QString firebaseMessagingSenderId();
    static QString firebaseAuthDomain();
    static QString firebaseStorageBucket();
    // Where the backend's sign-up confirmation link leads (the website's "/auth/verify-email" page).
    static QString emailConfirmationUrl();
    // The web pages linked from the sign-in screen's footer (keys `privacy_policy_url`, `terms_of_use_url`).
    static QString privacyPolicyUrl();
    static QString termsOfUseUrl();
    // Addresses whose owners may use the program before verifying them (key `email_verification_bypass`,
    // a JSON list), trimmed and lower-cased; empty unless a deployment names some.
    static QStringList emailVerificationBypass();
    // The maker of the program as the SARS export names it (keys `maker_name`, `support_email`,
    // `website_url`); empty when a deployment leaves them out.
    static QString makerName();
    static QString supportEmail();
    static QString websiteUrl();
    // The map tile server (key `map_tile_url`), "https://<server>/{z}/{x}/{y}.png"; empty: no tiles.
    static QString mapTileUrl();
    // The credit the tile server asks maps to show (key `map_tile_attribution`); may be empty.
    static QString mapTileAttribution();

    // The backend is configured when both its project URL and its anonymous key are set.
    static bool isBackendConfigured();

    // Reads one text setting; missing or not a text gives an empty text.
    static QString text(const QString &key);

    // Tests replace single keys (a null value removes the replacement); nothing else calls this.
    static void overrideForTesting(const QString &key, const QJsonValue &value);
};

} // namespace kestrel
