#pragma once

#include "platform/supabase/http_gateway.h"
#include "platform/supabase/postgrest_request.h"
#include "platform/supabase/postgrest_response.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace kestrel::supabase {

// The shaping steps shared by every data API builder, written to the request as the official
// client writes them.
namespace transform {
void select(PostgrestRequest &request, const QString &columns);
void order(PostgrestRequest &request, const QString &column, bool ascending, std::optional<bool> nullsFirst,
           const QString &referencedTable);
void limit(PostgrestRequest &request, qint64 rows, const QString &referencedTable);
void range(PostgrestRequest &request, qint64 from, qint64 to, const QString &referencedTable);
void single(PostgrestRequest &request);
void maybeSingle(PostgrestRequest &request);
void csv(PostgrestRequest &request);
QCoro::Task<PostgrestResponse> execute(HttpGateway &gateway, PostgrestRequest request);
QCoro::Task<QByteArray> executeText(HttpGateway &gateway, PostgrestRequest request);
} // namespace transform

// Ordering, paging and result shape, returning the concrete builder so filters can follow.
// A builder is a value: copy it to branch a query.
template <class Self>
class PostgrestTransformBuilder {
public:
    PostgrestTransformBuilder(HttpGateway &gateway, PostgrestRequest request)
        : m_gateway(&gateway)
        , m_request(std::move(request))
    {
    }

    // After a write or on a procedure: return the affected rows shaped by `columns`.
    Self &select(const QString &columns = QStringLiteral("*"))
    {
        transform::select(m_request, columns);
        return self();
    }
    Self &order(const QString &column, bool ascending = true, std::optional<bool> nullsFirst = std::nullopt,
                const QString &referencedTable = {})
    {
        transform::order(m_request, column, ascending, nullsFirst, referencedTable);
        return self();
    }
    Self &limit(qint64 rows, const QString &referencedTable = {})
    {
        transform::limit(m_request, rows, referencedTable);
        return self();
    }
    // Rows `from` to `to`, both included, counted from 0.
    Self &range(qint64 from, qint64 to, const QString &referencedTable = {})
    {
        transform::range(m_request, from, to, referencedTable);
        return self();
    }
    // Exactly one row as an object; none or several fail with PGRST116 from the server.
    Self &single()
    {
        transform::single(m_request);
        return self();
    }
    // One row as an object, none as null; several fail with PGRST116.
    Self &maybeSingle()
    {
        transform::maybeSingle(m_request);
        return self();
    }
    Self &csv()
    {
        transform::csv(m_request);
        return self();
    }
    Self &timeout(std::chrono::milliseconds bound)
    {
        m_request.timeout = bound;
        return self();
    }

    const PostgrestRequest &request() const { return m_request; }
    HttpCall httpCall() const { return m_request.toHttpCall(); }

    // Sends the request. The builder may go away before the task finishes.
    QCoro::Task<PostgrestResponse> execute() const { return transform::execute(*m_gateway, m_request); }
    // The same, giving the successful answer's body untouched (a failure throws as execute does), for
    // callers that read the JSON themselves.
    QCoro::Task<QByteArray> executeText() const { return transform::executeText(*m_gateway, m_request); }

protected:
    PostgrestRequest &mutableRequest() { return m_request; }

private:
    Self &self() { return static_cast<Self &>(*this); }

    HttpGateway *m_gateway;
    PostgrestRequest m_request;
};

} // namespace kestrel::supabase
