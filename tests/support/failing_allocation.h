// Makes one nothrow allocation of the program fail on purpose, to see that the failure is
// reported. The test executable replaces the global nothrow operator new, through which the
// triangle storage takes its chunks (and, in sanitizer builds, every triangle and list node).
#ifndef AMBREL_TESTS_SUPPORT_FAILING_ALLOCATION_H
#define AMBREL_TESTS_SUPPORT_FAILING_ALLOCATION_H

// While alive, counts the nothrow allocations and makes the one numbered `failing` (from 0)
// answer null, and with `andEveryLater` every one after it too; a negative number fails none
// and only counts. The count is shared by all threads.
class FailingAllocation {
public:
    explicit FailingAllocation(long failing, bool andEveryLater = false);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // The nothrow allocations asked for so far, the failed one included.
    long count() const;
};

#endif
