/*
 * Builds the request for a stored procedure and returns it, unsent, in a filter builder. One
 * overload chooses between a JSON body and query parameters from the options and the argument
 * types; the other always posts JSON that is already written.
 */
#include "platform/supabase/postgrest_rpc.h"

#include <algorithm>

namespace kestrel::supabase {

namespace {

// Looks into nested arrays too: [1,[{"a":1}]] counts as object-like, while [1,2] and [] do not.
bool isObjectLike(const QJsonValue &value)
{
    if (value.isObject())
        return true;
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    return std::any_of(array.begin(), array.end(), [](const QJsonValue &element) { return isObjectLike(element); });
}

} // namespace

PostgrestFilterBuilder makeRpcBuilder(HttpGateway &gateway, PostgrestRequest base, const QString &function,
                                      const RpcParams &params, const RpcOptions &options)
{
    PostgrestRequest request = std::move(base);
    // Extends the base path, so "/rest/v1" and "total" give "/rest/v1/rpc/total". The function
    // name is inserted as given.
    request.path += QStringLiteral("/rpc/") + function;
    const QByteArray count = countPreference(options.count);

    // Objects cannot travel in a query, so a head call with one is posted and asks for no body.
    const bool objectArgument = options.head && std::any_of(params.begin(), params.end(), [](const auto &param) {
                                    return isObjectLike(param.second);
                                });
    // Without flags the call is a POST. `head` gives HEAD unless an argument holds an object, and
    // wins over `get` when both are set. `get` alone stays a GET even with an object argument,
    // which is then written by valueText().
    if (objectArgument || (!options.head && !options.get)) {
        request.method = "POST";
        request.body = encoding::orderedObjectJson(params);
        request.hasBody = true;
        if (objectArgument)
            request.prefer.append(count.isEmpty() ? QByteArray("return=minimal") : count + ",return=minimal");
        else if (!count.isEmpty())
            request.prefer.append(count);
    } else {
        request.method = options.head ? "HEAD" : "GET";
        for (const auto &[name, value] : params) {
            // Leaving an undefined argument out lets the procedure's own default apply; a JSON
            // null is still sent.
            if (value.isUndefined())
                continue;
            // A PostgreSQL array parameter is read from its literal form, so [1,2] travels as
            // {1,2} and not as JSON.
            request.params.append(name, value.isArray() ? encoding::arrayLiteral(value.toArray())
                                                        : encoding::valueText(value));
        }
        if (!count.isEmpty())
            request.prefer.append(count);
    }
    return PostgrestFilterBuilder(gateway, std::move(request));
}

PostgrestFilterBuilder makeRpcBuilder(HttpGateway &gateway, PostgrestRequest base, const QString &function,
                                      QByteArray argumentsJson)
{
    PostgrestRequest request = std::move(base);
    request.path += QStringLiteral("/rpc/") + function;
    request.method = "POST";
    // Moved to avoid copying a large text. It is not checked here, and this overload takes no
    // options, so no count is requested.
    request.body = std::move(argumentsJson);
    request.hasBody = true;
    return PostgrestFilterBuilder(gateway, std::move(request));
}

} // namespace kestrel::supabase
