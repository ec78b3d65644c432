#include "support/failing_allocation.h"

#include <cstddef>
#include <new>

namespace {

bool armed = false;
long counted = 0;
long failing = -1;

}  // namespace

FailingAllocation::FailingAllocation(long failingAllocation) {
    armed = true;
    counted = 0;
    failing = failingAllocation;
}

FailingAllocation::~FailingAllocation() { armed = false; }

long FailingAllocation::count() const { return counted; }

// The memory comes from the throwing operator new, so that the ordinary operator delete frees it
// (and the sanitizers see matching calls).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (armed && counted++ == failing) return nullptr;
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
