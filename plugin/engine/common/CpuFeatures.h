#pragma once

// 256-bit lanes live only in functions marked VELKORA_AVX2_TARGET, so the
// build's own target stays the baseline and nothing else is compiled for a
// processor the machine may not have; the engine takes those functions where
// avx2_lanes() says the processor and the system run them. They do the very
// IEEE operations of the 128-bit and scalar paths (no FMA: the target enables
// none), so every path gives the same bits.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
#define VELKORA_SIMD_HAS_AVX2 1
#define VELKORA_AVX2_TARGET __attribute__((target("avx2")))
// For the small steps of a 256-bit loop, so that its state stays in registers.
#define VELKORA_WIDE_INLINE VELKORA_AVX2_TARGET __attribute__((always_inline)) inline
// 512-bit lanes the same way. This target would allow fused multiply-adds, so
// the engine is compiled with -ffp-contract=off and every product stays rounded.
#define VELKORA_SIMD_HAS_AVX512 1
#define VELKORA_AVX512_TARGET __attribute__((target("avx2,avx512f,avx512dq,avx512vl")))
#define VELKORA_AVX512_INLINE VELKORA_AVX512_TARGET __attribute__((always_inline)) inline
#else
#define VELKORA_SIMD_HAS_AVX2 0
#define VELKORA_AVX2_TARGET
#define VELKORA_WIDE_INLINE inline
#define VELKORA_SIMD_HAS_AVX512 0
#define VELKORA_AVX512_TARGET
#define VELKORA_AVX512_INLINE inline
#endif

namespace velkora::simd
{
// Whether the engine takes its 256-bit lanes: the processor and the system
// support them and no test has turned them off. Cheap enough for every block.
bool avx2_lanes();
// Whether this processor could run them at all, whatever a test chose.
bool avx2_supported();
// Tests run the narrower paths on a machine that has the wide ones.
void allow_avx2_lanes(bool allowed);

// The same for the 512-bit lanes (with their doubleword, quadword and
// narrower-vector instructions), which only some stages have; where they are
// taken the 256-bit ones are too.
bool avx512_lanes();
bool avx512_supported();
void allow_avx512_lanes(bool allowed);
}  // namespace velkora::simd
