#pragma once

#include <QString>

namespace kestrel {

// The field rules of the sign-in and sign-up forms. Each answers the message to show under the
// field, or an empty text when the field passes.
class AuthFieldRules {
public:
    static QString emailError(const QString &email);
    // Six characters (UTF-16 code units); the account service asks for more when creating one.
    static QString passwordError(const QString &password);
    static QString confirmationError(const QString &confirmation, const QString &password);

    static constexpr qsizetype kMinFormPasswordLength = 6;
};

} // namespace kestrel
