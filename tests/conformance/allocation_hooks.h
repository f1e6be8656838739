#pragma once

// Counts heap allocations made by the current thread at the malloc level, so
// that JUCE's malloc-based buffers are seen as well as operator new (which
// calls malloc). The plain build only: under AddressSanitizer malloc is its own.

namespace conformance
{
// False in the sanitizer build, where nothing is counted.
bool allocations_are_counted();
void start_counting_allocations();
long stop_counting_allocations();

template <typename Work>
long count_allocations(Work&& work)
{
    start_counting_allocations();
    work();
    return stop_counting_allocations();
}
}  // namespace conformance
