#include "triangle_pool.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

#include "geometry.h"

// ---------------------------------------------------------------------------------------------
// Storage of triangles and list nodes

namespace {

constexpr std::size_t ALIGNMENT = alignof(std::max_align_t);

constexpr std::size_t aligned(std::size_t bytes) {
    return (bytes + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
}

// A chunk of about a megabyte is cut into segments that start at multiples of SEGMENT_BYTES in
// memory, each opening with a header that names its pool: the pool of any block is then found
// from the block's address alone. The chunk comes from the ordinary nothrow operator new, not
// as aligned memory; its bytes before the first segment boundary stay unused (address space,
// never touched).
constexpr std::size_t CHUNK_BYTES = std::size_t{1} << 20;
constexpr std::size_t SEGMENT_BYTES = std::size_t{1} << 16;

std::atomic<std::size_t> chunksHeld{0};

class BlockPool;

class SegmentHeader {
public:
    BlockPool* pool;
};
constexpr std::size_t SEGMENT_HEADER_BYTES = aligned(sizeof(SegmentHeader));

// A chunk's first bytes link it to the chunk its pool allocated before it.
class ChunkLink {
public:
    ChunkLink* previous;
};

class FreeBlock {
public:
    FreeBlock* next;
};

BlockPool* poolOfBlock(void* block) {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    return reinterpret_cast<SegmentHeader*>(address & ~(SEGMENT_BYTES - 1))->pool;
}

// Blocks of one size recycled through a free list. The thread that owns the pool takes and
// gives blocks without a lock; other threads give theirs back onto `returnedList` under `mutex`,
// and the owner takes that list over when its own runs dry. `taken` counts the blocks the pool
// handed out less those given back to the owner's list; blocks in use are taken - returned.
// A pool that no thread owns is used under `mutex` alone.
class BlockPool {
public:
    // What `orphanInUse` holds while a thread owns the pool.
    static constexpr std::size_t OWNED = ~std::size_t{0};

    explicit BlockPool(std::size_t size)
        : blockSize(aligned(std::max(size, sizeof(FreeBlock)))) {}

    // The owner's side.
    void* take() noexcept {
        if (!freeList) collect();
        void* block = freeList;
        if (block) {
            freeList = freeList->next;
        } else if (!(block = carve())) {
            return nullptr;
        }
        ++taken;
        return block;
    }
    void giveOwn(void* p) noexcept {
        FreeBlock* block = static_cast<FreeBlock*>(p);
        block->next = freeList;
        freeList = block;
        --taken;
        if (taken != returned.load(std::memory_order_acquire)) return;
        // Every block is home.
        std::lock_guard<std::mutex> lock(mutex);
        collectLocked();
        if (taken == 0) release();
    }

    // Any other thread's side: the `count` blocks linked from `first` to `last` come back.
    void giveForeign(FreeBlock* first, FreeBlock* last, std::size_t count) noexcept {
        std::lock_guard<std::mutex> lock(mutex);
        if (!owned) {
            last->next = freeList;
            freeList = first;
            taken -= count;
            orphanInUse.store(taken, std::memory_order_release);
            if (taken == 0) release();
            return;
        }
        last->next = returnedList;
        if (!returnedList) returnedTail = last;
        returnedList = first;
        returned.store(returned.load(std::memory_order_relaxed) + count,
                       std::memory_order_release);
    }

    // A thread takes the pool over when no thread owns it; answers whether it did.
    bool adopt() noexcept {
        std::lock_guard<std::mutex> lock(mutex);
        if (owned) return false;
        owned = true;
        orphanInUse.store(OWNED, std::memory_order_relaxed);
        return true;
    }
    // The owning thread ends: the pool keeps its blocks in use, and its chunks while any is.
    void disown() noexcept {
        std::lock_guard<std::mutex> lock(mutex);
        collectLocked();
        owned = false;
        if (taken == 0) release();
        orphanInUse.store(taken, std::memory_order_release);
    }

    BlockPool* nextPool = nullptr;  // the list of every pool of this size
    // The blocks in use while no thread owns the pool, so that a thread that holds blocks back
    // to give them together sees when it holds the last ones; OWNED while a thread owns it.
    std::atomic<std::size_t> orphanInUse{OWNED};

private:
    void collect() noexcept {
        if (returned.load(std::memory_order_acquire) == 0) return;
        std::lock_guard<std::mutex> lock(mutex);
        collectLocked();
    }
    void collectLocked() noexcept {
        if (!returnedList) return;
        returnedTail->next = freeList;
        freeList = returnedList;
        returnedList = returnedTail = nullptr;
        taken -= returned.load(std::memory_order_relaxed);
        returned.store(0, std::memory_order_relaxed);
    }
    // A block never used before: the next one of the segment being cut, else of the chunk's
    // next segment, else of a new chunk. Blocks are cut only when asked for, so that the pages
    // of a chunk are touched only as they are used.
    void* carve() noexcept {
        while (static_cast<std::size_t>(segmentEnd - next) < blockSize) {
            if (segmentEnd == chunkEnd) {
                if (!grow()) return nullptr;
                continue;
            }
            char* segment = segmentEnd;
            new (segment) SegmentHeader{this};
            next = segment + SEGMENT_HEADER_BYTES;
            segmentEnd = chunkEnd - segment > static_cast<std::ptrdiff_t>(SEGMENT_BYTES)
                             ? segment + SEGMENT_BYTES
                             : chunkEnd;
        }
        void* block = next;
        next += blockSize;
        return block;
    }
    // A new chunk, whose first segment starts at its first segment boundary.
    bool grow() noexcept {
        char* chunk = static_cast<char*>(::operator new(CHUNK_BYTES, std::nothrow));
        if (!chunk) return false;
        chunks = new (chunk) ChunkLink{chunks};
        chunksHeld.fetch_add(1, std::memory_order_relaxed);
        const auto address = reinterpret_cast<std::uintptr_t>(chunk);
        const std::uintptr_t boundary =
            (address + sizeof(ChunkLink) + SEGMENT_BYTES - 1) & ~(SEGMENT_BYTES - 1);
        chunkEnd = chunk + CHUNK_BYTES;
        next = segmentEnd = chunk + (boundary - address);
        return true;
    }
    void release() noexcept {
        while (chunks) {
            ChunkLink* previous = chunks->previous;
            ::operator delete(static_cast<void*>(chunks));
            chunks = previous;
            chunksHeld.fetch_sub(1, std::memory_order_relaxed);
        }
        freeList = nullptr;
        next = segmentEnd = chunkEnd = nullptr;
    }

    const std::size_t blockSize;
    FreeBlock* freeList = nullptr;
    ChunkLink* chunks = nullptr;
    // The part of the newest chunk not cut yet: `next` to `segmentEnd` in its segment, the
    // segments after it up to `chunkEnd`.
    char* next = nullptr;
    char* segmentEnd = nullptr;
    char* chunkEnd = nullptr;
    std::size_t taken = 0;
    std::mutex mutex;
    bool owned = true;                  // guarded by `mutex`
    FreeBlock* returnedList = nullptr;  // guarded by `mutex`
    FreeBlock* returnedTail = nullptr;  // guarded by `mutex`
    std::atomic<std::size_t> returned{0};
};

// Blocks a thread gives back to another thread's pool, held back to go together under one
// lock: a text's triangles are freed on the calling thread, character by character, into the
// pools of the workers that built them. Emptying a list gives the held blocks back at its end.
class HeldBack {
public:
    BlockPool* pool = nullptr;
    FreeBlock* first = nullptr;
    FreeBlock* last = nullptr;
    std::size_t count = 0;
};
// The most blocks held back at once.
constexpr std::size_t MAX_HELD_BACK = 256;

// The pools of blocks of `size` bytes, and the one the running thread owns. Pools are never
// destroyed, so that lists still alive while the program ends can give their blocks back.
template <std::size_t size>
class PoolsOfSize {
public:
    static_assert(aligned(size) + SEGMENT_HEADER_BYTES <= SEGMENT_BYTES, "a block fits a segment");

    static void* take() noexcept {
        BlockPool* pool = own;
        if (!pool && !(pool = ownPool())) return nullptr;
        return pool->take();
    }
    static void give(void* p) noexcept {
        FreeBlock* block = static_cast<FreeBlock*>(p);
        BlockPool* pool = poolOfBlock(p);
        if (pool == own) {
            pool->giveOwn(p);
            return;
        }
        if (pool != heldBack.pool) {
            giveHeldBack();
            // A thread past its end cannot hold blocks back: nothing would give them later.
            if (ended) {
                pool->giveForeign(block, block, 1);
                return;
            }
            if (!leaseHeld) holdLease();
            heldBack.pool = pool;
            heldBack.last = block;
        }
        block->next = heldBack.first;
        heldBack.first = block;
        ++heldBack.count;
        // The last blocks in use of the pool go back at once: then its chunks do.
        if (heldBack.count == MAX_HELD_BACK ||
            heldBack.count == pool->orphanInUse.load(std::memory_order_acquire))
            giveHeldBack();
    }
    // Gives back, now, the blocks this thread holds back.
    static void flush() noexcept { giveHeldBack(); }

private:
    // Gives back the blocks held back, and flushes them at the end of the thread, when it
    // gives its own pool up.
    class Lease {
    public:
        bool held = false;
        ~Lease() {
            giveHeldBack();
            if (own) own->disown();
            own = nullptr;
            ended = true;
        }
    };

    static void giveHeldBack() noexcept {
        if (heldBack.count > 0)
            heldBack.pool->giveForeign(heldBack.first, heldBack.last, heldBack.count);
        heldBack = HeldBack();
    }

    static void holdLease() noexcept {
        if (ended) return;
        lease.held = true;
        leaseHeld = true;
    }

    // The running thread's pool from now on: one that no thread owns, else a new one. A thread
    // that still allocates after its lease has ended keeps that pool to its end.
    static BlockPool* ownPool() noexcept {
        std::lock_guard<std::mutex> lock(registry);
        for (BlockPool* pool = pools; pool; pool = pool->nextPool) {
            if (pool->adopt()) {
                own = pool;
                break;
            }
        }
        if (!own) {
            void* storage = ::operator new(sizeof(BlockPool), std::nothrow);
            if (!storage) return nullptr;
            own = new (storage) BlockPool(size);
            own->nextPool = pools;
            pools = own;
        }
        if (!leaseHeld) holdLease();
        return own;
    }

    static inline std::mutex registry;
    static inline BlockPool* pools = nullptr;  // guarded by `registry`
    static inline thread_local BlockPool* own = nullptr;
    static inline thread_local HeldBack heldBack;
    static inline thread_local bool leaseHeld = false;
    static inline thread_local bool ended = false;
    static inline thread_local Lease lease;
};

template <std::size_t size>
void* takeBlock() noexcept {
    return POOLED ? PoolsOfSize<size>::take() : ::operator new(size, std::nothrow);
}

template <std::size_t size>
void giveBlock(void* p) noexcept {
    if (!p) return;
    if (POOLED) {
        PoolsOfSize<size>::give(p);
    } else {
        ::operator delete(p);
    }
}

}  // namespace

std::size_t TriangleStorageChunks() { return chunksHeld.load(std::memory_order_relaxed); }

void GiveBackHeldBlocks() noexcept {
    if (!POOLED) return;
    PoolsOfSize<sizeof(TRIANGLE)>::flush();
    PoolsOfSize<sizeof(TRIANGLENODE)>::flush();
}

void* TRIANGLE::operator new(std::size_t) {
    void* p = takeBlock<sizeof(TRIANGLE)>();
    if (!p) throw std::bad_alloc();
    return p;
}
void* TRIANGLE::operator new(std::size_t, const std::nothrow_t&) noexcept {
    return takeBlock<sizeof(TRIANGLE)>();
}
void TRIANGLE::operator delete(void* p) noexcept { giveBlock<sizeof(TRIANGLE)>(p); }
void TRIANGLE::operator delete(void* p, const std::nothrow_t&) noexcept {
    giveBlock<sizeof(TRIANGLE)>(p);
}

void* TRIANGLENODE::operator new(std::size_t) {
    void* p = takeBlock<sizeof(TRIANGLENODE)>();
    if (!p) throw std::bad_alloc();
    return p;
}
void* TRIANGLENODE::operator new(std::size_t, const std::nothrow_t&) noexcept {
    return takeBlock<sizeof(TRIANGLENODE)>();
}
void TRIANGLENODE::operator delete(void* p) noexcept { giveBlock<sizeof(TRIANGLENODE)>(p); }
void TRIANGLENODE::operator delete(void* p, const std::nothrow_t&) noexcept {
    giveBlock<sizeof(TRIANGLENODE)>(p);
}
