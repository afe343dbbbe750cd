/*
 * Runs the stack script as a child process in an environment built for one stack, and keeps the
 * values the script leaves in stack.env. Each command gets the same run folder, which ties a later
 * stop or destroy to the stack that was started.
 */
#include "tests/backend/support/private_stack.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace kestrel::test {

// The process id separates test programs running at once: "auth" in process 4242 gives
// "kestrel-auth-4242". Two stacks within one process need different names.
PrivateStack::PrivateStack(const QString &name, QHash<QString, QString> settings)
    : m_runDir(QDir::tempPath() + QStringLiteral("/kestrel-%1-%2").arg(name).arg(QCoreApplication::applicationPid()))
    , m_settings(std::move(settings))
    , m_backendBin(qEnvironmentVariable("KESTREL_BACKEND_BIN"))
    , m_sourceDir(qEnvironmentVariable("KESTREL_SOURCE_DIR"))
{
}

bool PrivateStack::run(const QString &command)
{
    if (m_backendBin.isEmpty() || m_sourceDir.isEmpty()) {
        ADD_FAILURE() << "KESTREL_BACKEND_BIN or KESTREL_SOURCE_DIR is not set: register the test with kestrel_add_test(... OWN_STACK)";
        return false;
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Ports the caller's shell may have set for a stack of its own are not this stack's.
    for (const QString &key : environment.keys()) {
        if (key.startsWith(QLatin1String("KESTREL_")) && key.endsWith(QLatin1String("_PORT")))
            environment.remove(key);
    }
    environment.insert(QStringLiteral("KESTREL_RUN_DIR"), m_runDir);
    environment.insert(QStringLiteral("KESTREL_BACKEND_BIN"), m_backendBin);
    // Inserted last, so the test's settings win over inherited ones and can set a port again.
    for (auto it = m_settings.cbegin(); it != m_settings.cend(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("bash"), {m_sourceDir + QStringLiteral("/scripts/stack.sh"), command});
    // The wait is limited to 240 s; a timeout, a crash or a non-zero exit code all count as
    // failure.
    const bool ok = process.waitForFinished(240000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (ok && command == QLatin1String("start"))
        readEnv();
    return ok;
}

void PrivateStack::readEnv()
{
    m_env.clear();
    QFile file(m_runDir + QStringLiteral("/stack.env"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Skips blank lines and lines without a key. Only the first '=' splits, so A="x=1" is
        // stored as A with the value x=1.
        if (eq > 0)
            m_env.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).remove(QLatin1Char('"')));
    }
}

} // namespace kestrel::test
