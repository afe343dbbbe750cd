/*
 * Starts table operations by copying a stored base request, filling in method, Prefer tokens,
 * parameters and body, and wrapping the result in a filter builder. Each operation works on its
 * own copy, so one query builder can start several without them affecting each other. Nothing is
 * sent until the returned builder is executed.
 */
#include "platform/supabase/postgrest_query_builder.h"

#include "platform/supabase/query_encoding.h"

#include <QJsonArray>
#include <QStringList>

namespace kestrel::supabase {

namespace {

// `columns="a","b"` for an array body: every key of every object, first appearance first.
void listArrayColumns(PostgrestRequest &request, const QJsonValue &values)
{
    // A single object returns here without a columns parameter.
    if (!values.isArray())
        return;
    QStringList columns;
    for (const QJsonValue &row : values.toArray()) {
        // A row that is not an object converts to an empty one and adds no names. QJsonObject
        // iterates its keys in sorted order, so [{"b":1,"a":2},{"c":3}] lists "a","b","c".
        const QJsonObject object = row.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString quoted = QLatin1Char('"') + it.key() + QLatin1Char('"');
            if (!columns.contains(quoted))
                columns.append(quoted);
        }
    }
    // An empty array, or one of empty objects, leaves the parameter out.
    if (!columns.isEmpty())
        request.params.set(QStringLiteral("columns"), columns.join(QLatin1Char(',')));
}

void setBody(PostgrestRequest &request, const QJsonValue &values)
{
    // Both fields must be set together: toHttpCall() looks at hasBody, not at the body's length.
    request.body = encoding::jsonText(values);
    request.hasBody = true;
}

} // namespace

QByteArray countPreference(CountMethod count)
{
    // None gives an empty token, so callers test for it before appending; otherwise the joined
    // Prefer header would hold an empty entry.
    switch (count) {
    case CountMethod::None:
        return {};
    case CountMethod::Exact:
        return "count=exact";
    case CountMethod::Planned:
        return "count=planned";
    case CountMethod::Estimated:
        return "count=estimated";
    }
    return {};
}

// The gateway is kept as a pointer and not owned. It must outlive this object and the filter
// builders made from it.
PostgrestQueryBuilder::PostgrestQueryBuilder(HttpGateway &gateway, PostgrestRequest base)
    : m_gateway(&gateway)
    , m_base(std::move(base))
{
}

PostgrestRequest PostgrestQueryBuilder::prepared(QByteArray method, CountMethod count) const
{
    // Copied, not moved, so path, schema, timeout and Prefer tokens of the base are there again
    // for the next operation.
    PostgrestRequest request = m_base;
    request.method = std::move(method);
    if (count != CountMethod::None)
        request.prefer.append(countPreference(count));
    return request;
}

PostgrestFilterBuilder PostgrestQueryBuilder::builder(PostgrestRequest request) const
{
    return PostgrestFilterBuilder(*m_gateway, std::move(request));
}

PostgrestFilterBuilder PostgrestQueryBuilder::select(const QString &columns, CountMethod count, bool head) const
{
    PostgrestRequest request = prepared(head ? "HEAD" : "GET", count);
    request.params.set(QStringLiteral("select"), encoding::cleanColumns(columns));
    return builder(std::move(request));
}

PostgrestFilterBuilder PostgrestQueryBuilder::insert(const QJsonValue &values, CountMethod count, bool defaultToNull) const
{
    PostgrestRequest request = prepared("POST", count);
    if (!defaultToNull)
        request.prefer.append("missing=default");
    listArrayColumns(request, values);
    setBody(request, values);
    return builder(std::move(request));
}

PostgrestFilterBuilder PostgrestQueryBuilder::upsert(const QJsonValue &values, const QString &onConflict,
                                                     bool ignoreDuplicates, CountMethod count, bool defaultToNull) const
{
    // None is passed so that prepared() adds no count yet. The resolution token then comes first:
    // "resolution=merge-duplicates, count=exact, missing=default".
    PostgrestRequest request = prepared("POST", CountMethod::None);
    request.prefer.append(ignoreDuplicates ? "resolution=ignore-duplicates" : "resolution=merge-duplicates");
    if (!onConflict.isEmpty())
        request.params.set(QStringLiteral("on_conflict"), onConflict);
    if (count != CountMethod::None)
        request.prefer.append(countPreference(count));
    if (!defaultToNull)
        request.prefer.append("missing=default");
    listArrayColumns(request, values);
    setBody(request, values);
    return builder(std::move(request));
}

PostgrestFilterBuilder PostgrestQueryBuilder::update(const QJsonObject &values, CountMethod count) const
{
    // The request carries no row condition of its own; only filters chained on the returned
    // builder limit which rows are changed. The same holds for delete_().
    PostgrestRequest request = prepared("PATCH", count);
    setBody(request, values);
    return builder(std::move(request));
}

PostgrestFilterBuilder PostgrestQueryBuilder::delete_(CountMethod count) const
{
    return builder(prepared("DELETE", count));
}

} // namespace kestrel::supabase
