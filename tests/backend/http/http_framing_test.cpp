// The server's HTTP framing against a stack of its own with short timeouts and a 1 MiB body limit:
// pipelined answers in order, closing, refused framing, limits before the bytes are kept, timeouts.
#include "backend/server/db/pg_pool.h"
#include "tests/backend/http/raw_http.h"
#include "tests/backend/support/private_stack.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace {

using kestrel::test::RawHttp;

constexpr int kHeaderTimeoutMs = 600;
constexpr int kIdleTimeoutMs = 900;
constexpr qint64 kMaxBody = 1024 * 1024;
constexpr int kStatementTimeoutMs = 1500;

class HttpFraming : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_stack = std::make_unique<kestrel::test::PrivateStack>(
            QStringLiteral("http-framing"),
            QHash<QString, QString>{{QStringLiteral("KESTREL_BACKEND_ARGS"),
                                     QStringLiteral("--header-timeout-ms %1 --idle-timeout-ms %2 --max-body-bytes %3"
                                                    " --statement-timeout-ms %4")
                                         .arg(kHeaderTimeoutMs)
                                         .arg(kIdleTimeoutMs)
                                         .arg(kMaxBody)
                                         .arg(kStatementTimeoutMs)}});
        s_started = s_stack->run(QStringLiteral("start"));
        if (!s_started)
            return;
        s_port = QUrl(s_stack->value(QStringLiteral("KESTREL_BACKEND_URL"))).port();
        s_key = s_stack->value(QStringLiteral("KESTREL_ANON_KEY")).toUtf8();
        const QByteArray conninfo = QStringLiteral("host=%1 port=%2 dbname=kestrel user=postgres passfile=%3/secrets/pgpass_superuser")
                                        .arg(s_stack->value(QStringLiteral("KESTREL_PG_SOCKET_DIR")),
                                             s_stack->value(QStringLiteral("KESTREL_PG_PORT")), s_stack->runDir())
                                        .toUtf8();
        kestrel::backend::PgPool pool(conninfo, 1);
        auto connection = pool.acquire();
        // Answers late, so an answer that overtakes it shows.
        connection->exec("create function public.slow_echo(v int) returns int language sql"
                         " as 'select v from pg_sleep(0.3)'");
        connection->exec("grant execute on function public.slow_echo(int) to anon");
        // Which database session served a call, a call that fails, and one that outlives the timeout.
        connection->exec("create function public.session_pid() returns int language sql as 'select pg_backend_pid()'");
        connection->exec("create function public.fail_now() returns int language plpgsql"
                         " as $$ begin raise exception 'failed on purpose'; end $$");
        connection->exec("create function public.sleep_long() returns int language sql as 'select 1 from pg_sleep(30)'");
        connection->exec("grant execute on function public.session_pid(), public.fail_now(), public.sleep_long() to anon");
    }

    static void TearDownTestSuite()
    {
        if (s_stack)
            s_stack->run(QStringLiteral("destroy"));
        s_stack.reset();
    }

    void SetUp() override { ASSERT_TRUE(s_started) << "the private stack did not start"; }

    static QByteArray get(const QByteArray &path, const QByteArray &extra = {})
    {
        return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + s_key + "\r\n" + extra + "\r\n";
    }

    static QByteArray post(const QByteArray &path, const QByteArray &body, const QByteArray &extra = {})
    {
        return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + s_key +
               "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra +
               "\r\n" + body;
    }

    static qint64 backendRssKb()
    {
        QFile pidFile(s_stack->runDir() + QStringLiteral("/pids/backend.pid"));
        if (!pidFile.open(QIODevice::ReadOnly))
            return -1;
        QFile status(QStringLiteral("/proc/%1/status").arg(QString::fromLatin1(pidFile.readAll().trimmed())));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
        return -1;
    }

    static inline std::unique_ptr<kestrel::test::PrivateStack> s_stack;
    static inline bool s_started = false;
    static inline quint16 s_port = 0;
    static inline QByteArray s_key;
};

TEST_F(HttpFraming, PipelinedRequestsAreAnsweredInOrder)
{
    RawHttp http(s_port);
    ASSERT_TRUE(http.connected());
    // The slow call first: the quick ones behind it must wait for it.
    ASSERT_TRUE(http.send(post("/rest/v1/rpc/slow_echo", R"({"v":7})") + get("/health") + get("/nowhere") +
                          post("/rest/v1/rpc/slow_echo", R"({"v":8})")));
    const auto first = http.read();
    const auto second = http.read();
    const auto third = http.read();
    const auto fourth = http.read();
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body, "7");
    EXPECT_EQ(second.status, 200);
    EXPECT_TRUE(second.body.contains("ok")) << second.body.constData();
    EXPECT_EQ(third.status, 404);
    EXPECT_EQ(fourth.status, 200);
    EXPECT_EQ(fourth.body, "8");
    // Still open for more.
    ASSERT_TRUE(http.send(get("/health")));
    EXPECT_EQ(http.read().status, 200);
}

// Upgrades the realtime service refuses at once (a bad key after the handshake, a handshake without
// its key) hand their socket over and see it deleted straight away, many times over: the server
// keeps serving.
TEST_F(HttpFraming, RefusedWebSocketUpgradesLeaveTheServerServing)
{
    const QByteArray upgrade = "GET /realtime/v1/websocket?vsn=1.0.0&apikey=%1 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n";
    const QByteArray withKey = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    for (int round = 0; round < 300; ++round) {
        RawHttp http(s_port);
        ASSERT_TRUE(http.connected());
        const QByteArray key = round % 2 ? QByteArray("not-a-key") : s_key;
        ASSERT_TRUE(http.send(QByteArray(upgrade).replace("%1", key) + (round % 2 ? withKey : QByteArray("\r\n"))));
        ASSERT_TRUE(http.closedWithin(5000)) << "round " << round;
    }
    RawHttp http(s_port);
    ASSERT_TRUE(http.send(get("/health") + post("/rest/v1/rpc/session_pid", "{}")));
    EXPECT_EQ(http.read().status, 200);
    EXPECT_EQ(http.read().status, 200);
}

// Requests that need one statement are answered on the socket's own thread; whatever becomes of
// the statement, the database connection goes back to the pool fit for the next request.
TEST_F(HttpFraming, AStatementThatFailsTimesOutOrIsAbandonedLeavesItsConnectionClean)
{
    RawHttp http(s_port);
    ASSERT_TRUE(http.connected());
    auto call = [&](const QByteArray &function, const QByteArray &body = "{}") {
        EXPECT_TRUE(http.send(post("/rest/v1/rpc/" + function, body)));
        return http.read(10'000);
    };
    const auto first = call("session_pid");
    ASSERT_EQ(first.status, 200) << first.body.constData();

    // A failed statement is rolled back on its connection, which is kept (the last one back is
    // the next one out) and no longer in the failed transaction.
    const auto failed = call("fail_now");
    EXPECT_EQ(failed.status, 400) << failed.body.constData();
    EXPECT_TRUE(failed.body.contains("failed on purpose")) << failed.body.constData();
    const auto afterFailure = call("session_pid");
    EXPECT_EQ(afterFailure.status, 200) << afterFailure.body.constData();
    EXPECT_EQ(afterFailure.body, first.body) << "the connection was dropped instead of rolled back";

    // The statement timeout ends a statement that runs too long, and only that request.
    QElapsedTimer clock;
    clock.start();
    const auto timedOut = call("sleep_long");
    EXPECT_EQ(timedOut.status, 500) << timedOut.body.constData();
    EXPECT_TRUE(timedOut.body.contains("57014")) << timedOut.body.constData();
    EXPECT_LT(clock.elapsed(), kStatementTimeoutMs + 3000);
    EXPECT_EQ(call("slow_echo", R"({"v":5})").body, "5");

    // A client gone while its statement runs: its connection must not come back mid-statement,
    // or the next request would read the abandoned one's answer.
    for (int round = 0; round < 3; ++round) {
        {
            RawHttp gone(s_port);
            ASSERT_TRUE(gone.send(post("/rest/v1/rpc/slow_echo", R"({"v":1})")));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const auto next = call("slow_echo", QByteArray(R"({"v":)") + QByteArray::number(100 + round) + "}");
        EXPECT_EQ(next.status, 200);
        EXPECT_EQ(next.body, QByteArray::number(100 + round));
    }
}

TEST_F(HttpFraming, CloseAfterTheAnswerWhenAskedOrOnHttp10)
{
    const struct {
        const char *name;
        QByteArray request;
    } cases[] = {
        {"Connection: close", get("/health", "Connection: close\r\n")},
        {"HTTP/1.0", "GET /health HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"},
        {"HTTP/1.0 keep-alive", "GET /health HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RawHttp http(s_port);
        ASSERT_TRUE(http.send(c.request + get("/health")));
        const auto response = http.read();
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.header("connection"), "close");
        // The request pipelined behind it is not answered.
        EXPECT_TRUE(http.closedWithin(2000));
        EXPECT_EQ(http.read(200).status, 0);
    }
}

TEST_F(HttpFraming, AmbiguousFramingIsRefusedAndClosed)
{
    const QByteArray head = "POST /rest/v1/rpc/slow_echo HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + s_key + "\r\n";
    const struct {
        const char *name;
        QByteArray request;
        int status;
    } cases[] = {
        {"two equal lengths", head + "Content-Length: 8\r\nContent-Length: 8\r\n\r\n{\"v\":1}", 400},
        {"two different lengths", head + "Content-Length: 8\r\nContent-Length: 3\r\n\r\n{\"v\":1}", 400},
        {"signed length", head + "Content-Length: +8\r\n\r\n{\"v\":1} ", 400},
        {"negative length", head + "Content-Length: -1\r\n\r\n", 400},
        {"length list", head + "Content-Length: 8, 8\r\n\r\n{\"v\":1} ", 400},
        {"length and chunked", head + "Content-Length: 8\r\nTransfer-Encoding: chunked\r\n\r\n8\r\n{\"v\":1} \r\n0\r\n\r\n", 400},
        {"chunked then length", head + "Transfer-Encoding: chunked\r\nContent-Length: 8\r\n\r\n8\r\n{\"v\":1} \r\n0\r\n\r\n", 400},
        {"unknown coding", head + "Transfer-Encoding: gzip\r\n\r\n", 501},
        {"space before colon", head + "Content-Length : 8\r\n\r\n{\"v\":1} ", 400},
        {"folded header", head + "X-A: 1\r\n 2\r\nContent-Length: 8\r\n\r\n{\"v\":1} ", 400},
        {"bad chunk size", head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"version 2", "GET /health HTTP/2.0\r\n\r\n", 505},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RawHttp http(s_port);
        // A smuggled request after the first must never be answered.
        ASSERT_TRUE(http.send(c.request + get("/health")));
        EXPECT_EQ(http.read().status, c.status);
        EXPECT_TRUE(http.closedWithin(3000));
        EXPECT_EQ(http.read(200).status, 0);
    }
}

TEST_F(HttpFraming, ChunkedBodiesAndExpectContinue)
{
    {
        RawHttp http(s_port);
        ASSERT_TRUE(http.send("POST /rest/v1/rpc/slow_echo HTTP/1.1\r\nHost: x\r\napikey: " + s_key +
                              "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
                              "3;ext=1\r\n{\"v\r\n5\r\n\":42}\r\n0\r\nX-Trailer: t\r\n\r\n"));
        const auto response = http.read();
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, "42");
    }
    {
        RawHttp http(s_port);
        const QByteArray body = R"({"v":5})";
        ASSERT_TRUE(http.send("POST /rest/v1/rpc/slow_echo HTTP/1.1\r\nHost: x\r\napikey: " + s_key +
                              "\r\nContent-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\n\r\n"));
        // The body goes only after the go-ahead.
        EXPECT_EQ(http.read(3000).status, 100);
        ASSERT_TRUE(http.send(body));
        const auto response = http.read();
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, "5");
    }
    {
        RawHttp http(s_port);
        ASSERT_TRUE(http.send("POST /storage/v1/object/any/x.bin HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: " +
                              QByteArray::number(kMaxBody + 1) + "\r\n\r\n"));
        // Too large: refused at once, without a go-ahead.
        EXPECT_EQ(http.read(3000).status, 413);
        EXPECT_TRUE(http.closedWithin(3000));
    }
}

TEST_F(HttpFraming, LimitsAreCheckedBeforeTheBytesAreKept)
{
    const QByteArray longPath = "/rest/v1/x?" + QByteArray(9000, 'a');
    QByteArray manyHeaders;
    for (int i = 0; i < 200; ++i)
        manyHeaders += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(200, 'b') + "\r\n";
    const struct {
        const char *name;
        QByteArray start; // sent, and the answer read, before anything else goes
        int status;
    } cases[] = {
        // No line end yet: the limit fires on the bytes alone.
        {"request line", "GET " + longPath, 414},
        {"headers", "GET /health HTTP/1.1\r\n" + manyHeaders, 431},
        {"announced body", "POST /rest/v1/rpc/slow_echo HTTP/1.1\r\nContent-Length: 104857600\r\n\r\n", 413},
        {"announced body elsewhere", "PUT /anything HTTP/1.1\r\nContent-Length: 104857600\r\n\r\n", 413},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RawHttp http(s_port);
        ASSERT_TRUE(http.send(c.start));
        const auto response = http.read(3000);
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.header("connection"), "close");
        EXPECT_TRUE(http.closedWithin(4000));
    }

    // A chunked body has no length up front: it is cut off as it passes the limit, and what came
    // before is not kept.
    const qint64 before = backendRssKb();
    RawHttp http(s_port);
    ASSERT_TRUE(http.send("POST /functions/v1/anything HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"));
    const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, 'c') + "\r\n";
    int status = 0;
    for (int i = 0; i < 64 && status == 0; ++i) {
        if (!http.send(chunk))
            break;
        status = http.read(i < 15 ? 0 : 200).status;
    }
    if (status == 0)
        status = http.read(3000).status;
    EXPECT_EQ(status, 413);
    EXPECT_TRUE(http.closedWithin(4000));
    EXPECT_LT(backendRssKb() - before, 16 * 1024) << "the server kept what it refused";
}

// Each surface has its own body limit, checked while a chunked body arrives, and answers it in its
// own error shape.
TEST_F(HttpFraming, EachSurfaceRefusesItsOwnBodyLimitWhileTheBodyArrives)
{
    const struct {
        const char *path;
        qint64 limit;
        const char *field; // a field of that surface's error shape
    } cases[] = {
        {"/functions/v1/repair-legacy-account", 64 * 1024, "error"},
        {"/rest/v1/rpc/slow_echo", kMaxBody, "hint"},
        {"/auth/v1/signup", kMaxBody, "error_code"},
        {"/storage/v1/object/sign/any", kMaxBody, "statusCode"},
    };
    const QByteArray chunk = "4000\r\n" + QByteArray(0x4000, ' ') + "\r\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        RawHttp http(s_port);
        ASSERT_TRUE(http.send(QByteArray("POST ") + c.path + " HTTP/1.1\r\nHost: x\r\napikey: " + s_key +
                              "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"));
        qint64 sent = 0;
        RawHttp::Response refused;
        while (refused.status == 0 && sent < 4 * kMaxBody) {
            if (!http.send(chunk))
                break;
            sent += 0x4000;
            refused = http.read(sent > c.limit ? 50 : 0);
        }
        if (refused.status == 0)
            refused = http.read(3000);
        EXPECT_EQ(refused.status, 413);
        EXPECT_TRUE(QJsonDocument::fromJson(refused.body).object().contains(QLatin1String(c.field))) << refused.body.constData();
        // Answered soon after the limit passed, long before the server's own limit for the small one.
        EXPECT_LT(sent, c.limit + 512 * 1024);
        EXPECT_TRUE(http.closedWithin(4000));
    }
}

TEST_F(HttpFraming, SlowHeadersAndIdleConnectionsAreClosed)
{
    QElapsedTimer clock;
    {
        RawHttp http(s_port);
        clock.start();
        ASSERT_TRUE(http.send("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
        // Trickling more bytes does not buy more time.
        for (int i = 0; i < 4; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kHeaderTimeoutMs / 4));
            http.send("X-Slow: 1\r\n");
        }
        EXPECT_EQ(http.read(3000).status, 408);
        EXPECT_TRUE(http.closedWithin(3000));
        EXPECT_LT(clock.elapsed(), kHeaderTimeoutMs + 1500);
    }
    {
        // A socket that never says anything.
        RawHttp http(s_port);
        clock.start();
        EXPECT_TRUE(http.closedWithin(kHeaderTimeoutMs + 3000));
        EXPECT_GE(clock.elapsed(), kHeaderTimeoutMs - 100);
    }
    {
        RawHttp http(s_port);
        // Requests within the idle time keep the connection.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(http.send(get("/health")));
            EXPECT_EQ(http.read().status, 200);
            std::this_thread::sleep_for(std::chrono::milliseconds(kIdleTimeoutMs / 3));
        }
        clock.start();
        EXPECT_TRUE(http.closedWithin(kIdleTimeoutMs + 3000));
        EXPECT_GE(clock.elapsed(), kIdleTimeoutMs / 2);
    }
    {
        // A body that stops arriving.
        RawHttp http(s_port);
        ASSERT_TRUE(http.send("POST /rest/v1/rpc/slow_echo HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"v\":"));
        EXPECT_EQ(http.read(kIdleTimeoutMs + 3000).status, 408);
        EXPECT_TRUE(http.closedWithin(3000));
    }
}

} // namespace
