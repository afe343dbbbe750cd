#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>

#include <exception>

namespace kestrel::backend {

struct ApiResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static ApiResponse json(int status, const QJsonValue &value);
    // A body that is already JSON text (rows rendered by PostgreSQL).
    static ApiResponse rawJson(int status, QByteArray jsonText);
    static ApiResponse empty(int status);

    ApiResponse &withHeader(QByteArray name, QByteArray value);
    QByteArray header(const QByteArray &lowerName) const;

    // The whole HTTP/1.1 message; a HEAD answer keeps its headers and drops the body.
    QByteArray serialize(bool headRequest) const;
};

// Thrown by a service to answer at once with a finished response (a 4xx for bad input, say).
class HttpError : public std::exception {
public:
    explicit HttpError(ApiResponse response)
        : m_response(std::move(response))
    {
    }
    const ApiResponse &response() const { return m_response; }
    const char *what() const noexcept override { return "http error"; }

private:
    ApiResponse m_response;
};

} // namespace kestrel::backend
