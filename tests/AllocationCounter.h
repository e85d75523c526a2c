#pragma once

#include <cstddef>

/** Counts heap allocations made by the current thread while a ScopedCount is alive.

    Except in sanitizer builds, the test executable replaces malloc, calloc and realloc (glibc) or
    the global operator new (elsewhere) with versions that count and then forward to the real
    allocator. Counting is off unless a ScopedCount is active on the calling thread, so other tests
    and other threads (the message thread, for one) are not affected. */
namespace AllocationCounter
{
/** False in sanitizer builds, whose own allocators must not be replaced. */
bool isAvailable() noexcept;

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
