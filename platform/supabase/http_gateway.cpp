/*
 * Builds the URL and the standard headers, sends one request and waits for it within the call's
 * time limit. send picks the bearer when it is called and leaves the network work to
 * sendWithBearer, which makes a single try. Results are copied out of the reply before it is
 * released, so the answer does not depend on the reply's lifetime.
 */
#include "platform/supabase/http_gateway.h"

#include "platform/supabase/supabase_exceptions.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace kestrel::supabase {

QByteArray HttpAnswer::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpGateway::HttpGateway(QString projectUrl, QByteArray anonKey, QObject *parent)
    : QObject(parent)
    , m_projectUrl(std::move(projectUrl))
    , m_anonKey(std::move(anonKey))
    , m_network(new QNetworkAccessManager(this))
{
    // Paths begin with a slash, so a project URL ending in "//" loses both and url() does not
    // double them.
    while (m_projectUrl.endsWith(QLatin1Char('/')))
        m_projectUrl.chop(1);
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QByteArray HttpGateway::bearerToken() const
{
    // The provider is asked for each send, so a renewed token is used from the next request on. An
    // empty token from it also falls back to the anonymous key.
    const QByteArray token = m_accessToken ? m_accessToken() : QByteArray();
    return token.isEmpty() ? m_anonKey : token;
}

QString HttpGateway::url(const QString &path, const QByteArray &encodedQuery) const
{
    QString text = m_projectUrl + path;
    if (!encodedQuery.isEmpty())
        text += QLatin1Char('?') + QString::fromLatin1(encodedQuery);
    return text;
}

QCoro::Task<HttpAnswer> HttpGateway::send(HttpCall call)
{
    co_return co_await sendWithBearer(std::move(call), bearerToken());
}

QCoro::Task<HttpAnswer> HttpGateway::sendWithBearer(HttpCall call, QByteArray bearer)
{
    // The query is already encoded; StrictMode would re-encode what the official clients leave as is.
    QNetworkRequest request(QUrl(url(call.path, call.encodedQuery), QUrl::TolerantMode));
    request.setRawHeader("apikey", m_anonKey);
    request.setRawHeader("Authorization", "Bearer " + bearer);
    request.setRawHeader("X-Client-Info", "kestrel-desktop");
    // setRawHeader replaces an earlier value, so a caller's header overrides the defaults above,
    // and of a name given twice the last value is sent.
    for (const auto &[name, value] : call.headers)
        request.setRawHeader(name, value);

    const bool withBody = call.sendBody || !call.body.isEmpty();
    QPointer<QNetworkReply> reply = withBody ? m_network->sendCustomRequest(request, call.method, call.body)
                                  : call.method == "HEAD" ? m_network->head(request)
                                                          : m_network->sendCustomRequest(request, call.method);
    const bool finished = co_await qCoro(reply.data()).waitForFinished(call.timeout);
    // The reply can be destroyed while the coroutine is suspended. The QPointer is then null, so
    // this test must come before any use of the reply.
    if (!reply)
        throw TransportException(QStringLiteral("The request was cancelled."));
    if (!finished) {
        // Aborting ends the transfer now and may emit signals from the reply, so its deletion is
        // left to the event loop.
        reply->abort();
        reply->deleteLater();
        throw TimeoutException(QStringLiteral("The request timed out after %1 ms.").arg(call.timeout.count()), 0,
                               QStringLiteral("timeout"));
    }

    HttpAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.headers = reply->rawHeaderPairs();
    answer.body = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    // Qt reports an error for 4xx and 5xx answers too, so the error alone does not decide: a 404
    // has a status and is returned, a refused connection has status 0 and throws.
    if (answer.status == 0 && error != QNetworkReply::NoError)
        throw TransportException(QStringLiteral("Connection failed: %1").arg(errorText), 0, QStringLiteral("network"));
    co_return answer;
}

} // namespace kestrel::supabase
