#pragma once

#include <QByteArray>
#include <QString>

namespace kestrel::backend {

// The body of `POST /object/list/{bucket}`, checked: paging numbers, a sort column from the
// allowed set and a direction, so that only known words ever reach the ORDER BY.
struct ListRequest {
    static constexpr qint64 kMaxLimit = 1000;

    QString prefix;           // "" or a folder ending in '/'
    QString search;           // prefix of the entry names within the folder
    qint64 limit = 100;
    qint64 offset = 0;
    QByteArray sortColumn = "name";
    bool descending = false;

    // Throws the storage error for a body that is not a valid list request.
    static ListRequest fromJson(const QByteArray &body);
};

} // namespace kestrel::backend
