/*
 * Reduces an error to one sentence for the user. An exception is first turned into its text form
 * by textOf(), which picks the form by the error's type. message() then strips a technical prefix
 * and tries, in order, the first table, a JSON "message" pair, the second table and finally the
 * text itself, shortened if needed. The exception_ptr overloads rethrow to reach the type and then
 * join the same path.
 */
#include "app/core/error_helper.h"

#include "app/core/app_exception.h"
#include "platform/identity/identity_exception.h"
#include "platform/supabase/supabase_exceptions.h"

#include <QRegularExpression>

#include <optional>
#include <vector>

namespace kestrel {

namespace {

// Needles must be lower case, because they are searched for in a lowered copy of the text. One
// match is enough to select the sentence.
struct KnownFailure {
    std::vector<const char *> needles;
    const char *sentence;
};

// First match wins; the JSON message pair is looked for between the first and the second row.
const KnownFailure kBeforeJson[] = {
    {{"unexpected_failure", "error sending confirmation email"},
     "Verification email could not be sent. Please try again later or contact support."},
};

// Row order decides when several needles fit: a text with both "foreign key" and "network" gets
// the foreign key sentence.
const KnownFailure kAfterJson[] = {
    {{"invalid login credentials", "invalid email or password", "invalid login"},
     "Incorrect email or password. Please try again or reset your password if you need help."},
    {{"duplicate key value violates unique constraint", "already exists"},
     "A record with the same value already exists. Change the conflicting field and try again."},
    {{"null value in column", "cannot be null"},
     "A required field is missing. Please check your input and try again."},
    {{"violates foreign key constraint", "foreign key"},
     "Unable to save because a related record is missing or invalid. Check your linked client, project, or "
     "quote details."},
    {{"invalid password", "wrong password"}, "Wrong password. Try again or contact support for further help."},
    {{"no user found", "user not found", "user does not exist"},
     "No account was found with that email. Check your email or sign up for a new account."},
    {{"email not confirmed", "email not verified", "user is not confirmed"},
     "Your email is not verified yet. Check your inbox for the verification link."},
    {{"timeout", "network", "socketexception", "dns", "unable to connect"},
     "Unable to connect right now. Please check your internet connection and try again."},
    {{"invoice must contain at least one", "cannot save an invoice without", "at least one line item", "no products"},
     "Cannot save an invoice without products. Add at least one line item before saving."},
};

// Taking the table by reference to an array keeps its length, so rows can be added without
// changing a count.
template <std::size_t N>
std::optional<QString> matchKnown(const KnownFailure (&table)[N], const QString &lowered)
{
    for (const KnownFailure &row : table) {
        for (const char *needle : row.needles) {
            if (lowered.contains(QLatin1String(needle)))
                return QString::fromUtf8(row.sentence);
        }
    }
    return std::nullopt;
}

} // namespace

QString ErrorHelper::message(const QString &textForm)
{
    // Anchored at the start, so one leading prefix goes: "Exception: Not signed in" becomes "Not
    // signed in".
    static const QRegularExpression technicalPrefix(QStringLiteral("^(Exception|PostgrestException|AuthException):\\s*"),
                                                    QRegularExpression::CaseInsensitiveOption);
    // Captures up to the next quote, so {"message":"Row is locked"} yields Row is locked. An empty
    // message does not match and the search goes on.
    static const QRegularExpression jsonMessage(QStringLiteral("\"message\"\\s*:\\s*\"([^\"]+)\""));

    QString text = textForm.trimmed();
    text.remove(technicalPrefix);
    // Only the table lookups use the lowered copy; what is shown from the text itself keeps its
    // capitals.
    const QString lowered = text.toLower();

    if (auto known = matchKnown(kBeforeJson, lowered))
        return *known;
    if (const QRegularExpressionMatch pair = jsonMessage.match(text); pair.hasMatch())
        return pair.captured(1).trimmed();
    if (auto known = matchKnown(kAfterJson, lowered))
        return *known;

    if (text.isEmpty())
        return QStringLiteral("Something went wrong. Please try again.");
    if (text.size() <= kMaxLength)
        return text;
    // The dots count towards the limit: a text of 200 characters keeps its first 117 and ends at
    // exactly 120.
    return text.left(kMaxLength - 3) + QStringLiteral("...");
}

QString ErrorHelper::message(const std::exception &error)
{
    return message(textOf(error));
}

QString ErrorHelper::message(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        return message(caught);
    } catch (...) {
        // Not one of ours, nor any library's: nothing in it is worth showing.
    }
    // The empty text matches no needle and no JSON pair, so it ends at the generic sentence.
    return message(QString());
}

QString ErrorHelper::textOf(const std::exception &error)
{
    // These types are tried before what() because their toString() supplies the text form with its
    // leading type name, which message() can strip again.
    if (const auto *own = dynamic_cast<const AppException *>(&error))
        return own->toString();
    if (const auto *backend = dynamic_cast<const supabase::SupabaseException *>(&error))
        return backend->toString();
    if (const auto *identity = dynamic_cast<const identity::IdentityException *>(&error))
        return identity->toString();
    return QString::fromUtf8(error.what());
}

QString ErrorHelper::textOf(const std::exception_ptr &error)
{
    // Rethrowing a null exception_ptr is undefined, so it has to be turned away first.
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        return textOf(caught);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace kestrel
