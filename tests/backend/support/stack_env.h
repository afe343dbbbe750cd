#pragma once

#include <QByteArray>
#include <QString>

namespace kestrel::test {

// The running throw-away stack, read from $KESTREL_RUN_DIR/stack.env.
struct StackEnv {
    QString runDir;
    QString backendUrl;
    QByteArray anonKey;
    QByteArray jwtSecret;
    QString identityApiKey;
    QString identityProjectId;
    QString identityEmulatorHost;
    int pgPort = 0;
    QString pgSocketDir;

    // Loads once; a missing stack fails the calling test with a clear message.
    static const StackEnv &get();
    // A libpq connection string for the superuser (password through PGPASSFILE in the run folder).
    QByteArray superuserConninfo() const;
};

} // namespace kestrel::test
