#pragma once

#include <QString>

namespace kestrel::identity {

// The identity project's settings, all deployment values. The web API key names the project on every
// request; it is not a secret, but the tokens it yields are.
struct IdentityOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString authDomain;
    QString storageBucket;
    // "HOST:PORT" (or a full http URL) of the local emulator; empty talks to the hosted service.
    QString emulatorHost;
};

} // namespace kestrel::identity
