/*
 * Computes the stage output and the filter mix in wide groups, going from the widest lanes to the
 * narrowest. A sixteen-sample pass, where it is compiled in and the CPU has it, answers the index
 * it reached; the eight-sample loop goes on from there, and StageOutputLanes finishes what is
 * left. For the stage output one pan gain cache travels through all these steps, so they must run
 * in sample order. The formulas are written out once per width and have to stay alike, or a
 * sample's value would depend on its place in the block.
 */
#include "filters/StageOutputWideLanes.h"

#if VELKORA_SIMD_HAS_AVX2

#include "filters/StageOutputSteps.h"

#include "common/EngineMath.h"
#include "common/SixteenLanes.h"
#include "common/WideLanes.h"

namespace velkora
{
namespace
{
using namespace stage_output_steps;
// Named apart from LANE_COUNT, which in the sixteen-lane functions below means that namespace's
// own count.
constexpr int LANES = wide::LANE_COUNT;

// The pan gains of count samples from pan, lane by lane, the first one's already taken.
inline void lane_pan_gains(engine_math::PanGainCache& pan_gains, const float* pan, engine_math::PanGains first,
                           int count, float* left, float* right)
{
    // The caller has already asked the cache for pan[0], so the loop starts at 1 and continues the
    // lookups in sample order.
    left[0] = first.left;
    right[0] = first.right;
    for (int j = 1; j < count; ++j)
    {
        const engine_math::PanGains gains = pan_gains.at(pan[j]);
        left[j] = gains.left;
        right[j] = gains.right;
    }
}
}  // namespace

VELKORA_AVX2_TARGET void StageOutputWideLanes::write_stage_output(const StageOutputSignals& s, int count)
{
    using namespace wide;
    const bool single = s.lane_count == 1;
    // Shared by every width below, so that a pan which stands across a change of width still meets
    // the gains cached for it.
    engine_math::PanGainCache pan_gains;
    int i = 0;
#if VELKORA_SIMD_HAS_AVX512
    // For a count of 45 this pass answers 32, the eight-sample loop moves i to 40, and the
    // narrower lanes get the last 5. Without it i stays 0 and the loop below starts the block.
    if (simd::avx512_lanes())
        i = write_stage_output_sixteen(s, count, pan_gains);
#endif
    for (; i + LANES <= count; i += LANES)
    {
        const __m256 lane0 = _mm256_loadu_ps(s.lanes[0] + i);
        const __m256 sum = single ? lane0
                                  : softsum(softsum(lane0, _mm256_loadu_ps(s.lanes[1] + i)),
                                            _mm256_loadu_ps(s.lanes[2] + i));
        const __m256 d = mul(sum, _mm256_loadu_ps(s.output + i));
        const __m256 a = _mm256_loadu_ps(s.distortion + i);
        const __m256 out = softsum(mul(mul(c(STAGE_DRY_GAIN), d), sub(c(1.0f), a)),
                                   atan_scaled(mul(c(STAGE_DRIVE_STEEPNESS), d), STAGE_DRIVE_GAIN, a));
        // The cache answers its last gains for every position equal to its last one.
        const engine_math::PanGains first = pan_gains.at(s.pan[i]);
        const __m256 pan = _mm256_loadu_ps(s.pan + i);
        __m256 left_gains;
        __m256 right_gains;
        // One lookup serves the group only if all eight pans equal the first. A single differing
        // lane, as while the pan is moving, sends the whole group through the lookups one by one.
        if (bits(equal(pan, c(s.pan[i]))) == ALL_LANE_BITS) [[likely]]
        {
            left_gains = c(first.left);
            right_gains = c(first.right);
        }
        else
        {
            // The aligned loads below need these arrays on 32-byte boundaries; the signal buffers
            // are read and written unaligned, as i may start a group anywhere in them.
            alignas(32) float left_values[LANES];
            alignas(32) float right_values[LANES];
            lane_pan_gains(pan_gains, s.pan + i, first, LANES, left_values, right_values);
            left_gains = _mm256_load_ps(left_values);
            right_gains = _mm256_load_ps(right_values);
        }
        _mm256_storeu_ps(s.right + i, flush(mul(right_gains, out)));
        _mm256_storeu_ps(s.left + i, flush(mul(left_gains, out)));
    }
    // Skips the handover when the groups came out even, as with a count of 48.
    if (i < count)
    {
        // The narrower code counts from zero, so it gets a copy of the signals with every pointer
        // moved on by i; lane_count goes along unchanged.
        StageOutputSignals rest = s;
        // A single-lane stage may leave the other lanes null, and those must stay null rather than
        // be offset.
        for (const float*& lane : rest.lanes)
            if (lane != nullptr)
                lane += i;
        rest.output += i;
        rest.distortion += i;
        rest.pan += i;
        rest.left += i;
        rest.right += i;
        // Passing the cache on lets the remainder start from the gains of the last group.
        StageOutputLanes<simd::DefaultLanes>::write_stage_output(rest, count - i, pan_gains);
    }
}

VELKORA_AVX2_TARGET void StageOutputWideLanes::write_filter_mix(
    const std::array<const float*, StageOutputSignals::MAX_LANES>& stages, const float* bypass, const float* distortion,
    float* mix, int count)
{
    using namespace wide;
    // No state passes between samples here, so the widths only have to agree on where each one
    // stops.
    int i = 0;
#if VELKORA_SIMD_HAS_AVX512
    if (simd::avx512_lanes())
        i = write_filter_mix_sixteen(stages, bypass, distortion, mix, count);
#endif
    for (; i + LANES <= count; i += LANES)
    {
        const __m256 n = mul(_mm256_loadu_ps(bypass + i), _mm256_loadu_ps(distortion + i));
        const __m256 o0 = _mm256_loadu_ps(stages[0] + i);
        const __m256 o1 = _mm256_loadu_ps(stages[1] + i);
        const __m256 o2 = _mm256_loadu_ps(stages[2] + i);
        // Added from left to right as in the narrower lanes; float addition is not associative, so
        // summing o1 and o2 first could change the last bits.
        const __m256 plain = add(add(o0, o1), o2);
        const __m256 soft_sum = softsum(softsum(o0, o1), o2);
        _mm256_storeu_ps(mix + i, flush(add(atan_scaled(mul(c(MIX_DRIVE_STEEPNESS), plain), MIX_DRIVE_GAIN, n),
                                            mul(sub(c(1.0f), n), soft_sum))));
    }
    // Each buffer is moved on by i and the count shortened to match, so the narrower lanes write
    // just the samples not yet mixed.
    if (i < count)
        StageOutputLanes<simd::DefaultLanes>::write_filter_mix({stages[0] + i, stages[1] + i, stages[2] + i},
                                                               bypass + i, distortion + i, mix + i, count - i);
}

#if VELKORA_SIMD_HAS_AVX512
// Covers only whole groups of sixteen and answers a multiple of 16, which is 0 for a count below
// 16. The caller checks for the CPU's support first and must finish the samples from the answered
// index on.
VELKORA_AVX512_TARGET int StageOutputWideLanes::write_stage_output_sixteen(const StageOutputSignals& s, int count,
                                                                         engine_math::PanGainCache& pan_gains)
{
    using namespace sixteen;
    // As in the eight-sample loop, the second and third lanes are not touched when the stage has
    // just one.
    const bool single = s.lane_count == 1;
    int i = 0;
    for (; i + LANE_COUNT <= count; i += LANE_COUNT)
    {
        const __m512 lane0 = _mm512_loadu_ps(s.lanes[0] + i);
        const __m512 sum = single ? lane0
                                  : softsum(softsum(lane0, _mm512_loadu_ps(s.lanes[1] + i)),
                                            _mm512_loadu_ps(s.lanes[2] + i));
        const __m512 d = mul(sum, _mm512_loadu_ps(s.output + i));
        const __m512 a = _mm512_loadu_ps(s.distortion + i);
        const __m512 out = softsum(mul(mul(c(STAGE_DRY_GAIN), d), sub(c(1.0f), a)),
                                   atan_scaled(mul(c(STAGE_DRIVE_STEEPNESS), d), STAGE_DRIVE_GAIN, a));
        const engine_math::PanGains first = pan_gains.at(s.pan[i]);
        __m512 left_gains;
        __m512 right_gains;
        // The comparison yields a lane mask here, so it is tested against ALL_LANES directly,
        // without the step through bits() that the 256-bit loop needs.
        if (equal(_mm512_loadu_ps(s.pan + i), c(s.pan[i])) == ALL_LANES) [[likely]]
        {
            left_gains = c(first.left);
            right_gains = c(first.right);
        }
        else
        {
            // The aligned 512-bit loads need 64-byte boundaries, twice those of the 256-bit path.
            alignas(64) float left_values[LANE_COUNT];
            alignas(64) float right_values[LANE_COUNT];
            lane_pan_gains(pan_gains, s.pan + i, first, LANE_COUNT, left_values, right_values);
            left_gains = _mm512_load_ps(left_values);
            right_gains = _mm512_load_ps(right_values);
        }
        _mm512_storeu_ps(s.right + i, flush(mul(right_gains, out)));
        _mm512_storeu_ps(s.left + i, flush(mul(left_gains, out)));
    }
    return i;
}

// Leaves the samples past the last whole group unwritten in mix; the caller fills them from the
// answered index.
VELKORA_AVX512_TARGET int StageOutputWideLanes::write_filter_mix_sixteen(
    const std::array<const float*, StageOutputSignals::MAX_LANES>& stages, const float* bypass, const float* distortion,
    float* mix, int count)
{
    using namespace sixteen;
    int i = 0;
    for (; i + LANE_COUNT <= count; i += LANE_COUNT)
    {
        const __m512 n = mul(_mm512_loadu_ps(bypass + i), _mm512_loadu_ps(distortion + i));
        const __m512 o0 = _mm512_loadu_ps(stages[0] + i);
        const __m512 o1 = _mm512_loadu_ps(stages[1] + i);
        const __m512 o2 = _mm512_loadu_ps(stages[2] + i);
        const __m512 plain = add(add(o0, o1), o2);
        const __m512 soft_sum = softsum(softsum(o0, o1), o2);
        // The weight n drives the arctangent of the plain sum while 1 - n scales the soft sum, so
        // at n = 0 the soft sum enters at full level.
        _mm512_storeu_ps(mix + i, flush(add(atan_scaled(mul(c(MIX_DRIVE_STEEPNESS), plain), MIX_DRIVE_GAIN, n),
                                            mul(sub(c(1.0f), n), soft_sum))));
    }
    return i;
}
#endif
}  // namespace velkora

#endif
