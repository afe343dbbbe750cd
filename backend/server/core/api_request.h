#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <memory>

namespace kestrel::backend {

class BodySpool;

// One HTTP request, copied off the socket so a worker thread can serve it.
struct ApiRequest {
    QByteArray method;                        // upper case: GET, POST, ...
    QString path;                             // percent-decoded, without the query
    QByteArray rawPath;                       // as sent, still encoded
    QByteArray rawQuery;                      // as sent, without '?'
    QList<QPair<QString, QString>> query;     // decoded ('+' is a space), in order, keys may repeat
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased
    QByteArray body;
    // The body when it went to a file as it arrived (uploads); `body` is then empty.
    std::shared_ptr<BodySpool> spool;
    QHostAddress peer;
    std::chrono::steady_clock::time_point arrived{}; // when its last byte came in (unset in tests)

    QByteArray header(const QByteArray &lowerName) const;
    bool hasHeader(const QByteArray &lowerName) const;
    // The first value of a query key, or a null text when absent.
    QString queryValue(const QString &key) const;
    bool hasQuery(const QString &key) const;

    // Splits a raw query string as form encoding does: '&' between pairs, '+' is a space, then %XX.
    static QList<QPair<QString, QString>> parseQuery(const QByteArray &rawQuery);
};

} // namespace kestrel::backend
