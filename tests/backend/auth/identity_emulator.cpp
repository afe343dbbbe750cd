/*
 * Creates accounts in the identity emulator and verifies their addresses without a mailbox. signUp
 * yields the ID token that verifyEmail needs; verifyEmail requests a verification mail, finds its
 * link in the emulator's own list of codes and opens it. Host, key and project come from StackEnv.
 */
#include "tests/backend/auth/identity_emulator.h"

#include "tests/backend/support/http_client.h"
#include "tests/backend/support/stack_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrel::test {

namespace {

QString base()
{
    return QStringLiteral("http://%1").arg(StackEnv::get().identityEmulatorHost);
}

HttpReply identityCall(const QString &method, const QJsonObject &body)
{
    const StackEnv &env = StackEnv::get();
    // The URL carries a key even when none is configured.
    const QString key = env.identityApiKey.isEmpty() ? QStringLiteral("any-key") : env.identityApiKey;
    return httpRequest("POST", QStringLiteral("%1/identitytoolkit.googleapis.com/v1/accounts:%2?key=%3").arg(base(), method, key),
                       {{"Content-Type", "application/json"}}, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

} // namespace

QByteArray IdentityEmulator::signUp(const QString &email, const QString &password)
{
    const HttpReply reply = identityCall(QStringLiteral("signUp"), {{QStringLiteral("email"), email},
                                                                    {QStringLiteral("password"), password},
                                                                    {QStringLiteral("returnSecureToken"), true}});
    // A refused sign-up has no idToken, and the missing value converts to an empty string, which
    // is the failure result.
    return reply.json().object().value(QStringLiteral("idToken")).toString().toUtf8();
}

bool IdentityEmulator::verifyEmail(const QByteArray &idToken, const QString &email)
{
    const HttpReply sent = identityCall(QStringLiteral("sendOobCode"), {{QStringLiteral("requestType"), QStringLiteral("VERIFY_EMAIL")},
                                                                        {QStringLiteral("idToken"), QString::fromUtf8(idToken)}});
    if (sent.status != 200)
        return false;
    const QString project = StackEnv::get().identityProjectId.isEmpty() ? QStringLiteral("demo-kestrel")
                                                                        : StackEnv::get().identityProjectId;
    const HttpReply codes = httpRequest("GET", QStringLiteral("%1/emulator/v1/projects/%2/oobCodes").arg(base(), project));
    // Codes accumulate: take the newest of this address and kind.
    QString link;
    // There is no break on a match: a later entry overwrites an earlier one, so picking the newest
    // relies on the list running from oldest to newest.
    for (const QJsonValue &entry : codes.json().object().value(QStringLiteral("oobCodes")).toArray()) {
        const QJsonObject code = entry.toObject();
        // Only the argument is lower-cased, so the listed address has to be in lower case to
        // match.
        if (code.value(QStringLiteral("email")).toString() == email.toLower() &&
            code.value(QStringLiteral("requestType")).toString() == QLatin1String("VERIFY_EMAIL"))
            link = code.value(QStringLiteral("oobLink")).toString();
    }
    // Without a matching code no request is sent; otherwise opening the link completes the
    // verification.
    return !link.isEmpty() && httpRequest("GET", link).status == 200;
}

} // namespace kestrel::test
