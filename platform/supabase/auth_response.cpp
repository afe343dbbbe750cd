#include "platform/supabase/auth_response.h"

namespace kestrel::supabase {

AuthResponse AuthResponse::fromJson(const QJsonObject &json, qint64 nowSeconds)
{
    AuthResponse response;
    response.session = Session::fromJson(json, nowSeconds);
    // A token answer wraps the user; a sign-up waiting for confirmation is the bare user.
    const QJsonValue wrapped = json.value(QLatin1StringView("user"));
    response.user = User::fromJson(wrapped.isObject() ? wrapped.toObject() : json);
    return response;
}

} // namespace kestrel::supabase
