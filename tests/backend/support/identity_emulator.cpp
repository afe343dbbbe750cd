/*
 * Sets up and changes accounts in the identity emulator over HTTP. Client calls carry an API key
 * in the query, while admin calls carry the owner bearer token and name the project in the path.
 * Verifying an address requests a mail code, looks up its link in the emulator's list and redeems
 * the code found in that link. Nothing is stored here: accounts and codes live in the emulator,
 * and the host, project and key are read from StackEnv for each call.
 */
#include "tests/backend/support/identity_emulator.h"

#include "tests/backend/support/http_client.h"
#include "tests/backend/support/stack_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace kestrel::test {

namespace {

QString base()
{
    return QStringLiteral("http://%1").arg(StackEnv::get().identityEmulatorHost);
}

// The project id is a path segment of the admin and oobCodes URLs, so an empty setting gets a
// fixed id instead of leaving a gap in the path.
QString projectId()
{
    const QString project = StackEnv::get().identityProjectId;
    return project.isEmpty() ? QStringLiteral("demo-kestrel") : project;
}

HttpReply adminCall(const QString &method, const QJsonObject &body)
{
    return httpRequest("POST",
                       QStringLiteral("%1/identitytoolkit.googleapis.com/v1/projects/%2/accounts:%3").arg(base(), projectId(), method),
                       {{"Content-Type", "application/json"}, {"Authorization", "Bearer owner"}},
                       QJsonDocument(body).toJson(QJsonDocument::Compact));
}

HttpReply identityCall(const QString &method, const QJsonObject &body)
{
    const StackEnv &env = StackEnv::get();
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
    // An error reply or a body that is not JSON has no idToken; each step of this chain then
    // yields an empty value, so the failure reaches the caller as an empty token.
    return reply.json().object().value(QStringLiteral("idToken")).toString().toUtf8();
}

bool IdentityEmulator::verifyEmail(const QByteArray &idToken, const QString &email)
{
    const HttpReply sent = identityCall(QStringLiteral("sendOobCode"), {{QStringLiteral("requestType"), QStringLiteral("VERIFY_EMAIL")},
                                                                        {QStringLiteral("idToken"), QString::fromUtf8(idToken)}});
    if (sent.status != 200)
        return false;
    // The link is searched by address, so email must be the one the token's account has. If no
    // link matches, the empty string makes applyOobLink() return false.
    return applyOobLink(latestOobLink(email, QStringLiteral("VERIFY_EMAIL")));
}

QString IdentityEmulator::latestOobLink(const QString &email, const QString &requestType)
{
    const HttpReply codes = httpRequest("GET", QStringLiteral("%1/emulator/v1/projects/%2/oobCodes").arg(base(), projectId()));
    QString link;
    for (const QJsonValue &entry : codes.json().object().value(QStringLiteral("oobCodes")).toArray()) {
        const QJsonObject code = entry.toObject();
        if (code.value(QStringLiteral("email")).toString() == email.toLower() &&
            code.value(QStringLiteral("requestType")).toString() == requestType)
            link = code.value(QStringLiteral("oobLink")).toString();
    }
    return link;
}

// Takes the code out of the link's query and redeems it by API call; the link itself is never
// opened. With "?mode=verifyEmail&oobCode=abc" the code "abc" goes to update, and newPassword is
// ignored.
bool IdentityEmulator::applyOobLink(const QString &link, const QString &newPassword)
{
    const QUrlQuery query{QUrl(link)};
    const QString code = query.queryItemValue(QStringLiteral("oobCode"));
    if (code.isEmpty())
        return false;
    if (query.queryItemValue(QStringLiteral("mode")) == QLatin1String("resetPassword"))
        return identityCall(QStringLiteral("resetPassword"), {{QStringLiteral("oobCode"), code}, {QStringLiteral("newPassword"), newPassword}})
                   .status == 200;
    return identityCall(QStringLiteral("update"), {{QStringLiteral("oobCode"), code}}).status == 200;
}

bool IdentityEmulator::disableUser(const QString &uid)
{
    return adminCall(QStringLiteral("update"), {{QStringLiteral("localId"), uid}, {QStringLiteral("disableUser"), true}}).status == 200;
}

bool IdentityEmulator::deleteUser(const QString &uid)
{
    return adminCall(QStringLiteral("delete"), {{QStringLiteral("localId"), uid}}).status == 200;
}

} // namespace kestrel::test
