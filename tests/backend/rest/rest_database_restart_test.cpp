// Stopping PostgreSQL under load: requests get 503 (never a crash, never a 500), the server serves
// again once the database is back, and no write is left half done. Runs its own stack, since it
// stops the database under it.
#include "backend/server/db/pg_pool.h"
#include "tests/backend/support/private_stack.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QUrl>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

namespace {

// Runs a private stack through four phases while eight threads send reads and inserts over raw
// sockets, and tallies the status codes per phase. The main thread moves the shared phase number:
// 1 until the stop has finished, 2 while the database is down, 3 during the start, 4 after the
// wait for a read to return 200. A mutex guards the tally until the load threads are joined; the
// checks read it afterwards without the lock. SQL for setup and the final row check goes straight
// to PostgreSQL as superuser, past the server under test.
struct PrivateStack : kestrel::test::PrivateStack {
    PrivateStack()
        : kestrel::test::PrivateStack(QStringLiteral("rest-restart"))
    {
    }

    // Opens a one-connection pool for the call, so no connection is carried over the restart.
    // Returns the first column of the first row, or an empty array when the statement gives no
    // rows, as for create table.
    QByteArray superuser(const QByteArray &sql) const
    {
        const QByteArray conninfo = QStringLiteral("host=%1 port=%2 dbname=kestrel user=postgres passfile=%3/secrets/pgpass_superuser")
                                        .arg(value(QStringLiteral("KESTREL_PG_SOCKET_DIR")),
                                             value(QStringLiteral("KESTREL_PG_PORT")), runDir())
                                        .toUtf8();
        kestrel::backend::PgPool pool(conninfo, 1);
        auto connection = pool.acquire();
        const auto result = connection->exec(sql);
        return result.rows() > 0 ? result.value(0, 0) : QByteArray();
    }

    // pg_ctl on the stack's cluster, as the user the stack runs PostgreSQL as.
    bool pgCtl(const QStringList &arguments) const
    {
        QStringList command{QStringLiteral("/usr/lib/postgresql/15/bin/pg_ctl"), QStringLiteral("-D"), runDir() + QStringLiteral("/pg")};
        command += arguments;
        // pg_ctl refuses to run as root, so root goes through runuser. The "--" keeps runuser from
        // reading pg_ctl's own options, such as -D.
        if (geteuid() == 0)
            command = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("kestrel-pg"), QStringLiteral("--")} + command;
        const QString program = command.takeFirst();
        // execute() waits for the program and gives a negative value when it cannot start or
        // crashes, so those count as failure too.
        return QProcess::execute(program, command) == 0;
    }

    // Fast mode disconnects clients instead of waiting for them to leave, and -w returns after the
    // shutdown is complete.
    bool stopPostgres() const { return pgCtl({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w")}); }

    // Back on the same port and socket, so the server's connection string still holds.
    bool startPostgres() const
    {
        // pg_ctl hands this string to a shell, hence the single quotes around the socket
        // directory.
        const QString options = QStringLiteral("-p %1 -k '%2' -c listen_addresses=127.0.0.1")
                                    .arg(value(QStringLiteral("KESTREL_PG_PORT")), value(QStringLiteral("KESTREL_PG_SOCKET_DIR")));
        return pgCtl({QStringLiteral("-l"), runDir() + QStringLiteral("/log/postgres.log"), QStringLiteral("-w"), QStringLiteral("-t"),
                      QStringLiteral("30"), QStringLiteral("-o"), options, QStringLiteral("start")});
    }
};

// One HTTP/1.1 request on a fresh connection; the status, or 0 when the server did not answer.
int httpStatus(quint16 port, const QByteArray &request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Bounds each recv to ten seconds, so a silent server yields 0 instead of blocking a load
    // thread and the join that waits for it.
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    QByteArray reply;
    // MSG_NOSIGNAL turns a write to a closed connection into an error; SIGPIPE would end the whole
    // test process.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::send(fd, request.constData(), request.size(), MSG_NOSIGNAL) == request.size()) {
        char buffer[4096];
        ssize_t n;
        while (!reply.contains("\r\n") && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            reply.append(buffer, n);
    }
    ::close(fd);
    // "HTTP/1.1 " is nine characters long, so "HTTP/1.1 503 ..." gives 503 from position 9.
    return reply.startsWith("HTTP/1.1 ") ? reply.mid(9, 3).toInt() : 0;
}

// Polls until `done` holds; false when `bound` runs out.
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The condition is tested before the deadline, so it runs at least once, and a slow check can
    // overrun the bound.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(RestDatabaseRestart, AnswersServiceUnavailableAndRecovers)
{
    PrivateStack stack;
    // Whatever happens, the private stack goes away with the test.
    kestrel::test::PrivateStackTeardown teardown(stack);
    ASSERT_TRUE(stack.run(QStringLiteral("start")));
    const quint16 port = QUrl(stack.value(QStringLiteral("KESTREL_BACKEND_URL"))).port();
    const QByteArray key = stack.value(QStringLiteral("KESTREL_ANON_KEY")).toUtf8();
    ASSERT_NE(port, 0);
    stack.superuser("create table public.restart_probe (batch text not null, k int not null)");
    stack.superuser("grant select, insert on public.restart_probe to anon");

    const QByteArray headers = "Host: 127.0.0.1\r\napikey: " + key + "\r\nConnection: close\r\n";
    const QByteArray read = "GET /rest/v1/restart_probe?select=k&limit=1 HTTP/1.1\r\n" + headers + "\r\n";
    // Both rows share a fresh batch id in one request. A batch with a single row at the end
    // therefore means a half-done write; a batch with none leaves no group to count.
    const auto insert = [&] {
        const QByteArray batch = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        const QByteArray body = "[{\"batch\":\"" + batch + "\",\"k\":1},{\"batch\":\"" + batch + "\",\"k\":2}]";
        return "POST /rest/v1/restart_probe HTTP/1.1\r\n" + headers + "Content-Type: application/json\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };

    std::atomic<int> phase{1};
    std::atomic<bool> running{true};
    std::mutex mutex;
    QHash<int, QHash<int, int>> statusesByPhase;
    // The destructor joins the threads, because a failed ASSERT returns early and destroying a
    // joinable thread terminates the process. Being declared last, it goes before the tally, the
    // mutex and the stack teardown.
    struct Load {
        std::atomic<bool> &running;
        std::vector<std::thread> threads;
        void stop()
        {
            running = false;
            for (std::thread &thread : threads) {
                if (thread.joinable())
                    thread.join();
            }
        }
        ~Load() { stop(); }
    } load{running, {}};
    for (int i = 0; i < 8; ++i) {
        load.threads.emplace_back([&, i] {
            for (int n = 0; running; ++n) {
                // Read before the request is sent, so a 503 that arrives just after the switch to
                // phase 4 still counts under phase 3.
                const int current = phase;
                // At n = 0 even threads insert and odd ones read, then each alternates.
                const int status = httpStatus(port, (n + i) % 2 ? read : insert());
                std::lock_guard lock(mutex);
                ++statusesByPhase[current][status];
            }
        });
    }

    // A phase lasts until it has as many answers as a few requests of every load thread.
    const auto phaseAnswered = [&](int which) {
        return waitUntil(
            [&] {
                std::lock_guard lock(mutex);
                int answers = 0;
                for (const int count : std::as_const(statusesByPhase[which]))
                    answers += count;
                // A total over all eight threads, so four each on average.
                return answers >= 32;
            },
            std::chrono::seconds(30));
    };
    ASSERT_TRUE(phaseAnswered(1));
    ASSERT_TRUE(stack.stopPostgres());
    // Set after the stop returns; 503s from the shutdown itself fall under phase 1, which is only
    // required to have some successes.
    phase = 2;
    ASSERT_TRUE(phaseAnswered(2));
    phase = 3;
    // A busy machine can make the first start miss its wait; one more try, then the log says why.
    bool restarted = stack.startPostgres();
    if (!restarted) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        restarted = stack.startPostgres();
    }
    if (!restarted) {
        QFile log(stack.runDir() + QStringLiteral("/log/postgres.log"));
        if (log.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "%s\n", log.readAll().right(3000).constData());
    }
    ASSERT_TRUE(restarted);
    const bool back = waitUntil([&] { return httpStatus(port, read) == 200; }, std::chrono::seconds(20));
    phase = 4;
    EXPECT_TRUE(phaseAnswered(4));
    load.stop();

    EXPECT_TRUE(back) << "the server did not serve again after the database came back";
    EXPECT_GT(statusesByPhase[1][200] + statusesByPhase[1][201], 0);
    EXPECT_GT(statusesByPhase[2][503], 0) << "requests while the database was down should get 503";
    // Covers all phases, so an unanswered request, booked as 0, fails here as a 500 does.
    for (auto phaseIt = statusesByPhase.cbegin(); phaseIt != statusesByPhase.cend(); ++phaseIt) {
        for (auto it = phaseIt->cbegin(); it != phaseIt->cend(); ++it) {
            EXPECT_TRUE(it.key() == 200 || it.key() == 201 || it.key() == 503)
                << "phase " << phaseIt.key() << ": " << it.value() << " answers with status " << it.key();
        }
    }
    EXPECT_EQ(statusesByPhase[4].value(503), 0) << "503 after the database was back";
    EXPECT_GT(statusesByPhase[4][200] + statusesByPhase[4][201], 0);
    // Each insert wrote both of its rows or neither.
    EXPECT_EQ(stack.superuser("select count(*) from (select batch from public.restart_probe group by batch"
                              " having count(*) <> 2) half"),
              "0");
}

} // namespace
