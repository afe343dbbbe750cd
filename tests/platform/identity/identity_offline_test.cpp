// The client without the emulator: restoring a sign-in, and answers the emulator never gives
// (throttling, revoked tokens, broken gateways, no answer at all) from a loopback server.
#include "tests/platform/identity/identity_test_support.h"
#include "tests/support/loopback_http_server.h"

#include "platform/secrets/memory_credential_store.h"

#include <QJsonDocument>

#include <functional>

namespace kestrel::identity::test {
namespace {

using kestrel::test::LoopbackHttpServer;

// The last two parts repeat the project id and API key set in client(). Change one without the
// other and the client no longer finds the records these tests save.
const QString kStorageKey = QStringLiteral("identity-user:demo-offline:k");

// A negative secondsLeft gives a token that has already expired, which forces getIdToken to renew
// it; 3600 leaves an hour, so no renewal is due.
IdentityUser savedUser(qint64 secondsLeft)
{
    IdentityUser user;
    user.uid = QStringLiteral("restored-uid");
    user.email = QStringLiteral("owner@example.com");
    user.idToken = QStringLiteral("saved-id-token");
    user.refreshToken = QStringLiteral("saved-refresh-token");
    user.expiresAt = QDateTime::currentDateTimeUtc().addSecs(secondsLeft);
    return user;
}

// Each test gets a new fixture and so an empty store. Clients made within one test share that
// store, which is how a restart is played: save a record, then make a client.
class IdentityOfflineTest : public ::testing::Test {
protected:
    // The emulator host option steers the client's requests to a loopback address, so a test
    // decides what answer comes back, if any.
    std::unique_ptr<IdentityClient> client(const QString &host)
    {
        IdentityOptions options;
        options.apiKey = QStringLiteral("k");
        options.projectId = QStringLiteral("demo-offline");
        options.emulatorHost = host;
        auto made = std::make_unique<IdentityClient>(options, store);
        // Keeps the silent server case short: without an answer, the request ends after half a
        // second instead of the client's own default.
        made->setRequestTimeout(std::chrono::milliseconds(500));
        return made;
    }
    // Stores the user as the JSON record a client restores from. Call it before the client first
    // reads the store, or the record comes too late for the first event.
    void save(const IdentityUser &user)
    {
        runTask(store.write(kStorageKey, QString::fromUtf8(QJsonDocument(user.toJson()).toJson())));
    }

    secrets::MemoryCredentialStore store;
};

TEST_F(IdentityOfflineTest, FirstEventCarriesTheRestoredUserExactlyOnce)
{
    const IdentityUser saved = savedUser(3600);
    save(saved);
    // Nothing listens on this port, so a request would fail; the token check at the end passes
    // because none is needed.
    auto restarted = client(QStringLiteral("127.0.0.1:%1").arg(LoopbackHttpServer::closedPort()));
    // The recorder connects before initialize(), since an event sent earlier would be missed.
    AuthEvents events(*restarted);
    runTask(restarted->initialize());
    // The second call must not announce the user again: the list below still holds a single uid.
    runTask(restarted->initialize());
    EXPECT_EQ(events.uids, std::vector<QString>{saved.uid});
    ASSERT_TRUE(restarted->currentUser().has_value());
    EXPECT_EQ(*restarted->currentUser(), saved);
    // A token with life left is handed out without asking anyone.
    EXPECT_EQ(runTask(restarted->getIdToken()), saved.idToken);
}

TEST_F(IdentityOfflineTest, FirstEventIsSignedOutWithoutAReadableRecord)
{
    // Three ways to have nothing usable: no record, text that does not parse, and valid JSON with
    // a uid but no refresh token. The empty string selects removal of the record.
    for (const QString &record : {QString(), QStringLiteral("{not json"), QStringLiteral(R"({"uid":"x"})")}) {
        SCOPED_TRACE(record.toStdString());
        if (record.isEmpty())
            runTask(store.remove(kStorageKey));
        else
            runTask(store.write(kStorageKey, record));
        auto restarted = client(QStringLiteral("127.0.0.1:1"));
        AuthEvents events(*restarted);
        runTask(restarted->initialize());
        // A signed-out start is still announced. The one event carries no user, which AuthEvents
        // records as an empty string.
        EXPECT_EQ(events.uids, std::vector<QString>{QString()});
        EXPECT_FALSE(restarted->currentUser().has_value());
    }
}

TEST_F(IdentityOfflineTest, NoAnswerIsANetworkFailureAndChangesNothing)
{
    LoopbackHttpServer silent; // accepts and never answers
    silent.setSilent(true);
    // The two hosts fail differently: the closed port refuses the connection at once, while the
    // silent one runs into the request timeout. Both must give the same code.
    const QString hosts[] = {QStringLiteral("127.0.0.1:%1").arg(LoopbackHttpServer::closedPort()), silent.host()};
    for (const QString &host : hosts) {
        SCOPED_TRACE(host.toStdString());
        auto offline = client(host);
        AuthEvents events(*offline);
        const auto failure = failureOf(offline->signInWithEmailAndPassword(QStringLiteral("a@example.com"), QStringLiteral("secret123")));
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->code(), QLatin1String("network-request-failed")) << failure->toString().toStdString();
        EXPECT_FALSE(offline->currentUser().has_value());
        // initialize() is not called here, so the sign-in itself brings about the first event. The
        // failure must not add a second one.
        EXPECT_EQ(events.uids, std::vector<QString>{QString()});
    }
    // Only the second host can receive a request, and one sign-in was tried on it, so a count of
    // one also shows that a timeout is not retried.
    EXPECT_EQ(silent.requests().size(), 1);
}

TEST_F(IdentityOfflineTest, RenewalWithoutNetworkKeepsTheSignIn)
{
    // The token ran out a minute ago, so getIdToken cannot hand it out and has to ask for a new
    // one.
    const IdentityUser saved = savedUser(-60);
    save(saved);
    auto offline = client(QStringLiteral("127.0.0.1:%1").arg(LoopbackHttpServer::closedPort()));
    AuthEvents events(*offline);
    const auto failure = failureOf(offline->getIdToken());
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code(), QLatin1String("network-request-failed"));
    // A failed connection says nothing about whether the refresh token is still good, so both the
    // user in memory and the stored record must survive for a later attempt.
    EXPECT_TRUE(offline->currentUser().has_value());
    EXPECT_TRUE(store.contains(kStorageKey));
    EXPECT_EQ(events.uids, std::vector<QString>{saved.uid});
}

// Answers only production or a broken gateway gives, through the operation that would meet them.
TEST_F(IdentityOfflineTest, ProviderAnswersBecomeCodesAndRevocationSignsOut)
{
    enum class Call { SignIn, Renewal };
    struct Case {
        const char *name;
        int status;
        QByteArray body;
        QByteArray contentType;
        Call call;
        const char *code;
        // True where the provider has rejected the account or its refresh token during renewal.
        // Gateway trouble and refused sign-ins leave the restored user alone.
        bool signedOutAfter;
    };
    // The message is spliced between two pieces of JSON without escaping, so it must not hold
    // quotes or backslashes. USER_DISABLED gives
    // {"error":{"code":400,"message":"USER_DISABLED","errors":[]}}.
    const auto error = [](const char *message) {
        return QByteArray(R"({"error":{"code":400,"message":")") + message + R"(","errors":[]}})";
    };
    const Case cases[] = {
        {"throttled", 400, error("TOO_MANY_ATTEMPTS_TRY_LATER"), "application/json", Call::SignIn, "too-many-requests", false},
        {"enumeration protection", 400, error("INVALID_LOGIN_CREDENTIALS"), "application/json", Call::SignIn,
         "invalid-credential", false},
        {"gateway page", 502, "<html>Bad Gateway</html>", "text/html", Call::SignIn, "internal-error", false},
        {"success that is not JSON", 200, "<html>portal</html>", "text/html", Call::SignIn, "internal-error", false},
        {"revoked refresh token", 400, error("TOKEN_EXPIRED"), "application/json", Call::Renewal, "user-token-expired", true},
        {"disabled account", 400, error("USER_DISABLED"), "application/json", Call::Renewal, "user-disabled", true},
        {"gateway page on renewal", 503, "busy", "text/plain", Call::Renewal, "internal-error", false},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        LoopbackHttpServer server({{row.status, row.body, row.contentType, {{"Connection", "close"}}}});
        // Saved again for every row because a row that signs out removes the record from the
        // shared store. The expired token makes the renewal rows go to the server.
        save(savedUser(-60));
        auto canned = client(server.host());
        AuthEvents events(*canned);
        // Sign-in rows also start with the restored user, so they show that a refused sign-in does
        // not drop the one already there.
        const auto failure = row.call == Call::SignIn
                                 ? failureOf(canned->signInWithEmailAndPassword(QStringLiteral("a@example.com"),
                                                                                QStringLiteral("secret123")))
                                 : failureOf(canned->getIdToken());
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->code(), QLatin1String(row.code)) << failure->toString().toStdString();
        // The status is the one on the wire, even for the portal page: 200 together with
        // internal-error.
        EXPECT_EQ(failure->status(), row.status);
        // Memory and store must agree. If only the user in memory were cleared, the next start
        // would restore the revoked sign-in.
        EXPECT_EQ(!canned->currentUser().has_value(), row.signedOutAfter);
        EXPECT_EQ(!store.contains(kStorageKey), row.signedOutAfter);
        // A sign-out adds a second event, so the list becomes the restored uid followed by an
        // empty string; otherwise the restored uid stands alone.
        const std::vector<QString> expected = row.signedOutAfter ? std::vector<QString>{QStringLiteral("restored-uid"), QString()}
                                                                 : std::vector<QString>{QStringLiteral("restored-uid")};
        EXPECT_EQ(events.uids, expected);
    }
}

} // namespace
} // namespace kestrel::identity::test
