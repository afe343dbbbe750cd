#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace kestrel::backend {

// A failure reported by PostgreSQL (or by the connection to it), with its own SQLSTATE and texts.
class PgError : public std::exception {
public:
    PgError(QString sqlstate, QString message, QString detail = {}, QString hint = {})
        : m_sqlstate(std::move(sqlstate))
        , m_message(std::move(message))
        , m_detail(std::move(detail))
        , m_hint(std::move(hint))
        , m_what(m_message.toUtf8())
    {
    }

    const QString &sqlstate() const { return m_sqlstate; }
    const QString &message() const { return m_message; }
    const QString &detail() const { return m_detail; }
    const QString &hint() const { return m_hint; }
    // The database could not be reached, or the connection broke mid-request.
    bool isConnectionFailure() const { return m_sqlstate.startsWith(QLatin1String("08")); }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_sqlstate;
    QString m_message;
    QString m_detail;
    QString m_hint;
    QByteArray m_what;
};

} // namespace kestrel::backend
