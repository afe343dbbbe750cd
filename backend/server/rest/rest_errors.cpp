/*
 * Builds the JSON error answers of the REST API and maps PostgreSQL error codes to HTTP statuses.
 * The four-field body comes from errorResponse, which raise wraps in an HttpError for code that
 * must stop at once and which the PostgreSQL and token failures reuse. API key failures have a
 * shorter body of their own.
 */
#include "backend/server/rest/rest_errors.h"

#include <QJsonObject>

namespace kestrel::backend::rest {

namespace {

// Keeps the key in the body with a JSON null, so clients find the same four fields in each such
// error.
QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

bool startsWithAny(const QString &sqlstate, std::initializer_list<const char *> prefixes)
{
    for (const char *prefix : prefixes) {
        if (sqlstate.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

} // namespace

ApiResponse errorResponse(int status, const QString &code, const QString &message, const QString &details,
                          const QString &hint)
{
    ApiResponse response = ApiResponse::json(status, QJsonObject{{QStringLiteral("code"), code},
                                                                 {QStringLiteral("message"), message},
                                                                 {QStringLiteral("details"), textOrNull(details)},
                                                                 {QStringLiteral("hint"), textOrNull(hint)}});
    response.withHeader("proxy-status", "PostgREST; error=" + code.toUtf8());
    return response;
}

void raise(int status, const QString &code, const QString &message, const QString &details, const QString &hint)
{
    throw HttpError(errorResponse(status, code, message, details, hint));
}

// The order matters: exact codes come before the two-character classes that would otherwise catch
// them. 53400 gives 500 although class 53 gives 503, 25006 gives 405 although class 25 gives 500,
// and P0001 gives 400 although class P0 gives 500.
int statusForSqlstate(const QString &s, const QString &role)
{
    if (s == QLatin1String("42501"))
        return role == QLatin1String("anon") ? 401 : 403;
    if (s == QLatin1String("23505") || s == QLatin1String("23503"))
        return 409;
    if (s == QLatin1String("42P01") || s == QLatin1String("42883") || s == QLatin1String("PGRST205") ||
        s == QLatin1String("PGRST202"))
        return 404;
    if (s == QLatin1String("25006"))
        return 405;
    if (s == QLatin1String("P0001"))
        return 400;
    if (s == QLatin1String("53400") || s == QLatin1String("42P17"))
        return 500;
    if (s == QLatin1String("PGRST003"))
        return 504;
    // Lets SQL code choose the status through its error code: PT402 answers 402. PT999 is out of
    // range and PTabc is no number, so both fall through to the final 400.
    if (s.startsWith(QLatin1String("PT")) && s.size() == 5) {
        bool ok = false;
        const int status = s.mid(2).toInt(&ok);
        if (ok && status >= 100 && status <= 599)
            return status;
    }
    // Connection and resource errors, such as 08006, count as temporary unavailability.
    if (startsWithAny(s, {"08", "53"}))
        return 503;
    if (startsWithAny(s, {"28", "0L", "0P"}))
        return 403;
    if (startsWithAny(s, {"25", "2D", "38", "39", "3B", "40", "54", "55", "57", "58", "F0", "HV", "P0", "XX"}))
        return 500;
    // Catches the remaining codes, for example 22P02 for a malformed value or 42703 for an unknown
    // column.
    return 400;
}

ApiResponse pgErrorResponse(const PgError &error, const QString &role)
{
    const int status = statusForSqlstate(error.sqlstate(), role);
    if (error.isConnectionFailure()) {
        // The connection text may carry host details; the client needs only the fact.
        return errorResponse(status, QStringLiteral("PGRST001"), QStringLiteral("Database client error. Retrying the connection."),
                             error.message());
    }
    return errorResponse(status, error.sqlstate(), error.message(), error.detail(), error.hint());
}

ApiResponse callerFailureResponse(const CallerResolution &resolution)
{
    switch (resolution.failure) {
    case CallerFailure::None:
        // Leads to the general 401 at the end, so the function has an answer even for a resolution
        // without a failure.
        break;
    case CallerFailure::MissingApiKey:
        // Built without errorResponse, so the key failures carry neither a code nor details.
        return ApiResponse::json(401, QJsonObject{{QStringLiteral("message"), QStringLiteral("No API key found in request")},
                                                  {QStringLiteral("hint"), QStringLiteral("No `apikey` request header or url param was found.")}});
    case CallerFailure::InvalidApiKey:
        return ApiResponse::json(401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid API key")},
                                                  {QStringLiteral("hint"), QStringLiteral("Double check your Supabase `anon` or `service_role` API key.")}});
    case CallerFailure::InvalidToken: {
        const QString reason = jwt::describe(resolution.tokenFailure);
        // A token outside its time window gets PGRST303; the other token failures get PGRST301.
        const bool claimsInvalid = resolution.tokenFailure == jwt::Failure::Expired ||
                                   resolution.tokenFailure == jwt::Failure::NotYetValid;
        ApiResponse response = errorResponse(401, claimsInvalid ? QStringLiteral("PGRST303") : QStringLiteral("PGRST301"), reason);
        QString quoted = reason;
        // The reason is placed inside a double-quoted header parameter, where a double quote of
        // its own would end the value early.
        quoted.replace(QLatin1Char('"'), QLatin1Char('\''));
        response.withHeader("www-authenticate",
                            QStringLiteral("Bearer error=\"invalid_token\", error_description=\"%1\"").arg(quoted).toUtf8());
        return response;
    }
    }
    return errorResponse(401, QStringLiteral("PGRST301"), QStringLiteral("JWT could not be verified"));
}

} // namespace kestrel::backend::rest
