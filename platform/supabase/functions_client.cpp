/*
 * Packs a typed body into an HTTP call, sends it through the gateway and sorts the answer into a
 * response or an exception. invoke takes both the media type and the bytes from FunctionBody, so
 * its two switches over the kind must stay in step. Failures are thrown before any body is
 * decoded; their text travels in the exception's details, where errorBody can read it as JSON.
 */
#include "platform/supabase/functions_client.h"

#include "platform/supabase/postgrest_response.h"
#include "platform/supabase/query_encoding.h"
#include "platform/supabase/supabase_exceptions.h"

#include <QJsonArray>

#include <algorithm>

namespace kestrel::supabase {

namespace {

// "Application/JSON; charset=utf-8" becomes "application/json", so invoke can compare types
// exactly.
QByteArray mediaType(const QByteArray &contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    return (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
}

bool hasHeader(const HeaderList &headers, const QByteArray &name)
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

} // namespace

FunctionBody FunctionBody::json(const QJsonValue &value)
{
    FunctionBody body;
    // Null and undefined stay Kind::None and send no body. An empty string does become Text, so it
    // counts as a body.
    if (!value.isNull() && !value.isUndefined()) {
        body.m_kind = value.isString() ? Kind::Text : Kind::Json;
        body.m_json = value;
    }
    return body;
}

FunctionBody FunctionBody::text(const QString &text)
{
    return json(QJsonValue(text));
}

FunctionBody FunctionBody::bytes(QByteArray bytes)
{
    FunctionBody body;
    body.m_kind = Kind::Bytes;
    body.m_raw = std::move(bytes);
    return body;
}

QByteArray FunctionBody::contentType() const
{
    switch (m_kind) {
    case Kind::None:
        return {};
    case Kind::Json:
        return "application/json";
    case Kind::Text:
        return "text/plain";
    case Kind::Bytes:
        return "application/octet-stream";
    }
    return {};
}

QByteArray FunctionBody::encoded() const
{
    switch (m_kind) {
    case Kind::None:
        return {};
    case Kind::Json:
        return encoding::jsonText(m_json);
    case Kind::Text:
        return m_json.toString().toUtf8();
    case Kind::Bytes:
        return m_raw;
    }
    return {};
}

// The first match wins when a name is repeated. An absent header and an empty one look the same to
// the caller.
QByteArray FunctionResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// The gateway and the options are held by reference, so both must outlive this client.
FunctionsClient::FunctionsClient(HttpGateway &gateway, const ClientOptions &options, QObject *parent)
    : QObject(parent)
    , m_gateway(gateway)
    , m_options(options)
{
}

QCoro::Task<FunctionResponse> FunctionsClient::invoke(const QString &name, FunctionInvokeOptions options)
{
    HttpCall call;
    call.method = options.method;
    // The name is a reference and is read only before the first suspension, so the caller's string
    // need not outlive the call.
    call.path = QStringLiteral("/functions/v1/") + name;
    call.timeout = options.timeout.value_or(m_options.requestTimeout);
    if (!options.body.isEmpty()) {
        if (!hasHeader(options.headers, "Content-Type"))
            call.headers.append(qMakePair(QByteArray("Content-Type"), options.body.contentType()));
        call.body = options.body.encoded();
        // Encoded text or bytes can be empty; this flag makes the gateway send them as a body all
        // the same.
        call.sendBody = true;
    }
    call.headers.append(options.headers);

    const HttpAnswer answer = co_await m_gateway.send(std::move(call));
    // Tested ahead of the status, so a relay failure throws even if it arrives with a 2xx status.
    if (answer.header("x-relay-error") == "true") {
        throw FunctionException(QStringLiteral("Relay Error invoking the Edge Function"), answer.status,
                                QString::fromUtf8(answer.header("sb-error-code")), QString::fromUtf8(answer.body));
    }
    if (!answer.ok()) {
        throw FunctionException(QStringLiteral("Edge Function returned a non-2xx status code"), answer.status,
                                QString::fromUtf8(answer.header("sb-error-code")), QString::fromUtf8(answer.body));
    }

    FunctionResponse response;
    response.status = answer.status;
    response.headers = answer.headers;
    response.body = answer.body;
    const QByteArray type = mediaType(answer.header("Content-Type"));
    if (type == "application/json") {
        const std::optional<QJsonValue> parsed = parseJsonValue(answer.body);
        // A blank body that does not parse leaves data null; any other text that does not parse
        // throws in spite of the 2xx status.
        if (!parsed && !answer.body.trimmed().isEmpty())
            throw FunctionException(QStringLiteral("The function's answer is not valid JSON."), answer.status, {},
                                    QString::fromUtf8(answer.body));
        response.data = parsed.value_or(QJsonValue(QJsonValue::Null));
    } else if (type == "application/octet-stream" || type == "application/pdf") {
        response.data = QJsonValue::Null;
    } else {
        // Answers with an unknown Content-Type or none also end here as text; the exact bytes
        // remain in body.
        response.data = QString::fromUtf8(answer.body);
    }
    co_return response;
}

QJsonObject FunctionsClient::errorBody(const FunctionException &error)
{
    const std::optional<QJsonValue> parsed = parseJsonValue(error.details().toUtf8());
    // toObject gives an empty object for arrays and scalars, so a caller can look up a field
    // without checking the kind.
    return parsed ? parsed->toObject() : QJsonObject();
}

} // namespace kestrel::supabase
