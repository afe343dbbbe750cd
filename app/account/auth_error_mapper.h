#pragma once

#include <QString>

#include <exception>

namespace kestrel {

// Turns a failure of an account operation into the sentence an owner reads. The identity provider's
// error codes and the backend's statuses appear in the failures' text forms, so the rules match there.
class AuthErrorMapper {
public:
    static QString message(const std::exception_ptr &error);
    static QString message(const std::exception &error);
};

} // namespace kestrel
