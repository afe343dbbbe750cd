/*
 * Looks up headers and query items, and splits a raw query into decoded pairs. Lookups scan in
 * order, compare exactly and stop at the first match.
 */
#include "backend/server/core/api_request.h"

#include <QUrl>

namespace kestrel::backend {

namespace {

QString decodeComponent(QByteArray part)
{
    // Plus signs go first: a%2Bb+c becomes "a+b c". Decoding first would turn the encoded plus
    // into a space as well.
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

} // namespace

QByteArray ApiRequest::header(const QByteArray &lowerName) const
{
    for (const auto &[name, value] : headers) {
        if (name == lowerName)
            return value;
    }
    return {};
}

bool ApiRequest::hasHeader(const QByteArray &lowerName) const
{
    for (const auto &entry : headers) {
        if (entry.first == lowerName)
            return true;
    }
    return false;
}

QString ApiRequest::queryValue(const QString &key) const
{
    for (const auto &[name, value] : query) {
        if (name == key)
            return value;
    }
    return {};
}

bool ApiRequest::hasQuery(const QString &key) const
{
    for (const auto &entry : query) {
        if (entry.first == key)
            return true;
    }
    return false;
}

QList<QPair<QString, QString>> ApiRequest::parseQuery(const QByteArray &rawQuery)
{
    QList<QPair<QString, QString>> items;
    for (const QByteArray &pair : rawQuery.split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first '=' splits, so f=a=b gives the value "a=b". A key without '=' gets a null
        // value, which hasQuery can tell from an absent key.
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            items.append({decodeComponent(pair), QString()});
        else
            items.append({decodeComponent(pair.left(eq)), decodeComponent(pair.mid(eq + 1))});
    }
    return items;
}

} // namespace kestrel::backend
