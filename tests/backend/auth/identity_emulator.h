#pragma once

#include <QByteArray>
#include <QString>

namespace kestrel::test {

// The stack's identity provider emulator, driven over its REST API as the app's client would.
struct IdentityEmulator {
    // Creates an e-mail account; returns its ID token, or an empty one on failure.
    static QByteArray signUp(const QString &email, const QString &password);
    // Verifies the account's address the way a user does: a verification mail, then its link.
    static bool verifyEmail(const QByteArray &idToken, const QString &email);
};

} // namespace kestrel::test
