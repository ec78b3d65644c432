#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "parallel.h"

namespace {

// Work of uneven length, so that later items often finish before earlier ones.
uint64_t busyWork(size_t item) {
    uint64_t h = item + 1;
    for (size_t k = 0; k < (item % 7) * 20000; ++k) h = h * 6364136223846793005ULL + 1442695040888963407ULL;
    return h;
}

// Every item runs exactly once, on a worker numbered below the workers that the run can use,
// however the items and the workers compare.
TEST(ForEachItem, RunsEveryItemOnce) {
    const struct {
        size_t count;
        unsigned workers;
    } cases[] = {{0, 4}, {1, 4}, {2, 1}, {2, 2}, {5, 8}, {100, 3}, {1000, 8}, {7, 64}};
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.count) + " items, " + std::to_string(c.workers) + " workers";
        std::unique_ptr<std::atomic<int>[]> runs(new std::atomic<int>[c.count + 1]);
        for (size_t i = 0; i < c.count; ++i) runs[i] = 0;
        std::atomic<unsigned> highestWorker{0};
        std::atomic<uint64_t> sum{0};
        ForEachItem(c.count, c.workers, [&](size_t item, unsigned worker) {
            ++runs[item];
            sum += busyWork(item) & 1;
            unsigned seen = highestWorker;
            while (worker > seen && !highestWorker.compare_exchange_weak(seen, worker)) {
            }
        });
        for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(runs[i], 1) << what << ", item " << i;
        EXPECT_LT(highestWorker, std::max<size_t>(1, std::min<size_t>(c.workers, c.count))) << what;
    }
}

// With one worker, or one item, the calling thread runs the items itself, in order.
TEST(ForEachItem, OneWorkerRunsTheItemsInOrderOnTheCallingThread) {
    for (const auto& [count, workers] : {std::pair<size_t, unsigned>{50, 1}, {1, 8}}) {
        std::vector<size_t> order;
        bool elsewhere = false;
        const std::thread::id caller = std::this_thread::get_id();
        ForEachItem(count, workers, [&](size_t item, unsigned worker) {
            elsewhere = elsewhere || std::this_thread::get_id() != caller || worker != 0;
            order.push_back(item);
        });
        EXPECT_FALSE(elsewhere);
        ASSERT_EQ(order.size(), count);
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(order[i], i);
    }
}

// Each item is delivered on the calling thread, in index order, once its job is done, and a
// delivery that answers false ends the run there: no later item is delivered.
TEST(ForEachItemInOrder, DeliversInOrderAndStopsWhereADeliveryAnswersFalse) {
    constexpr size_t COUNT = 120;
    for (unsigned workers : {1u, 2u, 4u, 8u}) {
        for (size_t stopAt : {size_t{0}, size_t{17}, COUNT - 1, COUNT}) {
            const std::string what = std::to_string(workers) + " workers, stop at " + std::to_string(stopAt);
            std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[COUNT]);
            for (size_t i = 0; i < COUNT; ++i) done[i] = false;
            std::vector<size_t> delivered;
            bool wrong = false;
            const std::thread::id caller = std::this_thread::get_id();
            std::atomic<uint64_t> sum{0};
            const bool all = ForEachItemInOrder(
                COUNT, workers,
                [&](size_t item, unsigned) {
                    sum += busyWork(item) & 1;
                    done[item] = true;
                },
                [&](size_t item) {
                    wrong = wrong || std::this_thread::get_id() != caller || !done[item];
                    delivered.push_back(item);
                    return item != stopAt;
                });
            EXPECT_FALSE(wrong) << what;
            EXPECT_EQ(all, stopAt == COUNT) << what;
            ASSERT_EQ(delivered.size(), std::min(stopAt + 1, COUNT)) << what;
            for (size_t i = 0; i < delivered.size(); ++i) EXPECT_EQ(delivered[i], i) << what;
        }
    }
}

// An exception of a job reaches the calling thread once every worker has stopped; nothing is
// delivered after the item that threw.
TEST(ForEachItemInOrder, AJobsExceptionReachesTheCallingThread) {
    for (unsigned workers : {1u, 4u}) {
        std::vector<size_t> delivered;
        EXPECT_THROW(ForEachItemInOrder(
                         200, workers,
                         [](size_t item, unsigned) {
                             if (item == 30) throw std::runtime_error("item 30");
                         },
                         [&](size_t item) {
                             delivered.push_back(item);
                             return true;
                         }),
                     std::runtime_error)
            << workers;
        EXPECT_LE(delivered.size(), 30u) << workers;
        for (size_t i = 0; i < delivered.size(); ++i) EXPECT_EQ(delivered[i], i) << workers;
        EXPECT_THROW(ForEachItem(200, workers,
                                 [](size_t item, unsigned) {
                                     if (item == 30) throw std::runtime_error("item 30");
                                 }),
                     std::runtime_error)
            << workers;
    }
}

// The threads of one run serve the runs after it: a worker number is always the same thread,
// whatever the number of workers a run asks for.
TEST(ForEachItem, AWorkerNumberKeepsItsThreadFromRunToRun) {
    // Worker 0 is the calling thread.
    std::vector<std::thread::id> threadOf(8);
    threadOf[0] = std::this_thread::get_id();
    std::mutex mutex;
    bool sameThread = true;
    for (unsigned workers : {8u, 3u, 8u, 5u, 2u, 8u}) {
        ForEachItem(400, workers, [&](size_t item, unsigned worker) {
            busyWork(item);
            std::lock_guard<std::mutex> lock(mutex);
            if (threadOf[worker] == std::thread::id())
                threadOf[worker] = std::this_thread::get_id();
            sameThread = sameThread && threadOf[worker] == std::this_thread::get_id();
        });
    }
    EXPECT_TRUE(sameThread);
}

// A job that itself runs items, and runs started from several threads at once, each finish with
// every item run once (they cannot all use the one set of kept threads).
TEST(ForEachItem, NestedAndSimultaneousRunsFinish) {
    std::atomic<int> inner{0};
    ForEachItem(6, 3, [&](size_t, unsigned) {
        ForEachItem(50, 4, [&](size_t item, unsigned) {
            busyWork(item);
            ++inner;
        });
    });
    EXPECT_EQ(inner, 6 * 50);

    std::atomic<int> total{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < 4; ++c)
        callers.emplace_back([&] {
            for (int run = 0; run < 20; ++run)
                ForEachItem(30, 4, [&](size_t item, unsigned) {
                    busyWork(item);
                    ++total;
                });
        });
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(total, 4 * 20 * 30);
}

// A child process made by fork() after a run has none of the kept threads; its runs start
// their own instead of waiting for threads that are not there.
TEST(ForEachItem, RunsInAForkedChildAfterARunInTheParent) {
    ForEachItem(100, 4, [](size_t item, unsigned) { busyWork(item); });
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::atomic<int> runs{0};
        ForEachItem(100, 4, [&](size_t item, unsigned) {
            busyWork(item);
            ++runs;
        });
        _exit(runs == 100 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(WorkerCount, FromTheThreadsSetting) {
    const struct {
        uint16_t threads;
        unsigned workers;
    } cases[] = {{1, 1}, {2, 2}, {8, 8}, {9, 9}, {64, 64}, {65, 64}, {65535, 64}};
    for (const auto& c : cases) EXPECT_EQ(WorkerCount(c.threads), c.workers) << c.threads;
    // 0: one per processor, within bounds.
    const unsigned automatic = WorkerCount(0);
    EXPECT_GE(automatic, 1u);
    EXPECT_LE(automatic, MAX_AUTO_WORKERS);
    const unsigned processors = std::thread::hardware_concurrency();
    if (processors > 0) {
        EXPECT_LE(automatic, processors);
    }
}

}  // namespace
