#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace kestrel::secrets {

// Thrown when the secret service cannot be used: the text says what to do about it.
class CredentialStoreException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where tokens and access codes live: never in the preferences file, never in a log.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a key that is not there is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace kestrel::secrets
