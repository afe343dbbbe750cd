#pragma once

#include <QByteArray>
#include <QString>

namespace kestrel::backend {

// The identity provider's view of the account an ID token belongs to.
struct IdentityAccount {
    QString localId;
    QString email;
    bool emailVerified = false;
    bool disabled = false;
};

struct IdentityLookup {
    enum class Status {
        Found,        // the provider accepted the token; account holds its stored data
        InvalidToken, // the provider refused the token (bad, expired, deleted or disabled account)
        Unavailable,  // no usable answer: network failure, time-out, or a configuration error
    };
    Status status = Status::Unavailable;
    IdentityAccount account;
};

// Asks the identity provider (Identity Toolkit `accounts:lookup`) who an ID token belongs to. The
// provider checks the token itself, so this works the same against the emulator, whose tokens are
// unsigned, and against the real service. Blocking: it runs its own event loop, so it may be called
// from any thread that has no other loop running, such as a worker of the server's pool.
class IdentityClient {
public:
    IdentityClient(QString endpoint, QString apiKey, int timeoutMs = 10000);

    IdentityLookup lookup(const QByteArray &idToken) const;

private:
    QString m_endpoint;
    QString m_apiKey;
    int m_timeoutMs;
};

} // namespace kestrel::backend
