/*
 * Finds the owner's sentence for a failure by searching the failure's text form for known
 * fragments. Both message() overloads end in mapText: the exception_ptr form rethrows to recover
 * the type, and the reference form adds the message of an AppException as the fallback for text no
 * rule matches.
 */
#include "app/account/auth_error_mapper.h"

#include "app/core/app_exception.h"
#include "app/core/error_helper.h"

#include <initializer_list>

namespace kestrel {

namespace {

// The lists point to arrays that live as long as the table at namespace scope; a rule built as a
// local and returned would leave them dangling.
struct AuthErrorRule {
    std::initializer_list<const char *> needles;
    const char *sentence;
};

// First match wins. The status-400 row stands first on purpose: a refused backend request names its
// status, and that outranks any provider code in the same text.
const AuthErrorRule kRules[] = {
    {{"statuscode: 400", "status code: 400", "http 400", "bad request"},
     "Google sign-in could not connect to the data authentication provider. Enable Google there with the same "
     "OAuth client used by this app, then try again."},
    {{"weak-password"}, "Password is too weak. Use at least 8 characters with letters and numbers."},
    {{"email-already-in-use"}, "This email is already registered. Try signing in or use a different email."},
    {{"user-not-found"}, "No account found with this email address."},
    {{"invalid-credential", "wrong-password"},
     "The supplied email or password is incorrect, expired, or does not match the Firebase account. Use the "
     "original migration password or reset the password before retrying."},
    {{"user-disabled"}, "This account has been disabled. Contact support for help."},
    {{"too-many-requests"}, "Too many failed attempts. Please try again later."},
    {{"network-request-failed", "timeout", "connection"}, "Network error. Please check your connection and try again."},
};

QString mapText(const QString &textForm, const QString &ownMessage)
{
    // Only the text is lowered, so needles must be written in lowercase or they cannot match.
    const QString lowered = textForm.toLower();
    for (const AuthErrorRule &rule : kRules) {
        for (const char *needle : rule.needles) {
            if (lowered.contains(QLatin1String(needle)))
                return QString::fromUtf8(rule.sentence);
        }
    }
    // Null, not empty, marks the lack of an own message: an AppException with an empty but
    // non-null message yields that empty text.
    return ownMessage.isNull() ? textForm : ownMessage;
}

} // namespace

QString AuthErrorMapper::message(const std::exception &error)
{
    const auto *own = dynamic_cast<const AppException *>(&error);
    return mapText(ErrorHelper::textOf(error), own ? own->message() : QString());
}

QString AuthErrorMapper::message(const std::exception_ptr &error)
{
    // The pointer must not be null, since rethrowing needs an exception to throw.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        return message(caught);
    } catch (...) {
        return mapText(QStringLiteral("Unknown error"), {});
    }
}

} // namespace kestrel
