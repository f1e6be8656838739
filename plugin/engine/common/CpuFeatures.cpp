#include "common/CpuFeatures.h"

#include <atomic>

namespace velkora::simd
{
namespace
{
bool detect_avx2()
{
#if VELKORA_SIMD_HAS_AVX2
    // Initialised before main, possibly ahead of the runtime's own detection.
    __builtin_cpu_init();
    // This also checks that the system saves the 256-bit registers.
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

bool detect_avx512()
{
#if VELKORA_SIMD_HAS_AVX512
    __builtin_cpu_init();
    // These also check that the system saves the 512-bit registers and masks.
    return detect_avx2() && __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512dq") != 0
           && __builtin_cpu_supports("avx512vl") != 0;
#else
    return false;
#endif
}

// Decided once at load time, so that the audio thread only reads a flag.
const bool supported = detect_avx2();
std::atomic<bool> taken{supported};
const bool wider_supported = detect_avx512();
std::atomic<bool> wider_taken{wider_supported};
}  // namespace

bool avx2_supported()
{
    return supported;
}

bool avx2_lanes()
{
    return taken.load(std::memory_order_relaxed);
}

void allow_avx2_lanes(bool allowed)
{
    taken.store(allowed && supported, std::memory_order_relaxed);
}

bool avx512_supported()
{
    return wider_supported;
}

bool avx512_lanes()
{
    return wider_taken.load(std::memory_order_relaxed) && avx2_lanes();
}

void allow_avx512_lanes(bool allowed)
{
    wider_taken.store(allowed && wider_supported, std::memory_order_relaxed);
}
}  // namespace velkora::simd
