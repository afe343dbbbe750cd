#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace kestrel::backend {

// What an ID token of the identity provider proved, once its signature and claims are checked.
struct IdTokenCheck {
    enum class Result {
        Valid,
        Invalid,         // malformed, wrongly signed, expired, or not for this project
        KeysUnavailable, // the provider's signing keys could not be fetched
    };
    Result result = Result::Invalid;
    QString subject; // the provider's account id (sub)
    QString reason;  // why a token was refused, for the server log only
};

// Checks an ID token the way the provider's own server libraries do: RS256 under one of the keys it
// publishes (fetched and cached for as long as the provider says), aud = the project, iss = the
// project's issuer, exp in the future, iat and auth_time in the past, and a non-empty sub. The
// provider's emulator signs nothing, so against it (and only then) the signature is not checked;
// the claims still are. Safe to use from several threads.
class IdTokenVerifier {
public:
    struct Settings {
        QString projectId;
        QString keysUrl;
        bool emulator = false;
        int timeoutMs = 10000;
    };
    // Certificates (PEM) by key id, with how long they may be kept; empty when the fetch failed.
    struct KeySet {
        QHash<QString, QByteArray> certificates;
        qint64 maxAgeSeconds = 0;
    };
    using KeyFetcher = std::function<KeySet(const QString &url, int timeoutMs)>;

    IdTokenVerifier(Settings settings, std::function<qint64()> nowSeconds, KeyFetcher fetcher = fetchOverHttp);

    IdTokenCheck verify(const QByteArray &token) const;

    static KeySet fetchOverHttp(const QString &url, int timeoutMs);

private:
    // The certificate of a key id, fetching the key set when none is cached, it is stale, or the id
    // is unknown (keys rotate); an unknown id refetches at most once a minute.
    std::optional<QByteArray> certificate(const QString &keyId, bool *unavailable) const;

    Settings m_settings;
    std::function<qint64()> m_now;
    KeyFetcher m_fetch;

    mutable std::mutex m_mutex;
    mutable QHash<QString, QByteArray> m_certificates;
    mutable qint64 m_keysExpireAt = 0;
    mutable qint64 m_lastFetchAt = -1;
};

} // namespace kestrel::backend
