#pragma once

#include "platform/identity/identity_endpoints.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>

#include <chrono>

class QNetworkAccessManager;
class QNetworkRequest;

namespace kestrel::identity {

// One request to the identity services: the JSON answer on success, an IdentityException otherwise
// (the provider's error name, or network-request-failed when no answer came in time).
class IdentityHttp {
public:
    IdentityHttp(const IdentityOptions &options, QNetworkAccessManager *network);

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    QCoro::Task<QJsonObject> callToolkit(QString method, QJsonObject body);
    // The secure-token refresh grant, form-encoded as the official clients send it.
    QCoro::Task<QJsonObject> refresh(QString refreshToken);

private:
    QCoro::Task<QJsonObject> post(QNetworkRequest request, QByteArray body);

    IdentityEndpoints m_endpoints;
    QPointer<QNetworkAccessManager> m_network;
    std::chrono::milliseconds m_timeout{30000};
};

} // namespace kestrel::identity
