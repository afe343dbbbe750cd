/*
 * Sends identity requests and turns the outcome into a JSON object or an IdentityException.
 * callToolkit and refresh prepare an address and a body in their own format; both hand over to
 * post, which sends, waits, frees the reply and sorts the answer by its HTTP status. Parameters
 * are taken by value because they must live on while the coroutine is suspended.
 */
#include "platform/identity/identity_http.h"

#include "platform/identity/identity_exception.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace kestrel::identity {

IdentityHttp::IdentityHttp(const IdentityOptions &options, QNetworkAccessManager *network)
    : m_endpoints(options)
    , m_network(network)
{
}

QCoro::Task<QJsonObject> IdentityHttp::callToolkit(QString method, QJsonObject body)
{
    QNetworkRequest request(m_endpoints.toolkit(method));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    co_return co_await post(std::move(request), QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QCoro::Task<QJsonObject> IdentityHttp::refresh(QString refreshToken)
{
    QNetworkRequest request(m_endpoints.secureToken());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Percent-encoding keeps a '+', '&' or '=' in the token from being read as form syntax.
    const QByteArray form = "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(refreshToken);
    co_return co_await post(std::move(request), form);
}

QCoro::Task<QJsonObject> IdentityHttp::post(QNetworkRequest request, QByteArray body)
{
    if (!m_network)
        throw IdentityException::networkFailure(QStringLiteral("the client was shut down"));
    request.setTransferTimeout(0); // our own bound below, so a time-out reads the same everywhere
    const std::chrono::milliseconds timeout = m_timeout; // `this` may be gone once the reply is in
    // Held weakly: replies are children of the manager, so destroying it during the wait deletes
    // this one too, and the pointer then reads null.
    QPointer<QNetworkReply> reply = m_network->post(request, body);
    const bool finished = co_await qCoro(reply.data()).waitForFinished(timeout);
    if (!reply)
        throw IdentityException::networkFailure(QStringLiteral("the request was cancelled"));
    if (!finished) {
        reply->abort();
        reply->deleteLater();
        throw IdentityException::networkFailure(QStringLiteral("no answer within %1 ms").arg(timeout.count()));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    const QString transportError = reply->errorString();
    reply->deleteLater();
    // Status 0 means that no HTTP answer came. A 400 also sets a transport error, but its body
    // names the reason, so it goes on to the parsing below.
    if (status == 0)
        throw IdentityException::networkFailure(transportError);

    const QJsonObject json = QJsonDocument::fromJson(answer).object();
    if (status >= 200 && status < 300) {
        // Parsing gives an empty object for invalid JSON as well as for "{}", so the raw text
        // decides: "{}" passes, an HTML page or an empty body does not.
        if (json.isEmpty() && answer.trimmed() != "{}")
            throw IdentityException(QStringLiteral("internal-error"),
                                    QStringLiteral("The identity provider sent an answer that is not JSON."), {}, status);
        co_return json;
    }
    // A missing or mistyped level gives an empty value, so the one test below also covers bodies
    // that are not JSON.
    const QString serverMessage = json.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    if (serverMessage.isEmpty()) {
        throw IdentityException(QStringLiteral("internal-error"),
                                QStringLiteral("The identity provider failed with status %1 and gave no reason.").arg(status),
                                {}, status);
    }
    throw IdentityException::fromServerMessage(serverMessage, status);
}

} // namespace kestrel::identity
