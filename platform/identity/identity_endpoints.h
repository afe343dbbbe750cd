#pragma once

#include "platform/identity/identity_options.h"

#include <QUrl>

namespace kestrel::identity {

// The addresses of the two services: the hosted ones, or the same paths below the emulator's
// address, which keeps each production host name as its first path segment.
class IdentityEndpoints {
public:
    explicit IdentityEndpoints(const IdentityOptions &options);

    // e.g. method "accounts:signUp"; the colon goes out literally.
    QUrl toolkit(const QString &method) const;
    QUrl secureToken() const;
    bool usesEmulator() const { return !m_emulatorBase.isEmpty(); }

private:
    QUrl withKey(const QString &address) const;

    QString m_apiKey;
    QString m_emulatorBase; // "http://HOST:PORT", empty for the hosted services
};

} // namespace kestrel::identity
