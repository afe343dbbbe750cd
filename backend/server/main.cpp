#include "backend/server/backend_server.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include <sys/resource.h>

namespace {

int fail(const QString &message, int code)
{
    std::fprintf(stderr, "kestrel_backend: %s\n", qPrintable(message));
    return code;
}

// Every client socket is a descriptor; the soft limit is often far below what the system allows.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    raiseDescriptorLimit();
    // Qt's own event loop: the GLib one wakes itself through a pipe whenever a socket notifier is
    // switched on or off, which a socket server does several times per request.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication application(argc, argv);
    QString error;
    const auto options = kestrel::backend::ServerOptions::parse(application.arguments(), &error);
    if (!options)
        return fail(error, 2);
    if (options->databaseConnection.isEmpty())
        return fail(QStringLiteral("--db is required"), 2);

    QFile secretFile(options->jwtSecretFile);
    if (options->jwtSecretFile.isEmpty() || !secretFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the JWT secret file (--jwt-secret-file)"), 2);
    const QByteArray secret = secretFile.readAll().trimmed();
    if (secret.size() < 32)
        return fail(QStringLiteral("the JWT secret must be at least 32 characters"), 2);

    kestrel::backend::BackendServer server(*options, secret);
    const quint16 port = server.listen(&error);
    if (port == 0)
        return fail(error, 1);
    std::fprintf(stderr, "kestrel_backend: listening on %s:%u\n", qPrintable(options->host.toString()), port);
    return application.exec();
}
