#pragma once

#include "backend/server/core/jwt.h"
#include "backend/server/http/http_limits.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrel::backend {

// How kestrel_backend is started: where it listens, which database it serves, where its secret is.
struct ServerOptions {
    QHostAddress host = QHostAddress::LocalHost;
    quint16 port = 54321;
    QString databaseConnection;
    QString jwtSecretFile;
    QString storageDirectory;
    // Auth: sign-ups are confirmed at once (no confirmation mail) when true.
    bool authAutoconfirm = true;
    qint64 accessTokenLifetimeSeconds = 3600;
    // Tokens are still taken this long past their expiry (tests of renewal make it short).
    qint64 clockSkewSeconds = jwt::kDefaultClockSkewSeconds;
    // A spent refresh token still gets a session this long after its first use (two windows, a
    // retry); later it ends the session.
    qint64 refreshTokenReuseSeconds = 10;
    // The identity provider's Identity Toolkit base (the emulator keeps the host as a path segment).
    QString identityEndpoint = QStringLiteral("https://identitytoolkit.googleapis.com");
    QString identityApiKey;
    // The provider's project: the audience and issuer its ID tokens must name.
    QString identityProjectId;
    // Where the provider publishes the keys its ID tokens are signed with (X.509 certificates by key id).
    QString identityKeysUrl = QStringLiteral(
        "https://www.googleapis.com/robot/v1/metadata/x509/securetoken@system.gserviceaccount.com");
    // The identity endpoint is the provider's emulator, whose ID tokens carry no signature.
    bool identityEmulator = false;
    // HTTP: what a client may send and how long it may take.
    HttpLimits http;
    // One socket loop per core: a loop serves its connections' requests one after another.
    int ioThreads = defaultIoThreads();
    // Workers outnumber database connections, so a worker waiting for one gives up in time.
    int workers = 32;
    int databaseConnections = 20;
    int poolWaitMs = 5000;
    int statementTimeoutMs = 30'000;

    static int defaultIoThreads();

    // Parses the command line (program name first); on failure returns nothing and sets error.
    static std::optional<ServerOptions> parse(const QStringList &arguments, QString *error);
};

} // namespace kestrel::backend
