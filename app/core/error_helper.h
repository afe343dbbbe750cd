#pragma once

#include <QString>

#include <exception>

namespace kestrel {

// Turns any failure that reaches an owner screen into one short sentence for a message bar.
class ErrorHelper {
public:
    static QString message(const std::exception &error);
    // None, or a failure that is no std::exception, gives the generic sentence.
    static QString message(const std::exception_ptr &error);
    // From an error's text form, e.g. "Exception: Not signed in".
    static QString message(const QString &textForm);

    // The text form of an error as screens print it after "Error: ": the program's own failures read
    // "Exception: " + message, the backend client's and the identity provider's name their type first.
    static QString textOf(const std::exception &error);
    static QString textOf(const std::exception_ptr &error);

    static constexpr qsizetype kMaxLength = 120;
};

} // namespace kestrel
