/*
 * Converts the collected state of a data API call into the method, path, query, headers and body
 * handed to the gateway. The builders fill the fields beforehand, and toHttpCall() only reads
 * them, so the same request can be converted more than once.
 */
#include "platform/supabase/postgrest_request.h"

namespace kestrel::supabase {

PostgrestRequest PostgrestRequest::forPath(QString path, std::chrono::milliseconds timeout)
{
    PostgrestRequest request;
    request.path = std::move(path);
    request.timeout = timeout;
    return request;
}

bool PostgrestRequest::wantsCount() const
{
    for (const QByteArray &token : prefer) {
        if (token == "count=exact" || token == "count=planned" || token == "count=estimated")
            return true;
    }
    return false;
}

QByteArray PostgrestRequest::preferHeader() const
{
    return prefer.join(", ");
}

HttpCall PostgrestRequest::toHttpCall() const
{
    HttpCall call;
    call.method = method;
    call.path = path;
    call.encodedQuery = params.encoded();
    call.timeout = timeout;
    // PostgREST takes the schema from Accept-Profile on GET and HEAD and from Content-Profile on
    // other methods, so the header name has to follow the method.
    call.headers.append(qMakePair(isRead() ? QByteArray("Accept-Profile") : QByteArray("Content-Profile"), schema.toUtf8()));
    if (!isRead())
        call.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    // All tokens share one header, separated by commas, in the order they were added.
    if (!prefer.isEmpty())
        call.headers.append(qMakePair(QByteArray("Prefer"), preferHeader()));
    if (!accept.isEmpty())
        call.headers.append(qMakePair(QByteArray("Accept"), accept));
    // The flag decides, not the length, so an empty body can still be marked for sending.
    if (hasBody) {
        call.body = body;
        call.sendBody = true;
    }
    return call;
}

} // namespace kestrel::supabase
