#include "parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The processors this process may run on (its affinity mask, which a container or `taskset`
// narrows), else those the machine has.
unsigned processorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? hardware : 1;
}

// What the workers of one run share: the counter that hands out the items, which items are
// done, and the first exception a job threw.
class ItemRun {
public:
    ItemRun(size_t itemCount, const ItemJob& itemJob)
        : count(itemCount), job(itemJob), done(itemCount, 0) {}

    // Takes the next item and runs it; false when none is left or the run stopped.
    bool runNext(unsigned worker) {
        if (stopped.load(std::memory_order_acquire)) return false;
        const size_t item = next.fetch_add(1, std::memory_order_relaxed);
        if (item >= count) return false;
        std::exception_ptr thrown;
        try {
            job(item, worker);
        } catch (...) {
            thrown = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            done[item] = 1;
            if (thrown && !failure) failure = thrown;
        }
        if (thrown) stop();
        // Only the calling thread ever waits.
        finished.notify_one();
        return true;
    }

    void work(unsigned worker) {
        while (runNext(worker)) {
        }
    }

    void stop() { stopped.store(true, std::memory_order_release); }

    // Whether `item` is done; with `wait`, first waits until it is or a job has thrown. Only
    // items already taken are waited for, and every taken item gets done.
    bool isDone(size_t item, bool wait) {
        std::unique_lock<std::mutex> lock(mutex);
        if (wait) finished.wait(lock, [&] { return done[item] != 0 || failure; });
        return done[item] != 0 && !failure;
    }

    void rethrowFailure() {
        std::lock_guard<std::mutex> lock(mutex);
        if (failure) std::rethrow_exception(failure);
    }

private:
    const size_t count;
    const ItemJob& job;
    std::atomic<size_t> next{0};
    std::atomic<bool> stopped{false};
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<uint8_t> done;    // guarded by `mutex`
    std::exception_ptr failure;  // guarded by `mutex`
};

// The threads of a run besides the calling one. However the run ends, they are stopped and
// joined before it returns. A thread the system refuses (or has no memory to start) leaves its
// share to the others.
class WorkerThreads {
public:
    WorkerThreads(ItemRun& itemRun, unsigned workers) : run(itemRun) {
        threads.reserve(workers - 1);
        for (unsigned worker = 1; worker < workers; ++worker) {
            try {
                threads.emplace_back([this, worker] { run.work(worker); });
            } catch (const std::exception&) {
                break;
            }
        }
    }
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;
    ~WorkerThreads() {
        run.stop();
        for (std::thread& thread : threads) thread.join();
    }

private:
    ItemRun& run;
    std::vector<std::thread> threads;
};

// The calling thread's part: it delivers each item as soon as it is its turn, and otherwise
// works on items itself; with nothing left to take it waits for the item whose turn it is.
size_t deliverInOrder(ItemRun& run, size_t count, const ItemDelivery& deliver) {
    size_t delivered = 0;
    while (delivered < count) {
        if (run.isDone(delivered, false)) {
            if (!deliver(delivered)) break;
            ++delivered;
        } else if (!run.runNext(0) && !run.isDone(delivered, true)) {
            break;
        }
    }
    return delivered;
}

bool runItems(size_t count, unsigned workers, const ItemJob& job, const ItemDelivery* deliver) {
    if (workers <= 1 || count < 2) {
        for (size_t item = 0; item < count; ++item) {
            job(item, 0);
            if (deliver && !(*deliver)(item)) return false;
        }
        return true;
    }
    ItemRun run(count, job);
    size_t delivered = count;
    {
        WorkerThreads threads(run, static_cast<unsigned>(std::min<size_t>(workers, count)));
        if (deliver) {
            delivered = deliverInOrder(run, count, *deliver);
        } else {
            run.work(0);
        }
    }
    run.rethrowFailure();
    return delivered == count;
}

}  // namespace

unsigned WorkerCount(uint16_t threads) {
    if (threads == 0) return std::min(processorCount(), MAX_AUTO_WORKERS);
    return std::min<unsigned>(threads, MAX_WORKERS);
}

void ForEachItem(size_t count, unsigned workers, const ItemJob& job) {
    runItems(count, workers, job, nullptr);
}

bool ForEachItemInOrder(size_t count, unsigned workers, const ItemJob& job,
                        const ItemDelivery& deliver) {
    return runItems(count, workers, job, &deliver);
}
