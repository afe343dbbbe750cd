#pragma once

#include "platform/supabase/http_gateway.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace kestrel::supabase {

struct PostgrestRequest;

// A successful data API answer: the JSON the server sent (array, object, scalar or null; text
// for csv), and the total when a count was asked for.
struct PostgrestResponse {
    int status = 0;
    QJsonValue data;
    std::optional<qint64> count;

    QJsonArray rows() const { return data.toArray(); }
    QJsonObject object() const { return data.toObject(); }

    // Reads an answer as the official client does. A failure answer is thrown as a
    // PostgrestException with the backend's message, code, details and hint.
    static PostgrestResponse fromAnswer(const HttpAnswer &answer, const PostgrestRequest &request);
    // The same with the JSON body already parsed (`parsed` empty: it was not JSON).
    static PostgrestResponse fromAnswer(const HttpAnswer &answer, const PostgrestRequest &request,
                                        std::optional<QJsonValue> parsed);
    // Whether the answer's body is read as JSON at all.
    static bool carriesJson(const HttpAnswer &answer, const PostgrestRequest &request);
};

// Any JSON text, scalars included (QJsonDocument takes only objects and arrays). Empty optional
// when the text is not JSON.
std::optional<QJsonValue> parseJsonValue(const QByteArray &text);

} // namespace kestrel::supabase
