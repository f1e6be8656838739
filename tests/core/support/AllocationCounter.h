/*
 * Routes the replaced operator new forms through counted_allocate, which adds to a per-thread
 * tally only while count_allocations has the flag raised. The throwing forms turn a null result
 * into std::bad_alloc, and the nothrow forms hand the null back. Memory comes from malloc or
 * aligned_alloc, so the delete forms can all end in free; releases are not counted.
 */
#pragma once

// Counts heap allocations made by the current thread while a scope is open.
// Replaces the global allocation functions: include it in exactly one source
// file of a test executable.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace velkora::test
{
// Being thread_local, the flag and the tally need no locking, and work done on other threads is
// left out of the count.
struct AllocationCounter
{
    static inline thread_local bool counting = false;
    static inline thread_local long allocations = 0;
};

// Runs the work and answers how many allocations it made on this thread.
template <typename Work>
long count_allocations(Work&& work)
{
    // The tally restarts here, so calls must not nest: an inner one would wipe the outer count and
    // lower its flag.
    AllocationCounter::allocations = 0;
    AllocationCounter::counting = true;
    work();
    AllocationCounter::counting = false;
    return AllocationCounter::allocations;
}

// An alignment of 0 means the default one of malloc. Otherwise the size is rounded up: 20 bytes at
// alignment 16 become (20 + 15) / 16 * 16 = 32. Returns null on failure.
inline void* counted_allocate(std::size_t size, std::size_t alignment = 0)
{
    // Counted before the memory is requested, so a failed attempt counts too.
    if (AllocationCounter::counting)
        ++AllocationCounter::allocations;
    // malloc(0) may return null, which the throwing forms would take for exhausted memory.
    if (size == 0)
        size = 1;
    if (alignment == 0)
        return std::malloc(size);
    // aligned_alloc wants a multiple of the alignment.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

inline void* counted_allocate_or_throw(std::size_t size, std::size_t alignment = 0)
{
    if (void* memory = counted_allocate(size, alignment))
        return memory;
    throw std::bad_alloc();
}
}  // namespace velkora::test

void* operator new(std::size_t size)
{
    return velkora::test::counted_allocate_or_throw(size);
}
void* operator new[](std::size_t size)
{
    return velkora::test::counted_allocate_or_throw(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return velkora::test::counted_allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return velkora::test::counted_allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
// Must not throw, so it calls counted_allocate directly and lets null reach the caller.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return velkora::test::counted_allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return velkora::test::counted_allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return velkora::test::counted_allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return velkora::test::counted_allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
// The nothrow deletes run when a constructor throws inside a nothrow new expression.
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
