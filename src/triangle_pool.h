// The storage of output triangles and their list nodes: blocks of one fixed size carved out of
// large chunks. TRIANGLE's and TRIANGLENODE's operator new and delete take their blocks here.
//
// The characters of a text are built on several threads at once, so every thread takes its
// blocks from a pool of its own, without a lock. A block may come back on any thread (the
// characters' triangles are put together and freed on the calling thread): one that comes back
// on another thread than its pool's goes to that pool under the pool's lock. A pool outlives its
// thread: when the thread ends, the pool keeps the blocks still in use and waits for the next
// thread that needs one. When the last block in use comes back to a pool whose thread has ended,
// or to its own thread, every chunk of the pool goes back to the system: a run fills its lists
// once and empties them at the end, so nothing stays allocated after it.
#ifndef AMBREL_TRIANGLE_POOL_H
#define AMBREL_TRIANGLE_POOL_H

#include <cstddef>

// Under AddressSanitizer every triangle and node comes from the general heap, so that the
// sanitizer sees each one on its own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool POOLED = false;
#else
constexpr bool POOLED = true;
#endif

// The chunks all pools hold at this moment (always 0 when POOLED is false).
std::size_t TriangleStorageChunks();

// Blocks freed on a thread into the pool of a thread that has ended are held back, to go back
// together under one lock. This gives back the running thread's held blocks at once, so that a
// list emptied here leaves nothing held: the pool sees every block come home, and frees its
// chunks, as soon as the other threads have given theirs.
void GiveBackHeldBlocks() noexcept;

#endif
