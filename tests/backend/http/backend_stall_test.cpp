// A database that stops answering for ten seconds under a write load: /health keeps answering, a
// request that cannot get a connection in time gets 503 instead of waiting for ever, and once the
// database moves again every write reported as saved is there exactly once and nothing else is.
// The Data API answers a pool time-out as its hosted original does: 504 with code PGRST003.
#include "backend/server/db/pg_pool.h"
#include "tests/backend/http/raw_http.h"
#include "tests/backend/support/private_stack.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QUrl>
#include <QUuid>

#include <signal.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using kestrel::test::RawHttp;

// The cluster's processes: the postmaster first, then its children.
std::vector<pid_t> postgresProcesses(const QString &runDir)
{
    // The first line of postmaster.pid is the server's process id. An empty list means the file
    // could not be read or held no usable id.
    std::vector<pid_t> pids;
    QFile pidFile(runDir + QStringLiteral("/pg/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return pids;
    const pid_t postmaster = pidFile.readLine().trimmed().toInt();
    if (postmaster <= 0)
        return pids;
    pids.push_back(postmaster);
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        // /proc also holds entries that are no processes; only names that are numbers count.
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        // A process may end between the listing and this open, and is then passed over.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:") && line.mid(5).trimmed().toInt() == postmaster)
                pids.push_back(pid);
        }
    }
    return pids;
}

// One write as its client saw it. The status stays 0 if the request could not be sent, and the
// amount is kept in whole cents so that sums compare exactly.
struct Outcome {
    QByteArray id;
    qint64 cents = 0;
    int status = 0;
};

TEST(BackendStall, FrozenDatabaseLosesNothingAndHealthAnswers)
{
    // Twelve writers share four database connections, so a frozen database soon holds them all.
    // Further requests then run into the one-second wait, well within the ten seconds of the
    // freeze.
    kestrel::test::PrivateStack stack(
        QStringLiteral("backend-stall"),
        {{QStringLiteral("KESTREL_BACKEND_ARGS"), QStringLiteral("--workers 8 --db-connections 4 --db-pool-wait-ms 1000")}});
    kestrel::test::PrivateStackTeardown teardown(stack);
    ASSERT_TRUE(stack.run(QStringLiteral("start")));
    const quint16 port = QUrl(stack.value(QStringLiteral("KESTREL_BACKEND_URL"))).port();
    const QByteArray key = stack.value(QStringLiteral("KESTREL_ANON_KEY")).toUtf8();
    const QByteArray conninfo = QStringLiteral("host=%1 port=%2 dbname=kestrel user=postgres passfile=%3/secrets/pgpass_superuser")
                                    .arg(stack.value(QStringLiteral("KESTREL_PG_SOCKET_DIR")),
                                         stack.value(QStringLiteral("KESTREL_PG_PORT")), stack.runDir())
                                    .toUtf8();
    {
        // A block of its own, so the connection is gone before the load starts.
        kestrel::backend::PgPool pool(conninfo, 1);
        auto connection = pool.acquire();
        // No key on purpose: a write stored twice would show.
        connection->exec("create table public.stall_payment (request_id uuid not null, amount numeric(12, 2) not null)");
        connection->exec("grant insert on public.stall_payment to anon");
    }

    // Shared with the writers: running ends their loops, and the mutex guards outcomes for as long
    // as they run.
    std::atomic<bool> running{true};
    std::mutex mutex;
    std::vector<Outcome> outcomes;
    std::vector<std::thread> threads;
    for (int t = 0; t < 12; ++t) {
        threads.emplace_back([&, t] {
            for (qint64 n = 0; running; ++n) {
                Outcome outcome;
                outcome.id = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
                // Gives 1 to 100000 cents, varied by thread and round. Thread 1 in round 1 gets 1
                // + (7919 + 104729) % 100000 = 12649, sent as 126.49; the padding turns 5 cents
                // into 05.
                outcome.cents = 1 + (t * 7919 + n * 104729) % 100'000;
                const QByteArray body = "{\"request_id\":\"" + outcome.id + "\",\"amount\":\"" +
                                        QByteArray::number(outcome.cents / 100) + '.' +
                                        QByteArray::number(outcome.cents % 100).rightJustified(2, '0') + "\"}";
                // A new connection for every write, so a reply cannot be matched to the wrong
                // request.
                RawHttp http(port);
                if (http.send("POST /rest/v1/stall_payment HTTP/1.1\r\nHost: x\r\napikey: " + key +
                              "\r\nContent-Type: application/json\r\nPrefer: return=minimal\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\n\r\n" + body))
                    outcome.status = http.read(60'000).status;
                // Taken only to append: holding it during the request would make the writers take
                // turns and remove the load.
                const std::lock_guard lock(mutex);
                outcomes.push_back(outcome);
            }
        });
    }
    // Runs twice, once by hand and once from the guard below; joinable() makes the second run do
    // nothing.
    const auto stopLoad = [&] {
        running = false;
        for (std::thread &thread : threads) {
            if (thread.joinable())
                thread.join();
        }
    };
    // A failed ASSERT returns early, and destroying a thread that was not joined ends the whole
    // program. Declared after the threads, this guard is destroyed before them and joins them
    // first.
    struct JoinOnExit {
        std::function<void()> stop;
        ~JoinOnExit() { stop(); }
    } joinOnExit{stopLoad};

    // Two seconds of ordinary load, so the backend's connections are open and their server
    // processes are among those listed next.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::vector<pid_t> frozen = postgresProcesses(stack.runDir());
    ASSERT_GT(frozen.size(), 1u);
    // The postmaster is first in the list, so it can start no new process while its children are
    // being stopped.
    for (const pid_t pid : frozen)
        ::kill(pid, SIGSTOP);
    // Outcomes are only ever appended, so this index splits those recorded earlier from those that
    // follow.
    std::size_t answeredBeforeFreeze = 0;
    {
        const std::lock_guard lock(mutex);
        answeredBeforeFreeze = outcomes.size();
    }

    qint64 slowestHealthMs = 0;
    int healthOk = 0;
    QElapsedTimer frozenFor;
    frozenFor.start();
    // With a pause of 250 ms, ten seconds leave room for about 40 rounds at most; more than 30
    // good answers are expected below, so /health must stay quick throughout.
    while (frozenFor.elapsed() < 10'000) {
        QElapsedTimer clock;
        clock.start();
        RawHttp http(port);
        if (http.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n") && http.read(5000).status == 200)
            ++healthOk;
        slowestHealthMs = std::max(slowestHealthMs, clock.elapsed());
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    int unavailableWhileFrozen = 0;
    {
        const std::lock_guard lock(mutex);
        // Counted before the processes are woken, so these 504 answers belong to the freeze.
        for (std::size_t i = answeredBeforeFreeze; i < outcomes.size(); ++i)
            unavailableWhileFrozen += outcomes[i].status == 504;
    }
    for (const pid_t pid : frozen)
        ::kill(pid, SIGCONT);

    // Served again once it moves.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // The three seconds let held-up requests finish. A 201 recorded from this index on therefore
    // shows new writes being served, not old ones completing.
    std::size_t afterResume = 0;
    {
        const std::lock_guard lock(mutex);
        afterResume = outcomes.size();
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // The writers must have ended here, because outcomes is read without the lock from now on.
    stopLoad();

    EXPECT_GT(healthOk, 30);
    EXPECT_LT(slowestHealthMs, 1000) << "/health waited on the database";
    EXPECT_GT(unavailableWhileFrozen, 0) << "no request gave up waiting for a connection";

    QHash<QByteArray, qint64> saved;
    QHash<int, int> statuses;
    for (const Outcome &outcome : outcomes) {
        ++statuses[outcome.status];
        if (outcome.status >= 200 && outcome.status < 300)
            saved.insert(outcome.id, outcome.cents);
    }
    // Any other status fails too, including the 0 of a request that was never sent: each client
    // must have had a clear answer.
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it)
        EXPECT_TRUE(it.key() == 201 || it.key() == 504) << it.value() << " answers with status " << it.key();
    int savedAfterResume = 0;
    for (std::size_t i = afterResume; i < outcomes.size(); ++i)
        savedAfterResume += outcomes[i].status == 201;
    EXPECT_GT(savedAfterResume, 0);

    // Reads the table directly as the superuser, not through the backend whose answers are being
    // checked.
    kestrel::backend::PgPool pool(conninfo, 1);
    auto connection = pool.acquire();
    // One row for each request id, so a count other than 1 reveals a write stored more than once.
    const auto rows = connection->exec("select request_id::text, count(*), sum(amount * 100)::bigint"
                                       " from public.stall_payment group by request_id");
    qint64 storedCents = 0;
    int storedTwice = 0;
    int notReported = 0;
    for (int row = 0; row < rows.rows(); ++row) {
        storedTwice += rows.value(row, 1) != "1";
        // A client told 504 takes its write as not saved, so a stored row without a 201 counts
        // against the backend.
        notReported += !saved.contains(rows.value(row, 0));
        storedCents += rows.value(row, 2).toLongLong();
    }
    qint64 savedCents = 0;
    for (const qint64 cents : std::as_const(saved))
        savedCents += cents;
    EXPECT_EQ(storedTwice, 0);
    EXPECT_EQ(notReported, 0) << "rows stored for requests not answered as saved";
    // With no unreported rows, equal numbers mean that both sides hold the same ids; the sums then
    // compare the amounts.
    EXPECT_EQ(rows.rows(), saved.size()) << "rows answered as saved are missing";
    EXPECT_EQ(storedCents, savedCents);
}

} // namespace
