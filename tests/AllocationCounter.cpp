/*
 * Counts heap allocations per thread while an AllocationCounter::ScopedCount is alive. On glibc it
 * replaces malloc, calloc and realloc and forwards them to glibc's __libc_ functions. Elsewhere it
 * replaces the global operator new and delete on top of malloc and free. In sanitizer builds
 * nothing is replaced, so counts stay at zero and isAvailable reports false. Only the current
 * thread's flag is checked, so other threads allocate uncounted.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Plain thread-locals without constructors: safe to touch from the very first allocation.
thread_local bool counting = false;
// The count is never reset; each ScopedCount reports the difference from its starting value.
thread_local std::size_t count = 0;

void noteAllocation() noexcept
{
    if (counting)
        ++count;
}
} // namespace

namespace AllocationCounter
{
// Scopes can nest: an outer scope's count includes the allocations made inside an inner one.
ScopedCount::ScopedCount() noexcept
    : wasCounting (counting)
    , countAtStart (count)
{
    counting = true;
}

// Restoring the previous flag, rather than clearing it, keeps an outer scope counting after an
// inner one ends.
ScopedCount::~ScopedCount() noexcept
{
    counting = wasCounting;
}

std::size_t ScopedCount::getCount() const noexcept
{
    return count - countAtStart;
}
} // namespace AllocationCounter

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DUSK_BRINDLE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define DUSK_BRINDLE_SANITIZED 1
#endif
#endif

#if defined(DUSK_BRINDLE_SANITIZED)

static constexpr bool replacesAllocator = false, replacesMalloc = false;

#elif defined(__GLIBC__)

static constexpr bool replacesAllocator = true, replacesMalloc = true;

// glibc lets a program supply its own malloc; every allocation in the process, operator new and
// JUCE's HeapBlock included, then passes through here on its way to glibc's own allocator.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);

    void* malloc (std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t numElements, std::size_t elementSize) noexcept
    {
        noteAllocation();
        return __libc_calloc (numElements, elementSize);
    }

    // Every realloc call counts, including ones that shrink a block or get a null pointer; frees
    // are never counted.
    void* realloc (void* pointer, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }
}

#else

static constexpr bool replacesAllocator = true, replacesMalloc = false;

void* operator new (std::size_t size)
{
    noteAllocation();

    // A request for zero bytes asks malloc for one, so new still returns a distinct non-null
    // pointer.
    if (auto* pointer = std::malloc (size == 0 ? 1 : size))
        return pointer;

    throw std::bad_alloc();
}

// Array new forwards to operator new, so each array counts once.
void* operator new[] (std::size_t size)
{
    return operator new (size);
}
// Each delete form frees with free because operator new got its memory from malloc.
void operator delete (void* pointer) noexcept
{
    std::free (pointer);
}
void operator delete[] (void* pointer) noexcept
{
    std::free (pointer);
}
void operator delete (void* pointer, std::size_t) noexcept
{
    std::free (pointer);
}
void operator delete[] (void* pointer, std::size_t) noexcept
{
    std::free (pointer);
}

#endif

bool AllocationCounter::isAvailable() noexcept
{
    return replacesAllocator;
}

bool AllocationCounter::countsMalloc() noexcept
{
    return replacesMalloc;
}
