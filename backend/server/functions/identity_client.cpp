/*
 * Posts an ID token to the provider's lookup endpoint and turns the answer into one of three
 * outcomes. lookup() starts from Unavailable and changes it only for a recognised refusal or an
 * account, so a return before that point reports a provider problem. Manager, event loop and reply
 * are created per call, so calls share nothing but the endpoint, key and time-out, which lookup()
 * only reads.
 */
#include "backend/server/functions/identity_client.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace kestrel::backend {

namespace {

// The provider's names for a token it will not accept; anything else is not the caller's fault.
bool isTokenRefusal(const QString &errorName)
{
    static const QStringList refusals{QStringLiteral("INVALID_ID_TOKEN"), QStringLiteral("MISSING_ID_TOKEN"),
                                      QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("USER_NOT_FOUND"),
                                      QStringLiteral("USER_DISABLED")};
    return refusals.contains(errorName);
}

// Error names may carry a human suffix after " : ".
QString errorName(const QJsonObject &body)
{
    const QString message = body.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    // "TOKEN_EXPIRED : try again" becomes "TOKEN_EXPIRED"; a body without an error object gives an
    // empty name, which is no listed refusal.
    const qsizetype cut = message.indexOf(QLatin1String(" : "));
    return cut < 0 ? message : message.left(cut);
}

} // namespace

IdentityClient::IdentityClient(QString endpoint, QString apiKey, int timeoutMs)
    : m_endpoint(std::move(endpoint))
    , m_apiKey(std::move(apiKey))
    , m_timeoutMs(timeoutMs)
{
}

IdentityLookup IdentityClient::lookup(const QByteArray &idToken) const
{
    IdentityLookup result;
    // The method name's colon must go out literally.
    QUrl url(m_endpoint + QStringLiteral("/v1/accounts:lookup"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"), m_apiKey);
    url.setQuery(query);
    if (!url.isValid())
        return result;

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(m_timeoutMs);
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("idToken"), QString::fromUtf8(idToken)}}).toJson(QJsonDocument::Compact);

    QNetworkAccessManager manager;
    QEventLoop loop;
    QNetworkReply *reply = manager.post(request, body);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A second bound in case the transfer timer never fires (a stalled connect).
    QTimer::singleShot(m_timeoutMs + 1000, reply, &QNetworkReply::abort);
    // An answer that finished early would have called quit() before exec(), and the loop would
    // then wait for nothing.
    if (!reply->isFinished())
        loop.exec();

    // Reads as 0 when no HTTP response came at all, which the check below relies on.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    const QNetworkReply::NetworkError networkError = reply->error();
    delete reply;

    // The answer is never logged: the emulator's lookup carries a password hash.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &parseError);
    // The JSON is checked before the status because error answers carry their name in the body; a
    // proxy's HTML page ends here as Unavailable.
    if (status == 0 || parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning("kestrel_backend: identity provider lookup failed (HTTP %d, network error %d)", status,
                 static_cast<int>(networkError));
        return result;
    }
    const QJsonObject object = document.object();
    if (status != 200) {
        const QString name = errorName(object);
        // Other 400 answers, such as one about the API key, stay Unavailable and are logged, so a
        // wrong setting is not blamed on the caller.
        if (status == 400 && isTokenRefusal(name)) {
            result.status = IdentityLookup::Status::InvalidToken;
        } else {
            qWarning("kestrel_backend: identity provider lookup refused (HTTP %d, %s)", status, qPrintable(name));
        }
        return result;
    }
    const QJsonArray users = object.value(QStringLiteral("users")).toArray();
    if (users.isEmpty()) {
        // A 200 answer with no user means the token leads to no account, so it counts as refused.
        result.status = IdentityLookup::Status::InvalidToken;
        return result;
    }
    // Missing fields become empty texts or false, so an account without emailVerified counts as
    // unverified.
    const QJsonObject user = users.first().toObject();
    result.status = IdentityLookup::Status::Found;
    result.account.localId = user.value(QStringLiteral("localId")).toString();
    result.account.email = user.value(QStringLiteral("email")).toString();
    result.account.emailVerified = user.value(QStringLiteral("emailVerified")).toBool(false);
    result.account.disabled = user.value(QStringLiteral("disabled")).toBool(false);
    return result;
}

} // namespace kestrel::backend
