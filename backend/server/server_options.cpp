/*
 * Turns the command line into a checked ServerOptions, or into an error message. The options are
 * declared first, then registered and parsed, and then each value is converted and tested, with
 * the first failure ending the work. Whole numbers with a range share one path: a Number holds the
 * option with its limits, and the `read` lambda tests and stores it. Defaults are given to the
 * parser as text, so they pass through the same checks as values from the user.
 */
#include "backend/server/server_options.h"

#include <QCommandLineParser>
#include <QThread>
#include <QUrl>

#include <type_traits>
#include <utility>
#include <vector>

namespace kestrel::backend {

// The first argument is taken as the program name, as QCommandLineParser expects. On failure the
// result is empty and the message goes to `error`, which may be null.
std::optional<ServerOptions> ServerOptions::parse(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    // The default is the loopback address, so other machines cannot connect unless an address is
    // given.
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Address to listen on."), QStringLiteral("address"),
                                  QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on."), QStringLiteral("port"),
                                  QStringLiteral("54321"));
    // This option, the secret file, the storage folder, the identity key and the project id have
    // no default. Left out, they are stored as empty strings and not refused here.
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("libpq connection string."), QStringLiteral("conninfo"));
    const QCommandLineOption secret(QStringLiteral("jwt-secret-file"), QStringLiteral("File holding the JWT secret."),
                                    QStringLiteral("path"));
    const QCommandLineOption storage(QStringLiteral("storage-dir"), QStringLiteral("Folder for stored file bodies."),
                                     QStringLiteral("path"));
    const QCommandLineOption autoconfirm(QStringLiteral("auth-autoconfirm"),
                                         QStringLiteral("Confirm sign-ups at once: true or false."), QStringLiteral("bool"),
                                         QStringLiteral("true"));
    const QCommandLineOption tokenLifetime(QStringLiteral("access-token-lifetime"),
                                           QStringLiteral("Access token lifetime in seconds."), QStringLiteral("seconds"),
                                           QStringLiteral("3600"));
    const QCommandLineOption clockSkew(QStringLiteral("clock-skew"),
                                       QStringLiteral("Seconds a token is still accepted past its expiry."), QStringLiteral("seconds"),
                                       QString::number(jwt::kDefaultClockSkewSeconds));
    const QCommandLineOption identityEndpoint(QStringLiteral("identity-endpoint"),
                                              QStringLiteral("Base URL of the identity provider's Identity Toolkit API."),
                                              QStringLiteral("url"), QStringLiteral("https://identitytoolkit.googleapis.com"));
    const QCommandLineOption identityKey(QStringLiteral("identity-api-key"),
                                         QStringLiteral("The identity provider's web API key."), QStringLiteral("key"));
    const QCommandLineOption refreshReuse(QStringLiteral("refresh-token-reuse-interval"),
                                          QStringLiteral("Seconds a spent refresh token still gets a session."),
                                          QStringLiteral("seconds"), QStringLiteral("10"));
    const QCommandLineOption identityProject(QStringLiteral("identity-project-id"),
                                             QStringLiteral("The identity provider's project id (ID token audience)."),
                                             QStringLiteral("id"));
    // The default is read from a fresh ServerOptions, so it is kept in one place.
    const QCommandLineOption identityKeys(QStringLiteral("identity-keys-url"),
                                          QStringLiteral("Where the identity provider publishes its token signing keys."),
                                          QStringLiteral("url"), ServerOptions().identityKeysUrl);
    const QCommandLineOption identityEmulator(QStringLiteral("identity-emulator"),
                                              QStringLiteral("The identity endpoint is the provider's emulator: true or false."),
                                              QStringLiteral("bool"), QStringLiteral("false"));
    // An option with the lowest and highest value it accepts, both inclusive.
    struct Number {
        QCommandLineOption option;
        qint64 low;
        qint64 high;
    };
    // Builds a Number and turns the fallback into the text default that the parser wants.
    // QStringLiteral needs a literal, so the name and help text go through fromLatin1.
    auto number = [](const char *name, const char *help, qint64 fallback, qint64 low, qint64 high) {
        return Number{QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help), QStringLiteral("n"),
                                         QString::number(fallback)),
                      low, high};
    };
    // The source of the fallbacks for the numeric options below, so their defaults are changed in
    // ServerOptions and not here.
    const ServerOptions defaults;
    const Number headerTimeout = number("header-timeout-ms", "A request's headers must arrive within this many ms.",
                                        defaults.http.headerTimeoutMs, 50, 3'600'000);
    const Number idleTimeout = number("idle-timeout-ms", "An idle keep-alive connection is closed after this many ms.",
                                      defaults.http.idleTimeoutMs, 50, 3'600'000);
    // From 1 KiB to 8 GiB. The `LL` makes the product 64-bit; 8589934592 does not fit in a 32-bit
    // int.
    const Number maxBody = number("max-body-bytes", "Largest request body accepted.", defaults.http.maxBodyBytes, 1024,
                                  8LL * 1024 * 1024 * 1024);
    const Number maxHeader = number("max-header-bytes", "Largest request header block accepted.", defaults.http.maxHeaderBytes,
                                    1024, 1024 * 1024);
    const Number maxLine = number("max-request-line", "Longest request line accepted.", defaults.http.maxRequestLine, 256,
                                  1024 * 1024);
    const Number ioThreads = number("io-threads", "Threads reading and writing sockets.", defaults.ioThreads, 1, 64);
    const Number workers = number("workers", "Threads serving requests.", defaults.workers, 1, 1024);
    const Number connections = number("db-connections", "Most database connections held at once.",
                                      defaults.databaseConnections, 1, 1024);
    const Number poolWait = number("db-pool-wait-ms", "How long a request waits for a database connection.",
                                   defaults.poolWaitMs, 1, 600'000);
    // The lower limit is 0 and not 1, because 0 turns the limit off.
    const Number statementTimeout = number("statement-timeout-ms", "Longest a statement may run (0: no limit).",
                                           defaults.statementTimeoutMs, 0, 3'600'000);
    // This list only registers the options with the parser. A new numeric option needs an entry
    // here and another in the loop of reads below.
    const std::vector<const Number *> numbers{&headerTimeout, &idleTimeout, &maxBody, &maxHeader, &maxLine,
                                              &ioThreads, &workers, &connections, &poolWait, &statementTimeout};
    parser.addOptions({host, port, db, secret, storage, autoconfirm, tokenLifetime, clockSkew, identityEndpoint, identityKey,
                       refreshReuse, identityProject, identityKeys, identityEmulator});
    // Must come before the parse, since an option the parser does not know is an error.
    for (const Number *entry : numbers)
        parser.addOption(entry->option);

    // Stores the message when the caller wants one and returns the empty result, so each check can
    // fail in one line.
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return std::optional<ServerOptions>();
    };
    // parse() reports a bad command line to the caller; process() would print the error and end
    // the program itself.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Every setting is a named option, so a stray word is refused instead of being ignored.
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first()));

    ServerOptions options;
    // setAddress takes a numeric IPv4 or IPv6 address and looks up no names, so `localhost` is
    // refused.
    if (!options.host.setAddress(parser.value(host)))
        return fail(QStringLiteral("Not an address: %1").arg(parser.value(host)));
    bool portOk = false;
    const uint portValue = parser.value(port).toUInt(&portOk);
    // toUInt refuses text and negative numbers. The upper limit is tested before the cast to 16
    // bits, where 65536 would wrap to 0. Port 0 itself is accepted.
    if (!portOk || portValue > 65535)
        return fail(QStringLiteral("Not a port: %1").arg(parser.value(port)));
    options.port = static_cast<quint16>(portValue);
    options.databaseConnection = parser.value(db);
    options.jwtSecretFile = parser.value(secret);
    options.storageDirectory = parser.value(storage);

    // Case does not matter, so `TRUE` works, but `1` and `yes` are refused. The message quotes the
    // value as it was typed.
    const QString autoconfirmValue = parser.value(autoconfirm).toLower();
    if (autoconfirmValue != QLatin1String("true") && autoconfirmValue != QLatin1String("false"))
        return fail(QStringLiteral("--auth-autoconfirm takes true or false, not %1").arg(parser.value(autoconfirm)));
    options.authAutoconfirm = autoconfirmValue == QLatin1String("true");
    bool lifetimeOk = false;
    options.accessTokenLifetimeSeconds = parser.value(tokenLifetime).toLongLong(&lifetimeOk);
    // A lifetime of 0 is refused, whereas the clock skew and the reuse interval below may be 0.
    if (!lifetimeOk || options.accessTokenLifetimeSeconds < 1)
        return fail(QStringLiteral("Not a token lifetime in seconds: %1").arg(parser.value(tokenLifetime)));
    bool skewOk = false;
    options.clockSkewSeconds = parser.value(clockSkew).toLongLong(&skewOk);
    // Zero is allowed and means no grace past the expiry.
    if (!skewOk || options.clockSkewSeconds < 0)
        return fail(QStringLiteral("Not a clock skew in seconds: %1").arg(parser.value(clockSkew)));
    const QUrl identityUrl(parser.value(identityEndpoint), QUrl::StrictMode);
    // isValid() alone also accepts relative URLs and other schemes, so the scheme is tested as
    // well.
    if (!identityUrl.isValid() || (identityUrl.scheme() != QLatin1String("http") && identityUrl.scheme() != QLatin1String("https")))
        return fail(QStringLiteral("Not an http(s) URL: %1").arg(parser.value(identityEndpoint)));
    options.identityEndpoint = parser.value(identityEndpoint);
    // All trailing slashes are removed, so a base URL is stored the same way with or without them.
    while (options.identityEndpoint.endsWith(QLatin1Char('/')))
        options.identityEndpoint.chop(1);
    options.identityApiKey = parser.value(identityKey);
    bool reuseOk = false;
    options.refreshTokenReuseSeconds = parser.value(refreshReuse).toLongLong(&reuseOk);
    // Zero is allowed; a negative interval is not.
    if (!reuseOk || options.refreshTokenReuseSeconds < 0)
        return fail(QStringLiteral("Not a reuse interval in seconds: %1").arg(parser.value(refreshReuse)));
    options.identityProjectId = parser.value(identityProject);
    // Checked like the identity endpoint, but stored exactly as given, trailing slashes included.
    const QUrl keysUrl(parser.value(identityKeys), QUrl::StrictMode);
    if (!keysUrl.isValid() || (keysUrl.scheme() != QLatin1String("http") && keysUrl.scheme() != QLatin1String("https")))
        return fail(QStringLiteral("Not an http(s) URL: %1").arg(parser.value(identityKeys)));
    options.identityKeysUrl = parser.value(identityKeys);
    const QString emulatorValue = parser.value(identityEmulator).toLower();
    if (emulatorValue != QLatin1String("true") && emulatorValue != QLatin1String("false"))
        return fail(QStringLiteral("--identity-emulator takes true or false, not %1").arg(parser.value(identityEmulator)));
    options.identityEmulator = emulatorValue == QLatin1String("true");

    // Stores the value only when it is a whole number within the limits, and otherwise leaves the
    // target untouched and returns false. The range is tested as 64-bit before the cast to the
    // field's own type. `target` is a reference, so remove_reference_t is needed to name the plain
    // type for the cast.
    auto read = [&](const Number &entry, auto &target) {
        bool ok = false;
        const qint64 value = parser.value(entry.option).toLongLong(&ok);
        if (!ok || value < entry.low || value > entry.high)
            return false;
        target = static_cast<std::remove_reference_t<decltype(target)>>(value);
        return true;
    };
    // The braced list is built in full before the loop starts, so all the reads have run by the
    // first pass. The loop only looks for failures, and when several values are bad, the first in
    // this order is the one reported.
    for (const auto &[entry, ok] : {std::pair{&headerTimeout, read(headerTimeout, options.http.headerTimeoutMs)},
                                    std::pair{&idleTimeout, read(idleTimeout, options.http.idleTimeoutMs)},
                                    std::pair{&maxBody, read(maxBody, options.http.maxBodyBytes)},
                                    std::pair{&maxHeader, read(maxHeader, options.http.maxHeaderBytes)},
                                    std::pair{&maxLine, read(maxLine, options.http.maxRequestLine)},
                                    std::pair{&ioThreads, read(ioThreads, options.ioThreads)},
                                    std::pair{&workers, read(workers, options.workers)},
                                    std::pair{&connections, read(connections, options.databaseConnections)},
                                    std::pair{&poolWait, read(poolWait, options.poolWaitMs)},
                                    std::pair{&statementTimeout, read(statementTimeout, options.statementTimeoutMs)}}) {
        // For example, `--io-threads 65` gives "--io-threads takes a whole number from 1 to 64,
        // not 65". The user's text is filled in last, so a `%1` inside it is not taken for a
        // placeholder.
        if (!ok)
            return fail(QStringLiteral("--%1 takes a whole number from %2 to %3, not %4")
                            .arg(entry->option.names().constFirst())
                            .arg(entry->low)
                            .arg(entry->high)
                            .arg(parser.value(entry->option)));
    }
    // Tested after the loop because it needs both numbers. Equal values are refused too: with 8
    // connections, 8 workers fail and 9 pass.
    if (options.workers <= options.databaseConnections)
        return fail(QStringLiteral("--workers must be more than --db-connections, so a wait for a connection can end"));
    return options;
}

int ServerOptions::defaultIoThreads()
{
    // Follows the processor count between 4 and 16: 2 cores give 4 threads, 8 give 8 and 32 give
    // 16. When Qt cannot detect the count it reports 1, which also gives 4. The result is always
    // within the 1 to 64 that `--io-threads` accepts.
    return qBound(4, QThread::idealThreadCount(), 16);
}

} // namespace kestrel::backend
