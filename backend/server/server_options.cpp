#include "backend/server/server_options.h"

#include <QCommandLineParser>

namespace kestrel::backend {

std::optional<ServerOptions> ServerOptions::parse(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Address to listen on."), QStringLiteral("address"),
                                  QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on."), QStringLiteral("port"),
                                  QStringLiteral("54321"));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("libpq connection string."), QStringLiteral("conninfo"));
    const QCommandLineOption secret(QStringLiteral("jwt-secret-file"), QStringLiteral("File holding the JWT secret."),
                                    QStringLiteral("path"));
    const QCommandLineOption storage(QStringLiteral("storage-dir"), QStringLiteral("Folder for stored file bodies."),
                                     QStringLiteral("path"));
    parser.addOptions({host, port, db, secret, storage});

    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return std::optional<ServerOptions>();
    };
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first()));

    ServerOptions options;
    if (!options.host.setAddress(parser.value(host)))
        return fail(QStringLiteral("Not an address: %1").arg(parser.value(host)));
    bool portOk = false;
    const uint portValue = parser.value(port).toUInt(&portOk);
    if (!portOk || portValue > 65535)
        return fail(QStringLiteral("Not a port: %1").arg(parser.value(port)));
    options.port = static_cast<quint16>(portValue);
    options.databaseConnection = parser.value(db);
    options.jwtSecretFile = parser.value(secret);
    options.storageDirectory = parser.value(storage);
    return options;
}

} // namespace kestrel::backend
