/*
 * Turns Qt's asynchronous network access into one blocking call: the request is started, a local
 * event loop runs until the reply finishes, then status, headers and body are copied into a plain
 * struct. Each call has its own access manager, so no cookie or open connection carries over to
 * the next.
 */
#include "tests/backend/support/http_client.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace kestrel::test {

QByteArray HttpReply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpReply httpRequest(const QByteArray &method, const QString &url, const QList<QPair<QByteArray, QByteArray>> &headers,
                      const QByteArray &body)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // The upload reads from this buffer while the loop runs, so it has to live until the reply has
    // finished.
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    // HEAD through head(): as a custom verb the reply would wait for a body that never comes.
    QNetworkReply *reply = method == "HEAD" ? manager.head(request)
                                            : manager.sendCustomRequest(request, method, body.isEmpty() && method != "POST" ? nullptr : &buffer);

    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    // abort() makes the reply emit finished, so a timeout leaves the loop the same way as a normal
    // end.
    QObject::connect(&timeout, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timeout.start(15000);
    loop.exec();

    HttpReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.headers = reply->rawHeaderPairs();
    result.body = reply->readAll();
    reply->deleteLater();
    return result;
}

} // namespace kestrel::test
