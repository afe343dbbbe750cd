#include "backend/server/http/worker_pool.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kestrel::backend {
namespace {

// Many more tasks than threads, given from several threads at once while earlier ones run: every
// task runs exactly once, never more at a time than there are workers, and waitForDone returns
// only after the queued ones ran.
TEST(WorkerPool, RunsEveryTaskOnceOnAtMostItsThreads)
{
    constexpr int kThreads = 4;
    constexpr int kGivers = 3;
    constexpr int kTasksEach = 400;
    std::vector<std::atomic<int>> runs(kGivers * kTasksEach);
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    {
        WorkerPool pool(kThreads, QStringLiteral("test-worker"));
        std::vector<std::thread> givers;
        for (int g = 0; g < kGivers; ++g) {
            givers.emplace_back([&, g] {
                for (int i = 0; i < kTasksEach; ++i) {
                    pool.start([&, slot = g * kTasksEach + i] {
                        const int now = ++running;
                        int seen = mostAtOnce.load();
                        while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
                        }
                        if (slot % 50 == 0)
                            std::this_thread::sleep_for(std::chrono::milliseconds(2));
                        ++runs[static_cast<std::size_t>(slot)];
                        --running;
                    });
                }
            });
        }
        for (std::thread &giver : givers)
            giver.join();
        pool.waitForDone();
        for (std::size_t slot = 0; slot < runs.size(); ++slot)
            ASSERT_EQ(runs[slot].load(), 1) << "task " << slot;
        EXPECT_LE(mostAtOnce.load(), kThreads);

        // Stopped: later tasks are dropped, and a second wait returns at once.
        std::atomic<bool> ranLate{false};
        pool.start([&] { ranLate = true; });
        pool.waitForDone();
        EXPECT_FALSE(ranLate.load());
    }
}

} // namespace
} // namespace kestrel::backend
