#pragma once

#include <QByteArray>
#include <QString>

namespace kestrel::test {

// The stack's identity provider emulator, driven over its REST API as the app's client would,
// plus its own test endpoints and admin calls (bearer "owner").
struct IdentityEmulator {
    // Creates an e-mail account; returns its ID token, or an empty one on failure.
    static QByteArray signUp(const QString &email, const QString &password);
    // Verifies the account's address the way a user does: a verification mail, then its link.
    static bool verifyEmail(const QByteArray &idToken, const QString &email);

    // The link of the newest unused action code of this address and kind ("VERIFY_EMAIL",
    // "PASSWORD_RESET"), or empty. Codes accumulate across tests, so filter and take the last.
    static QString latestOobLink(const QString &email, const QString &requestType);
    // Does what the provider's action page does with a mailed link: verifies the address, or for a
    // reset link sets newPassword. True on success.
    static bool applyOobLink(const QString &link, const QString &newPassword = {});
    // Admin changes to an account by its uid; true on success.
    static bool disableUser(const QString &uid);
    static bool deleteUser(const QString &uid);
};

} // namespace kestrel::test
