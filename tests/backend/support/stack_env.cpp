/*
 * Turns the folder named by KESTREL_RUN_DIR into one StackEnv for the whole process. The first
 * get() parses the KEY=value lines of stack.env, reads the token secret from its own file and
 * points libpq at the folder's pass file; later calls return the same object. superuserConninfo()
 * builds on the socket folder, port and run folder loaded there.
 */
#include "tests/backend/support/stack_env.h"

#include <QFile>
#include <QHash>

#include <gtest/gtest.h>

namespace kestrel::test {

namespace {

StackEnv load()
{
    StackEnv env;
    env.runDir = qEnvironmentVariable("KESTREL_RUN_DIR");
    QFile file(env.runDir + QStringLiteral("/stack.env"));
    // The empty check comes first, since the path would otherwise be /stack.env in the root
    // folder. ADD_FAILURE does not leave the function, so the caller still gets an object, with
    // empty fields and port 0.
    if (env.runDir.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "No running stack: KESTREL_RUN_DIR/stack.env is missing (" << env.runDir.toStdString() << ")";
        return env;
    }
    QHash<QString, QString> values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Drops lines without '=' (-1) and lines with an empty key (0). Only the first '=' splits,
        // so A=b=c gives the value b=c.
        if (eq <= 0 || line.startsWith('#'))
            continue;
        QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
        if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))))
            value = value.mid(1, value.size() - 2);
        values.insert(QString::fromUtf8(line.left(eq)).trimmed(), value);
    }
    env.backendUrl = values.value(QStringLiteral("KESTREL_BACKEND_URL"));
    env.anonKey = values.value(QStringLiteral("KESTREL_ANON_KEY")).toUtf8();
    env.identityApiKey = values.value(QStringLiteral("KESTREL_IDENTITY_API_KEY"));
    env.identityProjectId = values.value(QStringLiteral("KESTREL_IDENTITY_PROJECT_ID"));
    env.identityEmulatorHost = values.value(QStringLiteral("KESTREL_IDENTITY_EMULATOR_HOST"));
    env.pgPort = values.value(QStringLiteral("KESTREL_PG_PORT")).toInt();
    env.pgSocketDir = values.value(QStringLiteral("KESTREL_PG_SOCKET_DIR"));
    QFile secret(env.runDir + QStringLiteral("/secrets/jwt_secret"));
    if (secret.open(QIODevice::ReadOnly))
        env.jwtSecret = secret.readAll().trimmed();
    // Set for the whole process: later libpq connections that name no pass file take their
    // password from here.
    qputenv("PGPASSFILE", (env.runDir + QStringLiteral("/secrets/pgpass")).toUtf8());
    return env;
}

} // namespace

const StackEnv &StackEnv::get()
{
    static const StackEnv env = load();
    return env;
}

QByteArray StackEnv::superuserConninfo() const
{
    QByteArray conninfo = QStringLiteral("host=%1 port=%2 dbname=kestrel user=postgres").arg(pgSocketDir).arg(pgPort).toUtf8();
    // The stack keeps the superuser's password in a pass file of its own.
    const QString superuserPassFile = runDir + QStringLiteral("/secrets/pgpass_superuser");
    // A passfile in the connection string takes precedence over PGPASSFILE.
    if (QFile::exists(superuserPassFile))
        conninfo += " passfile=" + superuserPassFile.toUtf8();
    return conninfo;
}

} // namespace kestrel::test
