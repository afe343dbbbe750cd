/*
 * Turns failures of the identity provider into exceptions that carry a client code.
 * fromServerMessage splits the provider's text into name and detail, then tries the table, the
 * general naming rule, the API key sentence and finally internal-error, in that order.
 * networkFailure stands for a request without an answer and leaves the server name empty and the
 * status 0. The constructor fixes the what() text, which toString() gives back.
 */
#include "platform/identity/identity_exception.h"

#include <QRegularExpression>

#include <array>

namespace kestrel::identity {

namespace {

// A row ties a provider error name to its client code and to a default sentence, used when the
// answer brings no detail of its own. Several names may share a code.
struct ErrorRow {
    const char *serverName;
    const char *code;
    const char *sentence;
};

// The provider's error names and the codes the official clients give them. Sentences must not
// contain another row's code: callers look for codes anywhere in the text.
constexpr std::array kErrorTable{
    ErrorRow{"EMAIL_EXISTS", "email-already-in-use", "This e-mail address already has an account."},
    ErrorRow{"EMAIL_NOT_FOUND", "user-not-found", "There is no account for this e-mail address."},
    ErrorRow{"INVALID_PASSWORD", "wrong-password", "The password is wrong."},
    ErrorRow{"INVALID_LOGIN_CREDENTIALS", "invalid-credential", "The e-mail address or the password is wrong."},
    ErrorRow{"USER_DISABLED", "user-disabled", "This account has been disabled."},
    ErrorRow{"WEAK_PASSWORD", "weak-password", "The password is too weak."},
    ErrorRow{"PASSWORD_DOES_NOT_MEET_REQUIREMENTS", "password-does-not-meet-requirements",
             "The password does not meet the project's rules."},
    ErrorRow{"INVALID_EMAIL", "invalid-email", "The e-mail address is not valid."},
    ErrorRow{"MISSING_EMAIL", "missing-email", "An e-mail address is needed."},
    ErrorRow{"MISSING_PASSWORD", "missing-password", "A password is needed."},
    ErrorRow{"TOO_MANY_ATTEMPTS_TRY_LATER", "too-many-requests", "Too many attempts; try again later."},
    ErrorRow{"RESET_PASSWORD_EXCEED_LIMIT", "too-many-requests", "Too many reset e-mails; try again later."},
    ErrorRow{"OPERATION_NOT_ALLOWED", "operation-not-allowed", "This sign-in method is not enabled."},
    ErrorRow{"PASSWORD_LOGIN_DISABLED", "operation-not-allowed", "Password sign-in is not enabled."},
    ErrorRow{"INVALID_ID_TOKEN", "invalid-user-token", "The sign-in is no longer valid; sign in again."},
    ErrorRow{"MISSING_ID_TOKEN", "missing-id-token", "The request carried no sign-in token."},
    ErrorRow{"TOKEN_EXPIRED", "user-token-expired", "The sign-in has expired; sign in again."},
    // On a token call this means the signed-in account is gone, not that an address is unknown.
    ErrorRow{"USER_NOT_FOUND", "user-token-expired", "The signed-in account no longer exists."},
    ErrorRow{"INVALID_REFRESH_TOKEN", "invalid-refresh-token", "The sign-in can no longer be renewed; sign in again."},
    ErrorRow{"CREDENTIAL_TOO_OLD_LOGIN_AGAIN", "requires-recent-login", "Sign in again before this change."},
    ErrorRow{"INVALID_OOB_CODE", "invalid-action-code", "The link is not valid or was already used."},
    ErrorRow{"EXPIRED_OOB_CODE", "expired-action-code", "The link has expired."},
    ErrorRow{"INVALID_CONTINUE_URI", "invalid-continue-uri", "The return address of the e-mail link is not valid."},
    ErrorRow{"UNAUTHORIZED_DOMAIN", "unauthorized-continue-uri", "The return address's domain is not authorised."},
    ErrorRow{"MISSING_ANDROID_PACKAGE_NAME", "missing-android-pkg-name", "The Android package name is missing."},
    ErrorRow{"ADMIN_ONLY_OPERATION", "admin-restricted-operation", "Only an administrator may do this."},
};

// Exact, case-sensitive search from the top; null when the name is not listed. The pointer stays
// good for the whole run because the table has static storage.
const ErrorRow *findRow(QStringView serverName)
{
    for (const ErrorRow &row : kErrorTable) {
        if (serverName == QLatin1String(row.serverName))
            return &row;
    }
    return nullptr;
}

} // namespace

// The base is initialised before the members, so the text is built while code and message still
// hold their values; the moves follow. Both values go into one arg() call, so a "%2" inside a
// provider's message stays plain text.
IdentityException::IdentityException(QString code, QString message, QString serverName, int status)
    : std::runtime_error(QStringLiteral("Firebase: %1 (auth/%2).").arg(message, code).toStdString())
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_serverName(std::move(serverName))
    , m_status(status)
{
}

IdentityException IdentityException::fromServerMessage(const QString &serverMessage, int status)
{
    // The name runs up to " : "; what follows is a human explanation (WEAK_PASSWORD carries one).
    const qsizetype separator = serverMessage.indexOf(QLatin1String(" : "));
    // "WEAK_PASSWORD : Too short" gives the name WEAK_PASSWORD and the detail "Too short". Without
    // a separator the whole text is the name and the detail stays empty.
    const QString name = (separator < 0 ? serverMessage : serverMessage.left(separator)).trimmed();
    const QString detail = separator < 0 ? QString() : serverMessage.mid(separator + 3).trimmed();

    // The provider's detail wins over the row's sentence, as it is more exact; the code comes from
    // the row either way.
    if (const ErrorRow *row = findRow(name))
        return {QLatin1String(row->code), detail.isEmpty() ? QString::fromUtf8(row->sentence) : detail, name, status};

    // Unlisted names follow the official clients' rule: lower case, '_' becomes '-'.
    static const QRegularExpression errorName(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    // QUOTA_EXCEEDED, for instance, becomes quota-exceeded. A space or a small letter fails the
    // pattern, so whole sentences fall through to the cases below. The name itself stays unchanged
    // and is kept as the server name.
    if (errorName.match(name).hasMatch()) {
        return {name.toLower().replace(QLatin1Char('_'), QLatin1Char('-')),
                detail.isEmpty() ? QStringLiteral("The identity provider refused the request.") : detail, name, status};
    }
    // Just the beginning is compared, so whatever follows in the sentence is accepted and shown as
    // the message.
    if (name.startsWith(QLatin1String("API key not valid")))
        return {QStringLiteral("invalid-api-key"), name, name, status};
    // Framework errors ("Invalid JSON payload received. ...") carry a sentence, not a name.
    return {QStringLiteral("internal-error"), serverMessage, {}, status};
}

IdentityException IdentityException::networkFailure(const QString &detail)
{
    return {QStringLiteral("network-request-failed"),
            QStringLiteral("The identity provider could not be reached: %1").arg(detail)};
}

QString IdentityException::toString() const
{
    return QString::fromStdString(what());
}

} // namespace kestrel::identity
