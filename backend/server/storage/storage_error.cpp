/*
 * Builds the error answers of the storage endpoints as HttpError values that callers throw. The
 * named constructors go through make(), which fixes the four-field JSON body, while the API key
 * failures use a shape of their own. rethrowAsStorage() is the bridge from the database: it sorts
 * a PgError by SQLSTATE and throws the matching storage error.
 */
#include "backend/server/storage/storage_error.h"

#include "backend/server/db/pg_error.h"

#include <QJsonObject>

namespace kestrel::backend {

namespace {

// The JWT library's own wording, which hosted storage passes through.
QString jwtMessage(jwt::Failure failure)
{
    // Malformed and None leave the switch and share the general wording below.
    switch (failure) {
    case jwt::Failure::Expired: return QStringLiteral("jwt expired");
    case jwt::Failure::NotYetValid: return QStringLiteral("jwt not active");
    case jwt::Failure::BadSignature: return QStringLiteral("invalid signature");
    case jwt::Failure::BadAlgorithm: return QStringLiteral("invalid algorithm");
    case jwt::Failure::Malformed:
    case jwt::Failure::None: break;
    }
    return QStringLiteral("jwt malformed");
}

} // namespace

HttpError StorageError::make(int httpStatus, const QString &statusCode, const QString &code, const QString &error,
                             const QString &message)
{
    // statusCode is sent as a string and may differ from the HTTP status: a missing object is HTTP
    // 400 with "404" in the body.
    return HttpError(ApiResponse::json(httpStatus, QJsonObject{{QStringLiteral("statusCode"), statusCode},
                                                               {QStringLiteral("code"), code},
                                                               {QStringLiteral("error"), error},
                                                               {QStringLiteral("message"), message}}));
}

HttpError StorageError::objectNotFound()
{
    return make(400, QStringLiteral("404"), QStringLiteral("NoSuchKey"), QStringLiteral("not_found"),
                QStringLiteral("Object not found"));
}

HttpError StorageError::bucketNotFound()
{
    return make(400, QStringLiteral("404"), QStringLiteral("NoSuchBucket"), QStringLiteral("Bucket not found"),
                QStringLiteral("Bucket not found"));
}

HttpError StorageError::duplicate()
{
    return make(400, QStringLiteral("409"), QStringLiteral("Duplicate"), QStringLiteral("Duplicate"),
                QStringLiteral("The resource already exists"));
}

HttpError StorageError::accessDenied(const QString &message)
{
    return make(400, QStringLiteral("403"), QStringLiteral("AccessDenied"), QStringLiteral("Unauthorized"), message);
}

HttpError StorageError::invalidJwt(const QString &message)
{
    return make(400, QStringLiteral("400"), QStringLiteral("InvalidJWT"), QStringLiteral("invalid_jwt"), message);
}

HttpError StorageError::invalidJwt(jwt::Failure failure)
{
    return invalidJwt(jwtMessage(failure));
}

HttpError StorageError::invalidInput(const QString &message)
{
    return make(400, QStringLiteral("400"), QStringLiteral("InvalidRequest"), QStringLiteral("Invalid Input"), message);
}

HttpError StorageError::invalidKey(const QString &key)
{
    return make(400, QStringLiteral("400"), QStringLiteral("InvalidKey"), QStringLiteral("Invalid Input"),
                QStringLiteral("Invalid key: %1").arg(key));
}

HttpError StorageError::payloadTooLarge()
{
    // Here the HTTP status itself is 413, matching the status in the body.
    return make(413, QStringLiteral("413"), QStringLiteral("EntityTooLarge"), QStringLiteral("Payload too large"),
                QStringLiteral("The object exceeded the maximum allowed size"));
}

HttpError StorageError::internal(const QString &message)
{
    return make(500, QStringLiteral("500"), QStringLiteral("InternalError"), QStringLiteral("internal"), message);
}

HttpError StorageError::fromCallerFailure(const CallerResolution &resolution)
{
    // The two API key failures answer 401 with only message and hint, without the fields make()
    // writes. A bad token takes the ordinary storage form. Call this only for a resolution that
    // failed, since None would also come out as an invalid token.
    switch (resolution.failure) {
    case CallerFailure::MissingApiKey:
        return HttpError(ApiResponse::json(
            401, QJsonObject{{QStringLiteral("message"), QStringLiteral("No API key found in request")},
                             {QStringLiteral("hint"), QStringLiteral("No `apikey` request header or url param was found.")}}));
    case CallerFailure::InvalidApiKey:
        return HttpError(ApiResponse::json(
            401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid API key")},
                             {QStringLiteral("hint"),
                              QStringLiteral("Double check your Supabase `anon` or `service_role` API key.")}}));
    case CallerFailure::InvalidToken:
    case CallerFailure::None: break;
    }
    return invalidJwt(resolution.tokenFailure);
}

// Tests run from exact codes to whole classes, because 23505 and 23503 also begin with "23" and
// would otherwise end as invalid input.
void StorageError::rethrowAsStorage(const PgError &error)
{
    const QString &state = error.sqlstate();
    // 42501 is insufficient privilege, which PostgreSQL also reports for row-level security. Its
    // policy message goes on to name the table, so only the fixed beginning is passed to the
    // client.
    if (state == QLatin1String("42501"))
        throw accessDenied(error.message().startsWith(QLatin1String("new row violates row-level security policy"))
                               ? QStringLiteral("new row violates row-level security policy")
                               : error.message());
    // 23505 is a unique violation, which is how an upload to a taken name is noticed.
    if (state == QLatin1String("23505"))
        throw duplicate();
    // 23503 is a foreign key violation, read here as an object row pointing at a bucket that does
    // not exist.
    if (state == QLatin1String("23503"))
        throw bucketNotFound();
    // Class 22 covers data exceptions and class 23 the remaining integrity violations; both are
    // blamed on the input.
    if (state.startsWith(QLatin1String("22")) || state.startsWith(QLatin1String("23")))
        throw invalidInput(error.message());
    // Every other state leaves as the PgError it was, so callers of asStorage() can still see one.
    throw error;
}

} // namespace kestrel::backend
