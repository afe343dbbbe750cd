#pragma once

#include <QHash>
#include <QString>

namespace kestrel::test {

// A local stack of a test's own (scripts/stack.sh in a run folder of its own, with the settings
// given), for tests that stop or restart parts of it. The stack picks free ports itself, and a
// restarted service comes back on the port it had.
class PrivateStack {
public:
    // `settings` are KESTREL_* environment settings (token lifetime, clock skew, ...); `name` keeps
    // run folders apart. kestrel_backend and the sources are found through KESTREL_BACKEND_BIN and
    // KESTREL_SOURCE_DIR, which kestrel_add_test(... OWN_STACK) sets.
    explicit PrivateStack(const QString &name, QHash<QString, QString> settings = {});

    // Runs `stack.sh <command>`; true when it succeeded. After a start, stack.env is read again.
    bool run(const QString &command);

    const QString &runDir() const { return m_runDir; }
    // A value of the stack's stack.env (KESTREL_BACKEND_URL, KESTREL_ANON_KEY, ...).
    QString value(const QString &key) const { return m_env.value(key); }

private:
    void readEnv();

    QString m_runDir;
    QHash<QString, QString> m_settings;
    QString m_backendBin;
    QString m_sourceDir;
    QHash<QString, QString> m_env;
};

// Destroys the stack when it goes out of scope, whether the test passed or not.
class PrivateStackTeardown {
public:
    explicit PrivateStackTeardown(PrivateStack &stack)
        : m_stack(stack)
    {
    }
    ~PrivateStackTeardown() { m_stack.run(QStringLiteral("destroy")); }
    PrivateStackTeardown(const PrivateStackTeardown &) = delete;
    PrivateStackTeardown &operator=(const PrivateStackTeardown &) = delete;

private:
    PrivateStack &m_stack;
};

} // namespace kestrel::test
