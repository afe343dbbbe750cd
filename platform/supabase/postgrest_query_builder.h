#pragma once

#include "platform/supabase/http_gateway.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/postgrest_request.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace kestrel::supabase {

// How the server counts the rows a call matched; the total arrives in PostgrestResponse::count.
enum class CountMethod { None, Exact, Planned, Estimated };

// `client.from(table)`: the operation on one table or view. Each operation gives a filter builder;
// the query builder itself is left unchanged and can start further operations.
class PostgrestQueryBuilder {
public:
    PostgrestQueryBuilder(HttpGateway &gateway, PostgrestRequest base);

    // GET ?select=<columns>; `head` asks for the count alone (HEAD, no rows).
    PostgrestFilterBuilder select(const QString &columns = QStringLiteral("*"), CountMethod count = CountMethod::None,
                                  bool head = false) const;
    // One object, or an array of objects (then `columns=` lists every key, and a key missing from an
    // object is NULL, or the column default with defaultToNull false).
    PostgrestFilterBuilder insert(const QJsonValue &values, CountMethod count = CountMethod::None,
                                  bool defaultToNull = true) const;
    // Insert or, on a conflict over `onConflict` (the primary key when empty), merge the given
    // columns into the stored row or leave it (ignoreDuplicates).
    PostgrestFilterBuilder upsert(const QJsonValue &values, const QString &onConflict = {},
                                  bool ignoreDuplicates = false, CountMethod count = CountMethod::None,
                                  bool defaultToNull = true) const;
    PostgrestFilterBuilder update(const QJsonObject &values, CountMethod count = CountMethod::None) const;
    PostgrestFilterBuilder delete_(CountMethod count = CountMethod::None) const;

private:
    PostgrestRequest prepared(QByteArray method, CountMethod count) const;
    PostgrestFilterBuilder builder(PostgrestRequest request) const;

    HttpGateway *m_gateway;
    PostgrestRequest m_base;
};

// The Prefer token of a count method, empty for None.
QByteArray countPreference(CountMethod count);

} // namespace kestrel::supabase
