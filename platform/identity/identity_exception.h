#pragma once

#include <QString>

#include <stdexcept>

namespace kestrel::identity {

// A failure of the identity provider. The text form reads like the official web client's,
// "Firebase: <sentence> (auth/<code>).", so callers can match on the code inside it.
class IdentityException : public std::runtime_error {
public:
    // code: the client code ("user-not-found"); serverName: the provider's error name ("EMAIL_NOT_FOUND"),
    // empty when the failure never reached the provider; status: the HTTP status, 0 without an answer.
    IdentityException(QString code, QString message, QString serverName = {}, int status = 0);

    // From the `error.message` of a provider answer, e.g. "WEAK_PASSWORD : Password should be ...".
    static IdentityException fromServerMessage(const QString &serverMessage, int status);
    // The request never got an answer: refused, unreachable, TLS failure or timed out.
    static IdentityException networkFailure(const QString &detail);

    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QString &serverName() const { return m_serverName; }
    int status() const { return m_status; }
    QString toString() const;

private:
    QString m_code;
    QString m_message;
    QString m_serverName;
    int m_status = 0;
};

} // namespace kestrel::identity
