/*
 * Replaces the C allocation functions with versions that bump a counter and forward to the C
 * library. Counting happens between a start and a stop call, on the calling thread alone. The
 * sanitizer build compiles the replacements out, so callers ask allocations_are_counted() before
 * trusting a zero.
 */
#include "allocation_hooks.h"

#include <cerrno>
#include <cstddef>

namespace conformance
{
namespace
{
// One flag and one count per thread, so no locking is needed and other threads' allocations stay
// out of the result.
thread_local bool counting = false;
thread_local long allocations = 0;

// Without the replacements below nothing calls this, hence the attribute.
[[maybe_unused]] void note_allocation()
{
    if (counting)
        ++allocations;
}
}  // namespace

bool allocations_are_counted()
{
#ifdef VELKORA_CONFORMANCE_SANITIZED
    return false;
#else
    return true;
#endif
}

void start_counting_allocations()
{
    // Counts do not nest: a second start on the same thread discards what the first had gathered.
    allocations = 0;
    counting = true;
}

long stop_counting_allocations()
{
    counting = false;
    return allocations;
}
}  // namespace conformance

#ifndef VELKORA_CONFORMANCE_SANITIZED
// The C library's own allocator behind these names, so memory from either side
// may be freed by the other. The executable exports them (ENABLE_EXPORTS), so
// they also stand in for the calls of the loaded plug-in.
extern "C"
{
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* memory, std::size_t size);
    void* __libc_memalign(std::size_t alignment, std::size_t size);

    void* malloc(std::size_t size) noexcept
    {
        conformance::note_allocation();
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size) noexcept
    {
        conformance::note_allocation();
        return __libc_calloc(count, size);
    }

    void* realloc(void* memory, std::size_t size) noexcept
    {
        // Counts as one allocation even if the block shrinks or stays in place.
        conformance::note_allocation();
        return __libc_realloc(memory, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
    {
        conformance::note_allocation();
        return __libc_memalign(alignment, size);
    }

    void* memalign(std::size_t alignment, std::size_t size) noexcept
    {
        conformance::note_allocation();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** memory, std::size_t alignment, std::size_t size) noexcept
    {
        conformance::note_allocation();
        // A power of two shares no bit with its predecessor: 16 & 15 is 0, but 24 & 23 is 16 and
        // is refused. Errors are returned as codes and leave *memory untouched; the call has been
        // counted by then.
        if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* aligned = __libc_memalign(alignment, size);
        if (aligned == nullptr)
            return ENOMEM;
        *memory = aligned;
        return 0;
    }
}
#endif
