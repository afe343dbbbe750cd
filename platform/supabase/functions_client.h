#pragma once

#include "platform/supabase/client_options.h"
#include "platform/supabase/http_gateway.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>

#include <chrono>
#include <optional>

namespace kestrel::supabase {

class FunctionException;

// The body of a server function call, encoded as the official client encodes it: JSON values as
// application/json, texts as text/plain, bytes as application/octet-stream, nothing as no body.
class FunctionBody {
public:
    FunctionBody() = default;
    FunctionBody(const QJsonObject &json) : m_kind(Kind::Json), m_json(json) {}
    FunctionBody(const QJsonArray &json) : m_kind(Kind::Json), m_json(json) {}
    static FunctionBody json(const QJsonValue &value);
    static FunctionBody text(const QString &text);
    static FunctionBody bytes(QByteArray bytes);

    bool isEmpty() const { return m_kind == Kind::None; }
    QByteArray contentType() const;
    QByteArray encoded() const;

private:
    enum class Kind { None, Json, Text, Bytes };
    Kind m_kind = Kind::None;
    QJsonValue m_json;
    QByteArray m_raw;
};

struct FunctionInvokeOptions {
    FunctionBody body;
    // Sent after the defaults; a Content-Type here wins over the body's own.
    HeaderList headers;
    QByteArray method = "POST";
    std::optional<std::chrono::milliseconds> timeout;
};

// A 2xx answer of a server function. `data` is the parsed JSON for application/json answers and
// the text for text answers; binary answers (octet-stream, pdf) leave it null and are in `body`.
struct FunctionResponse {
    int status = 0;
    HeaderList headers;
    QJsonValue data;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
};

// `functions.invoke`: POST /functions/v1/<name>. A relay failure or a non-2xx answer throws
// FunctionException with the status, the sb-error-code header as code and the answer's body as
// details, so a caller can read the function's own `error` field (see errorBody).
class FunctionsClient : public QObject {
    Q_OBJECT
public:
    FunctionsClient(HttpGateway &gateway, const ClientOptions &options, QObject *parent = nullptr);

    QCoro::Task<FunctionResponse> invoke(const QString &name, FunctionInvokeOptions options = {});

    // The JSON object a failed function answered with, or an empty object.
    static QJsonObject errorBody(const FunctionException &error);

private:
    HttpGateway &m_gateway;
    const ClientOptions &m_options;
};

} // namespace kestrel::supabase
