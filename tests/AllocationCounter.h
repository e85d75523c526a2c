#pragma once

#include <cstddef>

/** Counts heap allocations made by the current thread while a ScopedCount is alive.

    The test executable replaces malloc, calloc and realloc (glibc) and the global operator new
    (elsewhere) with versions that count and then forward to the real allocator. Counting is off
    unless a ScopedCount is active on the calling thread, so other tests and other threads (the
    message thread, for one) are not affected. */
namespace AllocationCounter
{
/** True when allocations are counted at the level of malloc, which also sees JUCE's HeapBlock. */
bool countsMalloc() noexcept;

class ScopedCount
{
public:
    ScopedCount() noexcept;
    ~ScopedCount() noexcept;

    std::size_t getCount() const noexcept;

private:
    bool wasCounting;
    std::size_t countAtStart;
};
} // namespace AllocationCounter
