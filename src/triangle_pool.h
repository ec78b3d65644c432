// The storage of output triangles and their list nodes: blocks of one fixed size carved out of
// large chunks. TRIANGLE's and TRIANGLENODE's operator new and delete take their blocks here.
#ifndef AMBREL_TRIANGLE_POOL_H
#define AMBREL_TRIANGLE_POOL_H

#include <algorithm>
#include <cstddef>
#include <new>

// Under AddressSanitizer every triangle and node comes from the general heap, so that the
// sanitizer sees each one on its own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool POOLED = false;
#else
constexpr bool POOLED = true;
#endif

// Blocks of one fixed size, cut from chunks of about a megabyte and recycled through a free
// list. When the last block in use comes back, every chunk goes back to the system: a run
// fills its lists once and empties them at the end, so nothing stays allocated after it.
class BlockPool {
public:
    explicit BlockPool(std::size_t size)
        : blockSize((std::max(size, sizeof(FreeBlock)) + alignof(std::max_align_t) - 1) /
                    alignof(std::max_align_t) * alignof(std::max_align_t)) {}

    void* take() noexcept {
        if (!freeList && !grow()) return nullptr;
        FreeBlock* block = freeList;
        freeList = block->next;
        ++inUse;
        return block;
    }
    void give(void* p) noexcept {
        push(p);
        if (--inUse == 0) release();
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    // A chunk remembers the chunk made before it in its first bytes, ahead of its blocks.
    struct ChunkHeader {
        ChunkHeader* previous;
    };
    static constexpr std::size_t CHUNK_BYTES = std::size_t{1} << 20;

    void push(void* p) noexcept {
        FreeBlock* block = static_cast<FreeBlock*>(p);
        block->next = freeList;
        freeList = block;
    }
    bool grow() noexcept {
        const std::size_t header = (sizeof(ChunkHeader) + alignof(std::max_align_t) - 1) /
                                   alignof(std::max_align_t) * alignof(std::max_align_t);
        const std::size_t count = (CHUNK_BYTES - header) / blockSize;
        char* chunk = static_cast<char*>(::operator new(header + count * blockSize, std::nothrow));
        if (!chunk) return false;
        ChunkHeader* head = new (chunk) ChunkHeader{chunks};
        chunks = head;
        for (std::size_t i = count; i-- > 0;) push(chunk + header + i * blockSize);
        return true;
    }
    void release() noexcept {
        while (chunks) {
            ChunkHeader* previous = chunks->previous;
            ::operator delete(static_cast<void*>(chunks));
            chunks = previous;
        }
        freeList = nullptr;
    }

    std::size_t blockSize;
    FreeBlock* freeList = nullptr;
    ChunkHeader* chunks = nullptr;
    std::size_t inUse = 0;
};

#endif
