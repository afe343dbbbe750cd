#pragma once

#include <QString>

namespace kestrel {

// The field messages of the change-password form; an empty text where a field passes. Passwords are
// judged as typed: only a text of blanks counts as empty, and nothing is trimmed off.
struct PasswordChangeErrors {
    QString current;
    QString next;
    QString confirmation;

    bool ok() const { return current.isEmpty() && next.isEmpty() && confirmation.isEmpty(); }
};

PasswordChangeErrors checkPasswordChange(const QString &current, const QString &next, const QString &confirmation);

} // namespace kestrel
