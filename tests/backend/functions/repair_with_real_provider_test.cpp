// repair-legacy-account set up as against the real identity provider (signatures checked), with a
// fake provider that accepts every token it is shown and publishes a test key. Whatever the fake
// lets through, only a token signed under a published key, for this project, current, and naming
// the looked-up account may change a password.
#include "tests/backend/auth/auth_test_client.h"
#include "tests/backend/functions/test_signing_key.h"
#include "tests/backend/support/http_client.h"
#include "tests/backend/support/stack_env.h"
#include "tests/support/loopback_http_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

namespace kestrel::test {
namespace {

const QString kProject = QStringLiteral("kestrel-provider-test");

// Listening without a port number lets the system choose a free one. The probe closes on return,
// which leaves the port for the backend to bind.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// A second kestrel_backend on the stack's database, pointed at the fake provider.
class ProviderBackend {
public:
    // Returns once /health answers 200, or after 100 attempts with a pause of 100 ms after each
    // failed one. It does not report a failed start itself, so a test has to check answers()
    // before going on.
    explicit ProviderBackend(const QString &providerUrl)
    {
        const StackEnv &env = StackEnv::get();
        const quint16 port = freePort();
        m_url = QStringLiteral("http://127.0.0.1:%1").arg(port);
        // Passes the backend's output through to the test's own, where a failed start can be read.
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        // Database and JWT secret are the stack's, so accounts made through AuthTestClient and the
        // stack's anon key are valid here too; only the storage directory is its own. Look-ups and
        // key fetches both go to the fake provider, and the emulator switch is set to false so
        // that signatures are checked.
        m_process.start(QStringLiteral(KESTREL_BACKEND_PATH),
                        {"--host", "127.0.0.1", "--port", QString::number(port), "--db",
                         QStringLiteral("host=127.0.0.1 port=%1 dbname=kestrel user=authenticator").arg(env.pgPort),
                         "--jwt-secret-file", env.runDir + "/secrets/jwt_secret", "--storage-dir", m_storage.path(),
                         "--identity-endpoint", providerUrl, "--identity-api-key", "test-key", "--identity-project-id",
                         kProject, "--identity-keys-url", providerUrl + "/certs", "--identity-emulator", "false"});
        for (int i = 0; i < 100 && httpRequest("GET", m_url + "/health").status != 200; ++i)
            QThread::msleep(100);
    }
    // Asks the process to end, gives it five seconds, then kills it. The last wait collects a
    // killed process and returns at once if it has already ended.
    ~ProviderBackend()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Sends the anon key as both apikey and bearer token: the caller has no session, and the ID
    // token is the only proof that the account is theirs.
    HttpReply repair(const QString &email, const QString &password, const QByteArray &idToken) const
    {
        const QByteArray anon = StackEnv::get().anonKey;
        return httpRequest("POST", m_url + "/functions/v1/repair-legacy-account",
                           {{"apikey", anon}, {"Authorization", "Bearer " + anon}, {"Content-Type", "application/json"}},
                           QJsonDocument(QJsonObject{{"email", email}, {"password", password}, {"firebase_id_token", QString::fromLatin1(idToken)}})
                               .toJson(QJsonDocument::Compact));
    }
    bool answers() const { return httpRequest("GET", m_url + "/health").status == 200; }

private:
    // Declared before the process and so destroyed after it: the directory is still there while
    // the backend runs.
    QTemporaryDir m_storage;
    QProcess m_process;
    QString m_url;
};

QByteArray unsignedToken(const QJsonObject &claims)
{
    return base64Url(R"({"alg":"none","typ":"JWT"})") + '.' + base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact)) + '.';
}

// The refused tokens come first and the good one last, because the accepted repair replaces the
// password that the checks in between rely on.
TEST(RepairWithRealProvider, OnlyATokenTheFunctionVerifiesChangesThePassword)
{
    const TestSigningKey key;
    const TestSigningKey stranger;
    // A fresh id and address for each run, since the stack's database may still hold the accounts
    // of earlier ones.
    const QString uid = QStringLiteral("provider-uid-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
    const QString email = AuthTestClient::uniqueEmail(QStringLiteral("provider"));
    // The account exists with a known password before any repair, so a change to it would show.
    ASSERT_FALSE(AuthTestClient::newSession(email, QStringLiteral("backend-secret-1")).isEmpty());

    // One answer for every path: the look-up reads "users", the key fetch reads the certificates.
    LoopbackHttpServer provider;
    // The max-age lets the backend keep the keys for ten minutes, which the count of key fetches
    // at the end depends on.
    provider.answer(200, {{"Cache-Control", "public, max-age=600"}},
                    QJsonDocument(QJsonObject{{"users", QJsonArray{QJsonObject{{"localId", uid}, {"email", email}, {"emailVerified", true}}}},
                                              {"k1", QString::fromLatin1(key.certificatePem())}})
                        .toJson(QJsonDocument::Compact));
    const ProviderBackend backend(provider.url());
    ASSERT_TRUE(backend.answers());

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QJsonObject good = idTokenClaims(kProject, uid, now, email);
    // Copies the good claims and replaces one, so each token made with it is wrong in that claim
    // alone.
    auto changed = [&](const char *claim, const QJsonValue &value) {
        QJsonObject claims = good;
        claims.insert(QLatin1String(claim), value);
        return claims;
    };
    const struct {
        const char *name;
        QByteArray token;
    } refused[] = {
        {"unsigned, as the emulator issues them", unsignedToken(good)},
        {"signed by a key the provider does not publish", stranger.sign(good, "k1")},
        {"for another project", key.sign(changed("aud", "another-project"), "k1")},
        {"expired", key.sign(changed("exp", double(now - 10)), "k1")},
        {"for another account than the looked-up one", key.sign(changed("sub", "someone-else"), "k1")},
    };
    // The look-up names the right account every time, so each 401 has to come from the backend's
    // own check of the token.
    for (const auto &c : refused) {
        const HttpReply reply = backend.repair(email, "attacker-choice-1", c.token);
        EXPECT_EQ(reply.status, 401) << c.name << ": " << reply.body.constData();
    }
    // A 401 alone would not show that nothing was written: the password sent with the refused
    // tokens must not work, and the first one still must.
    EXPECT_EQ(AuthTestClient::signIn(email, "attacker-choice-1").status, 400);
    EXPECT_EQ(AuthTestClient::signIn(email, "backend-secret-1").status, 200);

    // Same address and claims as in the unsigned case; the published key's signature is what makes
    // the difference.
    const HttpReply accepted = backend.repair(email, "provider-secret-2", key.sign(good, "k1"));
    EXPECT_EQ(accepted.status, 200) << accepted.body.constData();
    EXPECT_EQ(AuthTestClient::signIn(email, "provider-secret-2").status, 200);

    // The keys were fetched once and then served from the cache.
    int keyFetches = 0;
    // Look-ups arrive at the same server, so requests are told apart by path. The stranger's token
    // also names k1, an id already in the cache, and so gives no reason to fetch again.
    for (const auto &request : provider.requests())
        keyFetches += request.target.startsWith("/certs") ? 1 : 0;
    EXPECT_EQ(keyFetches, 1);
}

} // namespace
} // namespace kestrel::test
