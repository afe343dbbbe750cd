#pragma once

#include "platform/supabase/http_gateway.h"
#include "platform/supabase/query_params.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>

namespace kestrel::supabase {

// Everything one data API call puts on the wire, built up by the query and filter builders.
struct PostgrestRequest {
    QByteArray method = "GET";
    QString path;                        // below the project URL, e.g. "/rest/v1/quotes"
    QString schema = QStringLiteral("public");
    QueryParams params;
    QList<QByteArray> prefer;            // Prefer tokens in the order they were added
    QByteArray accept;                   // empty: the server's default (JSON)
    QByteArray body;
    bool hasBody = false;
    bool maybeSingle = false;
    std::chrono::milliseconds timeout{30000};

    static PostgrestRequest forPath(QString path, std::chrono::milliseconds timeout);

    bool isRead() const { return method == "GET" || method == "HEAD"; }
    // True when a count was asked for, so the total in Content-Range is read.
    bool wantsCount() const;
    QByteArray preferHeader() const;
    HttpCall toHttpCall() const;
};

} // namespace kestrel::supabase
