#include "triangle_pool.h"

#include <new>

#include "geometry.h"

// ---------------------------------------------------------------------------------------------
// Storage of triangles and list nodes

namespace {

// The pool of blocks of `size` bytes. It is built in static storage on first use and never
// destroyed, so that lists still alive while the program ends can release into it; its chunks
// go back to the system as soon as no block is in use.
template <std::size_t size>
BlockPool& poolOf() {
    alignas(BlockPool) static unsigned char storage[sizeof(BlockPool)];
    static BlockPool* pool = new (storage) BlockPool(size);
    return *pool;
}

template <std::size_t size>
void* takeBlock() noexcept {
    return POOLED ? poolOf<size>().take() : ::operator new(size, std::nothrow);
}

template <std::size_t size>
void giveBlock(void* p) noexcept {
    if (!p) return;
    if (POOLED) {
        poolOf<size>().give(p);
    } else {
        ::operator delete(p);
    }
}

}  // namespace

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
