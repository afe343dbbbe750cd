/*
 * Turns an HTTP answer into a response value or a PostgrestException. Failures are settled first,
 * since two kinds of 404 count as success and the rest throw; then the body is read as text or
 * JSON, the total is taken from the header, and a result limited to one row is unwrapped. The JSON
 * may be parsed by the caller beforehand, which lets that work run on another thread.
 */
#include "platform/supabase/postgrest_response.h"

#include "platform/supabase/postgrest_request.h"
#include "platform/supabase/supabase_exceptions.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace kestrel::supabase {

namespace {

QString fieldText(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    if (value.isNull() || value.isUndefined())
        return {};
    // A value that is not text is converted, so a numeric code 404 becomes "404".
    return value.toVariant().toString();
}

[[noreturn]] void throwError(int status, const QByteArray &body)
{
    const std::optional<QJsonValue> parsed = parseJsonValue(body);
    // A body that is not a JSON object, such as a gateway's HTML page, becomes the message as it
    // stands, without code, details or hint.
    if (!parsed || !parsed->isObject())
        throw PostgrestException(QString::fromUtf8(body), status);
    const QJsonObject error = parsed->toObject();
    throw PostgrestException(fieldText(error, QLatin1String("message")), status,
                             fieldText(error, QLatin1String("code")), fieldText(error, QLatin1String("details")),
                             fieldText(error, QLatin1String("hint")));
}

std::optional<qint64> totalFromContentRange(const QByteArray &contentRange)
{
    const qsizetype slash = contentRange.indexOf('/');
    if (slash < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 total = contentRange.mid(slash + 1).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(total) : std::nullopt;
}

} // namespace

std::optional<QJsonValue> parseJsonValue(const QByteArray &text)
{
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    if (trimmed.front() == '{' || trimmed.front() == '[') {
        const QJsonDocument document = QJsonDocument::fromJson(trimmed, &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }
    // A scalar is wrapped to make it a document: 42 is parsed as [42] and its first element
    // returned. The size check rejects text such as 1,2, which would otherwise pass as a
    // two-element array.
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + trimmed + ']', &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        return std::nullopt;
    return wrapped.array().first();
}

bool PostgrestResponse::carriesJson(const HttpAnswer &answer, const PostgrestRequest &request)
{
    // These conditions must match the ones under which fromAnswer() expects a parsed value. If
    // this said no where that code wants JSON, a good answer would be thrown as an exception.
    return answer.ok() && request.method != "HEAD" && !answer.body.isEmpty() && request.accept != "text/csv";
}

PostgrestResponse PostgrestResponse::fromAnswer(const HttpAnswer &answer, const PostgrestRequest &request)
{
    return fromAnswer(answer, request, carriesJson(answer, request) ? parseJsonValue(answer.body) : std::nullopt);
}

PostgrestResponse PostgrestResponse::fromAnswer(const HttpAnswer &answer, const PostgrestRequest &request,
                                                std::optional<QJsonValue> parsed)
{
    PostgrestResponse response;
    response.status = answer.status;
    // Null is what remains for a HEAD call or an empty body.
    response.data = QJsonValue::Null;

    if (!answer.ok()) {
        // The failure body is parsed here because `parsed` is prepared only for successful
        // answers.
        const std::optional<QJsonValue> failure = parseJsonValue(answer.body);
        // The official client reads a 404 carrying an array, or nothing at all, as an empty success.
        if (answer.status == 404 && failure && failure->isArray()) {
            response.status = 200;
            response.data = QJsonArray();
            return response;
        }
        if (answer.status == 404 && answer.body.isEmpty()) {
            response.status = 204;
            return response;
        }
        throwError(answer.status, answer.body);
    }

    if (request.method != "HEAD" && !answer.body.isEmpty()) {
        if (request.accept == "text/csv") {
            response.data = QString::fromUtf8(answer.body);
        } else {
            // The exception carries the answer's own status, so it can hold a success code such as
            // 200 when the body is not JSON.
            if (!parsed)
                throw PostgrestException(QString::fromUtf8(answer.body), answer.status);
            response.data = std::move(*parsed);
        }
    }
    if (request.wantsCount())
        response.count = totalFromContentRange(answer.header("Content-Range"));

    // Only an array is unwrapped: [] becomes null and [r] becomes r, while an object or scalar
    // stays as it is.
    if (request.maybeSingle && response.data.isArray()) {
        const QJsonArray rows = response.data.toArray();
        if (rows.size() > 1) {
            // The server has already answered with success at this point, so throwing does not
            // undo a write that was part of the call.
            throw PostgrestException(QStringLiteral("JSON object requested, multiple (or no) rows returned"), 406,
                                     QStringLiteral("PGRST116"),
                                     QStringLiteral("Results contain %1 rows, application/vnd.pgrst.object+json "
                                                    "requires 1 row")
                                         .arg(rows.size()));
        }
        response.data = rows.isEmpty() ? QJsonValue(QJsonValue::Null) : rows.first();
    }
    return response;
}

} // namespace kestrel::supabase
