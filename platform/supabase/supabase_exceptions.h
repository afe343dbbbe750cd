#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace kestrel::supabase {

// Every failure of the backend client. The text form keeps the backend's own JSON message where
// one was sent, so callers that match on it keep working.
class SupabaseException : public std::exception {
public:
    SupabaseException(QString message, int status = 0, QString code = {}, QString details = {}, QString hint = {});

    const QString &message() const { return m_message; }
    int status() const { return m_status; }
    const QString &code() const { return m_code; }
    const QString &details() const { return m_details; }
    const QString &hint() const { return m_hint; }

    // "<Type>(message: ..., statusCode: ..., code: ...)" with the backend's message verbatim.
    virtual QString typeName() const { return QStringLiteral("SupabaseException"); }
    QString toString() const;
    const char *what() const noexcept override;

private:
    QString m_message;
    int m_status;
    QString m_code;
    QString m_details;
    QString m_hint;
    mutable QByteArray m_what;
};

// The data API answered with an error ({code, message, details, hint}).
class PostgrestException : public SupabaseException {
public:
    using SupabaseException::SupabaseException;
    QString typeName() const override { return QStringLiteral("PostgrestException"); }
};

class AuthException : public SupabaseException {
public:
    using SupabaseException::SupabaseException;
    QString typeName() const override { return QStringLiteral("AuthException"); }
};

class StorageException : public SupabaseException {
public:
    using SupabaseException::SupabaseException;
    QString typeName() const override { return QStringLiteral("StorageException"); }
};

class FunctionException : public SupabaseException {
public:
    using SupabaseException::SupabaseException;
    QString typeName() const override { return QStringLiteral("FunctionException"); }
};

// The request never got an answer: no connection, reset, TLS failure.
class TransportException : public SupabaseException {
public:
    using SupabaseException::SupabaseException;
    QString typeName() const override { return QStringLiteral("TransportException"); }
};

// The answer did not come within the call's bound.
class TimeoutException : public SupabaseException {
public:
    using SupabaseException::SupabaseException;
    QString typeName() const override { return QStringLiteral("TimeoutException"); }
};

} // namespace kestrel::supabase
