#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace kestrel::supabase {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct HttpCall {
    QByteArray method = "GET";
    QString path;              // below the project URL, e.g. "/rest/v1/quotes"
    QByteArray encodedQuery;   // already encoded as the official clients encode it, without '?'
    HeaderList headers;
    QByteArray body;
    bool sendBody = false;     // send `body` even when it is empty
    std::chrono::milliseconds timeout{30000};
};

struct HttpAnswer {
    int status = 0;
    HeaderList headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
    bool ok() const { return status >= 200 && status < 300; }
};

// The one road to the backend: every request gets `apikey` and a bearer token (the session's
// access token, or the anonymous key when nobody is signed in). Transport failures and time-outs
// are thrown as their own exception types; any HTTP status is an answer.
class HttpGateway : public QObject {
    Q_OBJECT
public:
    HttpGateway(QString projectUrl, QByteArray anonKey, QObject *parent = nullptr);

    const QString &projectUrl() const { return m_projectUrl; }
    const QByteArray &anonKey() const { return m_anonKey; }
    QNetworkAccessManager *network() const { return m_network; }

    // Supplies the bearer token; without one the anonymous key is sent.
    void setAccessTokenProvider(std::function<QByteArray()> provider) { m_accessToken = std::move(provider); }
    QByteArray bearerToken() const;

    QCoro::Task<HttpAnswer> send(HttpCall call);
    // The same, with an explicit bearer (a refresh carries the anonymous key, not the session's token).
    QCoro::Task<HttpAnswer> sendWithBearer(HttpCall call, QByteArray bearer);

    // The absolute URL of a path below the project.
    QString url(const QString &path, const QByteArray &encodedQuery = {}) const;

private:
    QString m_projectUrl;
    QByteArray m_anonKey;
    QNetworkAccessManager *m_network;
    std::function<QByteArray()> m_accessToken;
};

} // namespace kestrel::supabase
