#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>

namespace kestrel::test {

struct HttpReply {
    int status = 0; // 0 when the request did not complete
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
};

// A blocking HTTP call for tests: method, full URL, headers and body. Times out after 15 s.
HttpReply httpRequest(const QByteArray &method, const QString &url, const QList<QPair<QByteArray, QByteArray>> &headers = {},
                      const QByteArray &body = {});

} // namespace kestrel::test
