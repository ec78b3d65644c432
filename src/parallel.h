// Work spread over a few threads: an indexed job run for items 0 to count - 1. The workers take
// the items one at a time, in index order, through one shared counter, so that a few large
// items (a long text's heavy characters) balance themselves out; the calling thread is one of
// the workers. With one worker, or fewer than two items, everything runs on the calling thread
// in index order and no thread is started.
#ifndef AMBREL_PARALLEL_H
#define AMBREL_PARALLEL_H

#include <cstddef>
#include <cstdint>
#include <functional>

// The most workers that `threads=0` asks for, whatever the processors: the characters of a text
// are many small jobs, and past this number the threads spend more on starting and waiting than
// they take off the run.
constexpr unsigned MAX_AUTO_WORKERS = 8;
// The most workers any `threads` value gives (larger values count as this).
constexpr unsigned MAX_WORKERS = 64;

// The workers that the `threads` setting stands for: 0 gives one per processor this process may
// run on, at most MAX_AUTO_WORKERS; any other value gives itself, at most MAX_WORKERS.
unsigned WorkerCount(uint16_t threads);

// A job on one item. `worker` numbers the thread that runs it, 0 (the calling thread) to
// workers - 1, so that a job can keep scratch storage per worker.
using ItemJob = std::function<void(size_t item, unsigned worker)>;
// Takes the result of one item on the calling thread; false stops the run there.
using ItemDelivery = std::function<bool(size_t item)>;

// Runs `job` for every item on up to `workers` threads and returns once all are done. When a
// job throws, no further item is started and the first exception is thrown again here, after
// every worker has stopped.
void ForEachItem(size_t count, unsigned workers, const ItemJob& job);

// The same, and each item is handed to `deliver` on the calling thread in index order as soon
// as it and every item before it are done (while the workers go on with later ones). When
// `deliver` answers false, no further item is started or delivered; items after it may have
// been built already, and their results are the caller's to drop. Answers whether every item
// was delivered.
bool ForEachItemInOrder(size_t count, unsigned workers, const ItemJob& job,
                        const ItemDelivery& deliver);

#endif
