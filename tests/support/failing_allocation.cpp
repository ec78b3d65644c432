#include "support/failing_allocation.h"

#include <atomic>
#include <cstddef>
#include <new>

namespace {

std::atomic<bool> armed{false};
std::atomic<long> counted{0};
long failing = -1;
bool failingLater = false;

}  // namespace

FailingAllocation::FailingAllocation(long failingAllocation, bool andEveryLater) {
    counted = 0;
    failing = failingAllocation;
    failingLater = andEveryLater;
    armed = true;
}

FailingAllocation::~FailingAllocation() { armed = false; }

long FailingAllocation::count() const { return counted; }

// The memory comes from the throwing operator new, so that the ordinary operator delete frees it
// (and the sanitizers see matching calls).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (armed) {
        const long number = counted++;
        if (number == failing || (failingLater && failing >= 0 && number > failing)) return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
