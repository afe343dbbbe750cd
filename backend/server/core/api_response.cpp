/*
 * Builds responses and turns them into HTTP/1.1 bytes. The factories set status, body and content
 * type, withHeader adds to the list and can be chained, and serialize writes it all out, working
 * out the length when no header gives it.
 */
#include "backend/server/core/api_response.h"

#include <QJsonDocument>

namespace kestrel::backend {

namespace {

const char *reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // An unlisted status still gets a well-formed status line, with a neutral phrase.
    default: return "Status";
    }
}

} // namespace

ApiResponse ApiResponse::json(int status, const QJsonValue &value)
{
    QByteArray text;
    // QJsonDocument holds only an object or an array at its top. Another value is wrapped in an
    // array and its brackets are cut off again: true becomes [true], then true.
    if (value.isObject())
        text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return rawJson(status, std::move(text));
}

ApiResponse ApiResponse::rawJson(int status, QByteArray jsonText)
{
    ApiResponse response;
    response.status = status;
    response.body = std::move(jsonText);
    response.headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/json; charset=utf-8")));
    return response;
}

ApiResponse ApiResponse::empty(int status)
{
    ApiResponse response;
    response.status = status;
    return response;
}

ApiResponse &ApiResponse::withHeader(QByteArray name, QByteArray value)
{
    // Appends without replacing, so adding content-type to a JSON response would send that header
    // twice.
    headers.append(qMakePair(std::move(name), std::move(value)));
    return *this;
}

QByteArray ApiResponse::header(const QByteArray &lowerName) const
{
    for (const auto &[name, value] : headers) {
        // Stored names keep the case they were added with, so they are lowered here; the argument
        // must already be lower case.
        if (name.toLower() == lowerName)
            return value;
    }
    return {};
}

QByteArray ApiResponse::serialize(bool headRequest) const
{
    QByteArray out;
    // The extra 256 bytes are only a guess at the head's size; the buffer grows if it needs more.
    out.reserve(body.size() + 256);
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    bool hasLength = false;
    for (const auto &[name, value] : headers) {
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            hasLength = true;
        out += name + ": " + value + "\r\n";
    }
    // HTTP gives 204 and 304 no body, so body bytes set on such a response are not written.
    const bool bodyless = status == 204 || status == 304;
    if (!hasLength && !bodyless)
        out += "content-length: " + QByteArray::number(body.size()) + "\r\n";
    out += "\r\n";
    // A HEAD answer has already stated the length of the body it leaves out here.
    if (!headRequest && !bodyless)
        out += body;
    return out;
}

} // namespace kestrel::backend
