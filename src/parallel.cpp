#include "parallel.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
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

// The threads that work besides the calling one. They are started when a run first needs them
// and then kept, parked on a condition variable, for the runs that follow (generating a text and
// meshing it are two runs in one process). Thread `k` of the set is always worker number k, so
// per-thread storage keeps serving the same worker number. A thread the system refuses (or has
// no memory to start) leaves its share to the others.
class WorkerSet {
public:
    WorkerSet() = default;
    WorkerSet(const WorkerSet&) = delete;
    WorkerSet& operator=(const WorkerSet&) = delete;
    ~WorkerSet() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ending = true;
        }
        wake.notify_all();
        for (std::thread& thread : threads) thread.join();
    }

    // Sets up to `workers` - 1 threads working on `itemRun` beside the caller.
    void start(ItemRun& itemRun, unsigned workers) {
        std::unique_lock<std::mutex> lock(mutex);
        while (threads.size() + 1 < workers) {
            const unsigned worker = static_cast<unsigned>(threads.size()) + 1;
            try {
                threads.emplace_back([this, worker] { serve(worker); });
            } catch (const std::exception&) {
                break;
            }
        }
        run = &itemRun;
        helpers = std::min<unsigned>(workers - 1, static_cast<unsigned>(threads.size()));
        busy = helpers;
        ++generation;
        lock.unlock();
        wake.notify_all();
    }

    // Stops the run started last and waits until its threads have left it.
    void finish() {
        std::unique_lock<std::mutex> lock(mutex);
        run->stop();
        idle.wait(lock, [&] { return busy == 0; });
        run = nullptr;
    }

private:
    void serve(unsigned worker) {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return ending || generation != seen; });
            if (ending) return;
            seen = generation;
            if (worker > helpers) continue;
            ItemRun* current = run;
            lock.unlock();
            current->work(worker);
            lock.lock();
            if (--busy == 0) idle.notify_one();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;  // a run started, or the set is ending
    std::condition_variable idle;  // the last helper left the run
    std::vector<std::thread> threads;  // worker k is threads[k - 1]
    // Guarded by `mutex`: the run in progress, the workers 1..helpers taking part in it, how
    // many of them are still in it, and a count of the runs started.
    ItemRun* run = nullptr;
    unsigned helpers = 0;
    unsigned busy = 0;
    uint64_t generation = 0;
    bool ending = false;
};

// The process's set of threads, while one run at a time uses it: a second run that starts while
// it is in use (a job that itself runs items, or runs from several threads at once) gets threads
// of its own, joined when that run ends. The process's set is never destroyed: its threads stay
// parked until the process ends, which takes them without waking each one to clean up what it
// keeps (a thread's scratch tables and triangle storage, still reachable through it). A child
// process made by fork() has none of its parent's threads, and starts a set of its own.
class WorkerLease {
public:
    WorkerLease() : lock(sharedMutex(), std::try_to_lock) {
        if (lock.owns_lock()) {
            Shared& shared = sharedSet();
            if (shared.process != getpid()) {
                // Threads of the parent process do not exist here: their set is left as it is.
                shared.set = new WorkerSet;
                shared.process = getpid();
            }
            set = shared.set;
        } else {
            own.reset(new WorkerSet);
            set = own.get();
        }
    }
    WorkerSet& workers() { return *set; }

private:
    class Shared {
    public:
        WorkerSet* set = new WorkerSet;
        pid_t process = getpid();
    };
    static std::mutex& sharedMutex() {
        static std::mutex mutex;
        return mutex;
    }
    static Shared& sharedSet() {
        static Shared shared;
        return shared;
    }

    std::unique_lock<std::mutex> lock;
    std::unique_ptr<WorkerSet> own;
    WorkerSet* set = nullptr;
};

// A run's threads besides the calling one: however the run ends, they have left it before it
// returns.
class WorkerThreads {
public:
    WorkerThreads(ItemRun& itemRun, unsigned workers) { lease.workers().start(itemRun, workers); }
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;
    ~WorkerThreads() { lease.workers().finish(); }

private:
    WorkerLease lease;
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
