#pragma once

#include "platform/identity/action_code_settings.h"
#include "platform/identity/identity_user.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

class QObject;

namespace kestrel {

// The owner's account operations. An owner has an identity account (the account of record: password,
// verification, resets) and a data account at the backend under the same address and password. Every
// operation that signs in acts at the identity provider first and ends that sign-in again when the
// backend step fails. Failures are AppExceptions whose message is the owner's sentence, except where
// a provider error passes unchanged (see each operation).
class AuthService {
public:
    using AuthListener = std::function<void(const std::optional<identity::IdentityUser> &)>;

    static constexpr std::chrono::seconds kSignInWait{12};
    static constexpr qsizetype kMinPasswordLength = 8;
    static const QString kAppPackageId;

    // Identity sign-in, then the matching backend sign-in. A refused identity password fails with the
    // owner's sentence; other provider failures pass unchanged. An unverified address (not on the bypass
    // list) fails with the identity sign-in left in place and the backend untouched.
    static QCoro::Task<identity::IdentityUser> signIn(QString email, QString password);
    // signIn, waited for at most `wait`: then it fails with "Sign in timed out", and a sign-in that
    // still succeeds afterwards is ended at both sides, so no one is signed in behind that message.
    static QCoro::Task<identity::IdentityUser> signInWithin(QString email, QString password,
                                                            std::chrono::milliseconds wait = kSignInWait);
    // Moves an owner of the older database to the identity provider: only once the backend has
    // accepted the address and password does it create (or sign in to) the identity account.
    static QCoro::Task<identity::IdentityUser> migrateExistingAccountToFirebase(QString email, QString password);
    // Creates both accounts; the new identity user stays signed in with an unverified address.
    static QCoro::Task<> signUp(QString email, QString password);
    static QCoro::Task<> requestPasswordReset(QString email);
    static QCoro::Task<> resendVerificationEmail();
    // Asks the provider again; false when nobody is signed in.
    static QCoro::Task<bool> refreshEmailVerification();
    // Changes only the identity password; the next sign-in repairs the backend's.
    static QCoro::Task<> resetPassword(QString newPassword);
    // The signed-in owner's password change: re-authenticates with `currentPassword`, sets `newPassword`
    // on the identity account (the account of record), then on the backend's. Both are taken as typed.
    // A backend that refuses is repaired through the identity token at once, or at the next sign-in.
    static QCoro::Task<> changePassword(QString currentPassword, QString newPassword);
    static QCoro::Task<> signOut();

    static std::optional<identity::IdentityUser> currentUser();
    // Calls `listener` (in `context`) with the identity user, or none, on every sign-in change.
    static QMetaObject::Connection authStateChanges(QObject *context, AuthListener listener);

    // True when the address (trimmed, lower-cased) is on the build's verification-bypass list.
    static bool bypassesEmailVerification(const QString &email);
    // The identity provider's own action page on the project's auth domain.
    static QString firebaseAuthContinueUrl();
    // Built afresh for every verification and reset e-mail.
    static identity::ActionCodeSettings actionCodeSettings();

    static QString normalizeEmail(const QString &email);
    static bool isValidEmail(const QString &email);

private:
    static QCoro::Task<> syncSupabaseDataSession(QString email, QString password);
    static QCoro::Task<> clearSupabaseDataSession();
    // Backend sign-in failed: set the backend password to the one the identity provider has just
    // accepted. Only for that provider's verified user of this very address; otherwise `failure` stands.
    static QCoro::Task<> repairDataAccount(QString email, QString password, std::exception_ptr failure);
    static QCoro::Task<> sendVerificationEmail();
    // Ends both sign-ins after a failure; its own failures must not hide the one being reported.
    static QCoro::Task<> endSignInsQuietly();
    static QCoro::Task<identity::IdentityUser> signInAttempt(QString email, QString password, quint64 attempt);
};

} // namespace kestrel
