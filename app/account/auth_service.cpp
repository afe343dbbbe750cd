/*
 * Runs the account operations across two sign-ins that must agree: the identity provider, which
 * decides who the owner is, and the Supabase data account under the same address and password.
 * Sign-in goes to the provider first and then opens the data session, repairing its password if it
 * is refused; migration goes the other way round. Many operations keep a caught exception and act
 * on it after the try block, because co_await is not allowed inside a catch handler. Timed
 * sign-ins also share the attempt counters below, which have no lock and need one thread.
 */
#include "app/account/auth_service.h"

#include "app/core/app_exception.h"
#include "app/core/bounded_task.h"
#include "app/core/build_settings.h"
#include "app/core/error_helper.h"
#include "app/core/identity_provider.h"
#include "app/account/auth_error_mapper.h"
#include "app/core/supabase_service.h"
#include "platform/identity/identity_client.h"
#include "platform/identity/identity_exception.h"
#include "platform/supabase/supabase_exceptions.h"

#include <QObject>
#include <QRegularExpression>
#include <QSet>

namespace kestrel {

using identity::IdentityClient;
using identity::IdentityException;
using identity::IdentityUser;

const QString AuthService::kAppPackageId = QStringLiteral("com.veldmark.kestrel");

namespace {

const char kSignInTimedOut[] = "Sign in timed out";

IdentityClient &provider()
{
    return IdentityProvider::client();
}

bool isPasswordRefusal(const IdentityException &error)
{
    // These codes mean that the credentials themselves were refused. The three callers reword them
    // for the owner and rethrow other identity errors.
    static const QStringList codes{QStringLiteral("invalid-credential"), QStringLiteral("user-not-found"),
                                   QStringLiteral("wrong-password")};
    return codes.contains(error.code());
}

// The newest timed sign-in and how it ended, so a late success of an older one knows whether the
// sign-in state is still its own to end.
enum class AttemptState { Running, Succeeded, Failed };
quint64 g_newestAttempt = 0;
AttemptState g_newestState = AttemptState::Failed;
// Numbers of the sign-ins whose wait ran out; each is taken out again by its own attempt when that
// ends.
QSet<quint64> g_abandonedAttempts;

} // namespace

// --- sign-in ---------------------------------------------------------------------------------------

QCoro::Task<IdentityUser> AuthService::signIn(QString email, QString password)
{
    const QString address = normalizeEmail(email);
    if (!isValidEmail(address))
        throw AppException(QStringLiteral("Invalid email address"));
    if (password.isEmpty())
        throw AppException(QStringLiteral("Password is required"));

    IdentityUser user;
    try {
        user = co_await provider().signInWithEmailAndPassword(address, password);
    } catch (const IdentityException &error) {
        // No identity account is made here: moving an older account over is the owner's explicit
        // "Migrate Existing Account" action.
        if (isPasswordRefusal(error))
            throw AppException(AuthErrorMapper::message(error));
        throw;
    }
    if (user.uid.isEmpty())
        throw AppException(QStringLiteral("Sign in failed: invalid credentials"));
    // This throws without ending the identity sign-in; resendVerificationEmail and
    // refreshEmailVerification both need a current user at the provider.
    if (!user.emailVerified && !bypassesEmailVerification(user.email))
        throw AppException(QStringLiteral("Email not yet verified. Check your inbox for the verification link."));

    // Failure here ends both sign-ins and throws, so a returned user has a data session too.
    co_await syncSupabaseDataSession(address, password);
    co_return user;
}

QCoro::Task<IdentityUser> AuthService::signInWithin(QString email, QString password, std::chrono::milliseconds wait)
{
    // The number and state must be set before the attempt starts, because signInAttempt compares
    // its own number with them when it ends.
    const quint64 attempt = ++g_newestAttempt;
    g_newestState = AttemptState::Running;
    co_return co_await boundedBy(signInAttempt(std::move(email), std::move(password), attempt), wait, [attempt] {
        // Marked before throwing, so that the attempt, if it still finishes later, finds out that
        // nobody waits for its result.
        g_abandonedAttempts.insert(attempt);
        throw AppException(QString::fromLatin1(kSignInTimedOut));
    });
}

QCoro::Task<IdentityUser> AuthService::signInAttempt(QString email, QString password, quint64 attempt)
{
    std::exception_ptr failure;
    IdentityUser user;
    try {
        user = co_await signIn(std::move(email), std::move(password));
    } catch (...) {
        failure = std::current_exception();
    }
    // remove() both answers whether the wait had run out and clears the entry.
    const bool abandoned = g_abandonedAttempts.remove(attempt);
    const bool newest = attempt == g_newestAttempt;
    // Only the newest attempt records an outcome. Suppose attempt 1 times out and attempt 2
    // succeeds: when 1 finishes late, the state is Succeeded and 2's sign-in is kept. Had 2
    // failed, the state would be Failed and 1 would end its own sign-in.
    if (newest)
        g_newestState = failure || abandoned ? AttemptState::Failed : AttemptState::Succeeded;
    if (failure)
        std::rethrow_exception(failure);
    if (!abandoned)
        co_return user;

    // The owner was told this sign-in timed out. End it, unless a newer sign-in is running or has
    // succeeded: the sign-in state is that one's now.
    if (newest || g_newestState == AttemptState::Failed)
        co_await endSignInsQuietly();
    throw AppException(QString::fromLatin1(kSignInTimedOut));
}

// --- migration -------------------------------------------------------------------------------------

QCoro::Task<IdentityUser> AuthService::migrateExistingAccountToFirebase(QString email, QString password)
{
    const QString address = normalizeEmail(email);
    // Stays false until the older database accepts the credentials, so a refusal before that does
    // not sign the owner out of the identity provider.
    bool signedInSomewhere = false;
    std::exception_ptr failure;
    IdentityUser user;
    try {
        if (!isValidEmail(address))
            throw AppException(QStringLiteral("Invalid email address"));
        if (password.isEmpty())
            throw AppException(QStringLiteral("Password is required"));

        // The older database must accept these credentials before any identity account is made.
        co_await clearSupabaseDataSession();
        try {
            co_await SupabaseService::signIn(address, password);
        } catch (const supabase::AuthException &refused) {
            // Only a 4xx answer counts as refused credentials: 400 gets this sentence, while 503
            // is passed on to the outer handler.
            if (refused.status() >= 400 && refused.status() < 500)
                throw AppException(QStringLiteral(
                    "The email/password you entered does not match an account in our older database."));
            throw;
        }
        signedInSomewhere = true;

        std::optional<IdentityException> creationFailure;
        try {
            user = co_await provider().createUserWithEmailAndPassword(address, password);
            // An identity error while sending the mail is caught below just like a failed
            // creation, although the account then exists; the next migration would meet
            // email-already-in-use and sign in instead.
            if (!user.uid.isEmpty())
                co_await sendVerificationEmail();
        } catch (const IdentityException &error) {
            creationFailure = error;
        }
        if (creationFailure) {
            if (creationFailure->code() == QLatin1String("invalid-credential"))
                throw AppException(QStringLiteral("The email/password you entered is not valid for Firebase. Use the "
                                                  "original migration password or reset the password before retrying."));
            // An address already in use is not the end: signing in with the same password shows
            // that the account belongs to this owner. Other codes stop the migration.
            if (creationFailure->code() != QLatin1String("email-already-in-use"))
                throw *creationFailure;

            std::optional<IdentityException> signInFailure;
            try {
                user = co_await provider().signInWithEmailAndPassword(address, password);
            } catch (const IdentityException &error) {
                signInFailure = error;
            }
            if (signInFailure) {
                if (isPasswordRefusal(*signInFailure))
                    throw AppException(QStringLiteral(
                        "The email/password you entered does not match the Firebase account. Use the original "
                        "migration password, or use “Forgot password?” to reset it first."));
                throw *signInFailure;
            }
            if (!user.uid.isEmpty() && !user.emailVerified)
                co_await sendVerificationEmail();
        }
        // The backend sign-in above already matches this identity sign-in.
        SupabaseService::clearCompanyIdCache();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return user;
    if (signedInSomewhere)
        co_await endSignInsQuietly();
    // Whatever went wrong leaves as an AppException with a readable sentence; own messages that
    // match no rule come through unchanged.
    throw AppException(AuthErrorMapper::message(failure));
}

// --- the data account ------------------------------------------------------------------------------

QCoro::Task<> AuthService::syncSupabaseDataSession(QString email, QString password)
{
    std::exception_ptr failure;
    try {
        // The old session goes first, so a refused sign-in does not leave another account's data
        // session open.
        co_await clearSupabaseDataSession();
        std::exception_ptr refused;
        try {
            co_await SupabaseService::signIn(email, password);
        } catch (...) {
            // Kept so that repairDataAccount can rethrow this first refusal when a repair is not
            // permitted.
            refused = std::current_exception();
        }
        if (refused)
            co_await repairDataAccount(email, password, refused);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        SupabaseService::clearCompanyIdCache();
        co_return;
    }
    // Ends the identity sign-in as well, so that it does not stand without a data session.
    co_await endSignInsQuietly();
    throw AppException(QStringLiteral("Could not open the matching data account: ") + ErrorHelper::textOf(failure));
}

// `email` must already be normalized, since it is compared with the normalized address of the
// user, and `failure` must hold an exception. An owner let in by the verification bypass but not
// verified gets no repair: the first refusal is thrown again.
QCoro::Task<> AuthService::repairDataAccount(QString email, QString password, std::exception_ptr failure)
{
    const std::optional<IdentityUser> user = provider().currentUser();
    // The provider has just accepted this password, but only a verified owner of this very address may
    // have it written to the data account (the server function checks the same).
    if (!user || !user->emailVerified || normalizeEmail(user->email) != email)
        std::rethrow_exception(failure);
    const std::optional<QString> token = co_await provider().getIdToken();
    if (!token || token->isEmpty())
        std::rethrow_exception(failure);
    co_await SupabaseService::repairLegacyAccountPassword(email, *token, password);
    // The second try opens the session with the password just written; an error from either call
    // reaches syncSupabaseDataSession.
    co_await SupabaseService::signIn(email, password);
}

QCoro::Task<> AuthService::clearSupabaseDataSession()
{
    SupabaseService::clearCompanyIdCache();
    if (SupabaseService::currentUser())
        co_await SupabaseService::signOut();
    // Other code can run while the sign-out is awaited and could fill the cache again with the old
    // account's id.
    SupabaseService::clearCompanyIdCache();
}

// Each sign-out has its own try block, so a failed backend sign-out does not keep the identity one
// from running. Errors are only logged, because the callers go on to throw their own.
QCoro::Task<> AuthService::endSignInsQuietly()
{
    try {
        co_await clearSupabaseDataSession();
    } catch (const std::exception &error) {
        qDebug("Ending the backend sign-in failed: %s", qUtf8Printable(ErrorHelper::textOf(error)));
    }
    try {
        co_await provider().signOut();
    } catch (const std::exception &error) {
        qDebug("Ending the identity sign-in failed: %s", qUtf8Printable(ErrorHelper::textOf(error)));
    }
}

// --- accounts and e-mails --------------------------------------------------------------------------

QCoro::Task<> AuthService::signUp(QString email, QString password)
{
    std::exception_ptr failure;
    try {
        const QString address = normalizeEmail(email);
        if (!isValidEmail(address))
            throw AppException(QStringLiteral("Invalid email address format"));
        if (password.size() < kMinPasswordLength)
            throw AppException(QStringLiteral("Password must be at least 8 characters"));

        co_await clearSupabaseDataSession();
        const IdentityUser user = co_await provider().createUserWithEmailAndPassword(address, password);
        if (!user.uid.isEmpty())
            co_await sendVerificationEmail();

        bool backendFailed = false;
        try {
            co_await SupabaseService::signUp(address, password);
        } catch (const std::exception &error) {
            qDebug("Backend sign-up failed: %s", qUtf8Printable(ErrorHelper::textOf(error)));
            backendFailed = true;
        }
        if (backendFailed) {
            // Only the sign-ins are ended; the identity account made above stays.
            co_await endSignInsQuietly();
            throw AppException(QStringLiteral("Account setup could not be completed. Please try again or contact support."));
        }
        SupabaseService::clearCompanyIdCache();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        throw AppException(AuthErrorMapper::message(failure));
}

QCoro::Task<> AuthService::requestPasswordReset(QString email)
{
    // The checks sit inside the try block as well, so their messages and the provider's errors
    // leave by the same path through the mapper.
    std::exception_ptr failure;
    try {
        const QString address = normalizeEmail(email);
        if (!isValidEmail(address))
            throw AppException(QStringLiteral("Invalid email address"));
        co_await provider().sendPasswordResetEmail(address, actionCodeSettings());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        throw AppException(AuthErrorMapper::message(failure));
}

QCoro::Task<> AuthService::resendVerificationEmail()
{
    const std::optional<IdentityUser> user = provider().currentUser();
    if (!user)
        throw AppException(QStringLiteral("Please sign in again before resending verification."));
    if (user->email.trimmed().isEmpty())
        throw AppException(QStringLiteral("No email address is associated with this account."));
    co_await sendVerificationEmail();
}

QCoro::Task<bool> AuthService::refreshEmailVerification()
{
    if (!provider().currentUser())
        co_return false;
    // Verification happens outside the app, by the mailed link, so the account is fetched anew;
    // the user is then read a second time because the first answer is older than the reload.
    co_await provider().reload();
    const std::optional<IdentityUser> user = provider().currentUser();
    co_return user && user->emailVerified;
}

QCoro::Task<> AuthService::resetPassword(QString newPassword)
{
    std::exception_ptr failure;
    try {
        if (newPassword.size() < kMinPasswordLength)
            throw AppException(QStringLiteral("Password must be at least 8 characters"));
        if (!provider().currentUser())
            throw AppException(
                QStringLiteral("Unable to update password because you are not signed in. Open the reset link again."));
        // Only the identity password changes here. The data account still has the old one until
        // the next signIn, where its refusal leads to repairDataAccount.
        co_await provider().updatePassword(newPassword);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        throw AppException(AuthErrorMapper::message(failure));
}

QCoro::Task<> AuthService::changePassword(QString currentPassword, QString newPassword)
{
    std::exception_ptr failure;
    try {
        // Trimming serves only this test for blank input; the password is sent exactly as typed.
        if (currentPassword.trimmed().isEmpty())
            throw AppException(QStringLiteral("Enter your current password"));
        if (newPassword.size() < kMinPasswordLength)
            throw AppException(QStringLiteral("Password must be at least 8 characters"));
        const std::optional<IdentityUser> user = provider().currentUser();
        if (!user || user->email.isEmpty())
            throw AppException(QStringLiteral("Please sign in again before changing your password."));

        // A fresh sign-in with the current password, so a machine left signed in cannot change it.
        IdentityUser confirmed;
        std::optional<IdentityException> refused;
        try {
            confirmed = co_await provider().signInWithEmailAndPassword(user->email, currentPassword);
        } catch (const IdentityException &error) {
            refused = error;
        }
        if (refused) {
            if (isPasswordRefusal(*refused))
                throw AppException(QStringLiteral("Your current password is incorrect."));
            throw *refused;
        }
        // The confirmed sign-in has to be the same account as before, since updatePassword names
        // no user and acts on the one signed in.
        if (confirmed.uid != user->uid)
            throw AppException(QStringLiteral("Please sign in again before changing your password."));

        // The provider's password changes first, and an error there stops everything. From here on
        // backend errors are only logged, and the change counts as done.
        co_await provider().updatePassword(newPassword);

        bool backendTookIt = true;
        try {
            co_await SupabaseService::updatePassword(newPassword);
        } catch (const std::exception &error) {
            qDebug("Backend password update failed: %s", qUtf8Printable(ErrorHelper::textOf(error)));
            backendTookIt = false;
        }
        if (!backendTookIt) {
            // The identity account already has the new one; the next sign-in would repair the backend,
            // but try now while the session is fresh.
            try {
                const std::optional<QString> token = co_await provider().getIdToken();
                if (token && !token->isEmpty())
                    co_await SupabaseService::repairLegacyAccountPassword(normalizeEmail(user->email), *token,
                                                                          newPassword);
            } catch (const std::exception &error) {
                qDebug("Backend password repair failed: %s", qUtf8Printable(ErrorHelper::textOf(error)));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        throw AppException(AuthErrorMapper::message(failure));
}

QCoro::Task<> AuthService::signOut()
{
    co_await provider().signOut();
    co_await SupabaseService::signOut();
}

QCoro::Task<> AuthService::sendVerificationEmail()
{
    co_await provider().sendEmailVerification(actionCodeSettings());
}

// --- state and settings ----------------------------------------------------------------------------

std::optional<IdentityUser> AuthService::currentUser()
{
    return provider().currentUser();
}

QMetaObject::Connection AuthService::authStateChanges(QObject *context, AuthListener listener)
{
    // The listener is dropped when `context` is destroyed, or earlier through the returned
    // connection.
    return QObject::connect(&provider(), &IdentityClient::authStateChanged, context, std::move(listener));
}

bool AuthService::bypassesEmailVerification(const QString &email)
{
    const QString address = normalizeEmail(email);
    // An empty address is never let through, and the configured entries must be lowercase to
    // match.
    return !address.isEmpty() && BuildSettings::emailVerificationBypass().contains(address);
}

QString AuthService::firebaseAuthContinueUrl()
{
    // An auth domain from the options wins. Without one, a project id of "demo" gives "demo" plus
    // the default suffix as host.
    QString domain = provider().options().authDomain.trimmed();
    // A project without a custom domain serves its action page on its default one.
    if (domain.isEmpty() && !provider().options().projectId.isEmpty())
        domain = provider().options().projectId + QStringLiteral(".firebaseapp.com");
    return QStringLiteral("https://%1/__/auth/handler").arg(domain);
}

identity::ActionCodeSettings AuthService::actionCodeSettings()
{
    // The same settings serve verification and password reset mails, so a change here reaches
    // both.
    identity::ActionCodeSettings settings;
    settings.url = firebaseAuthContinueUrl();
    settings.handleCodeInApp = true;
    settings.iOSBundleId = kAppPackageId;
    settings.androidPackageName = kAppPackageId;
    settings.androidInstallApp = false;
    settings.androidMinimumVersion = QStringLiteral("1");
    return settings;
}

QString AuthService::normalizeEmail(const QString &email)
{
    // " Owner@Site " becomes "owner@site"; repairDataAccount compares addresses in this form.
    return email.trimmed().toLower();
}

bool AuthService::isValidEmail(const QString &email)
{
    // \A and \z tie the match to the whole text, where $ would let a trailing line break pass. A
    // domain label has 1 to 63 characters (1 + 61 + 1) and no hyphen at either end. A dot is not
    // required, so "owner@localhost" passes.
    static const QRegularExpression pattern(QStringLiteral(
        "\\A[a-zA-Z0-9.!#$%&*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?"
        "(?:\\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*\\z"));
    return pattern.match(email).hasMatch();
}

} // namespace kestrel
