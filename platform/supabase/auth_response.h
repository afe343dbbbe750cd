#pragma once

#include "platform/supabase/auth_session.h"
#include "platform/supabase/auth_user.h"

#include <QJsonObject>

#include <optional>

namespace kestrel::supabase {

// What sign-up and sign-in answer: a session, a user, both or neither (a sign-up that waits for
// the e-mail confirmation has a user and no session).
struct AuthResponse {
    std::optional<Session> session;
    std::optional<User> user;

    static AuthResponse fromJson(const QJsonObject &json, qint64 nowSeconds);
};

} // namespace kestrel::supabase
