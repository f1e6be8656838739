#pragma once

#include <atomic>

namespace velkora
{
// A value one thread writes and others only display or poll: every access is
// atomic but orders nothing else, which costs a plain load or store on the
// usual targets. Reads and writes look like those of the plain value.
template <typename T>
class RelaxedAtomic
{
public:
    RelaxedAtomic(T initial = T{}) noexcept : stored(initial) {}
    RelaxedAtomic(const RelaxedAtomic&) = delete;
    RelaxedAtomic& operator=(const RelaxedAtomic&) = delete;

    RelaxedAtomic& operator=(T value) noexcept
    {
        store(value);
        return *this;
    }
    operator T() const noexcept { return load(); }

    T load() const noexcept { return stored.load(std::memory_order_relaxed); }
    void store(T value) noexcept { stored.store(value, std::memory_order_relaxed); }

private:
    static_assert(std::atomic<T>::is_always_lock_free, "the audio thread may not wait");
    std::atomic<T> stored;
};
}  // namespace velkora
