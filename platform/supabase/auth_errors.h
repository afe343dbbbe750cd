#pragma once

#include "platform/supabase/http_gateway.h"
#include "platform/supabase/supabase_exceptions.h"

namespace kestrel::supabase {

// No session where one is needed: nobody is signed in, or the server no longer knows the session.
class AuthSessionMissingException : public AuthException {
public:
    AuthSessionMissingException(QString message = QStringLiteral("Auth session missing!"), int status = 400,
                                QString code = {})
        : AuthException(std::move(message), status, std::move(code))
    {
    }
    QString typeName() const override { return QStringLiteral("AuthSessionMissingException"); }
};

// Throws the auth service's error answer as an AuthException: the code from `code` (the 2024-01-01
// shape, when the answer says it speaks that version) or `error_code` (the legacy shape), the
// message from `msg`, `message`, `error_description` or `error`.
[[noreturn]] void throwAuthError(const HttpAnswer &answer);

// Gateway and server trouble that says nothing about the session: try again later.
bool isRetryableAuthStatus(int status);

} // namespace kestrel::supabase
