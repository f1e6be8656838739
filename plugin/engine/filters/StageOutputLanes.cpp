/*
 * Turns the lanes of a filter stage into a panned stereo pair, and three stage outputs into one
 * driven mix. Both jobs take whole vectors first and finish the remainder with scalar code that
 * repeats the same steps, so the two loops of each function must be changed together. Only the pan
 * gains carry anything from sample to sample, in a cache that the caller may supply.
 */
#include "filters/StageOutputLanes.h"
#include "filters/StageOutputSteps.h"

#include "common/EngineMath.h"
#include "common/LaneShaping.h"
#include "common/SoftShaping.h"

namespace velkora
{
using namespace stage_output_steps;

template <typename Lanes> void StageOutputLanes<Lanes>::write_stage_output(const StageOutputSignals& s, int count)
{
    // A fresh cache suits a block computed here from its first sample; a block begun elsewhere
    // continues through the other overload with the cache it has used so far.
    engine_math::PanGainCache pan_gains;
    write_stage_output(s, count, pan_gains);
}

template <typename Lanes>
void StageOutputLanes<Lanes>::write_stage_output(const StageOutputSignals& s, int count,
                                                 engine_math::PanGainCache& pan_gains)
{
    using Shaping = LaneShaping<Lanes>;
    // With a lane count of 1, lanes[1] and lanes[2] are never read, so they may be null.
    const bool single = s.lane_count == 1;
    int i = 0;
    for (; i + simd::WIDTH <= count; i += simd::WIDTH)
    {
        const Floats lane0 = Lanes::load(s.lanes[0] + i);
        const Floats sum = single ? lane0
                                  : Shaping::softsum(Shaping::softsum(lane0, Lanes::load(s.lanes[1] + i)),
                                                     Lanes::load(s.lanes[2] + i));
        const Floats d = sum * Lanes::load(s.output + i);
        const Floats a = Lanes::load(s.distortion + i);
        // Distortion fades the dry term out: at a = 0.25 it is 2 * d * 0.75 = 1.5 * d, at a = 1 it
        // is zero. The factors keep the scalar loop's grouping, since another one could round
        // differently.
        const Floats out = Shaping::softsum(
            Lanes::broadcast(STAGE_DRY_GAIN) * d * (Lanes::broadcast(1.0f) - a),
            Shaping::atan_scaled(Lanes::broadcast(STAGE_DRIVE_STEEPNESS) * d, STAGE_DRIVE_GAIN, a));
        alignas(16) float left_gains[simd::WIDTH];
        alignas(16) float right_gains[simd::WIDTH];
        for (int j = 0; j < simd::WIDTH; ++j)
        {
            const engine_math::PanGains gains = pan_gains.at(s.pan[i + j]);
            left_gains[j] = gains.left;
            right_gains[j] = gains.right;
        }
        Lanes::store(s.right + i, Shaping::flush(Lanes::load(right_gains) * out));
        Lanes::store(s.left + i, Shaping::flush(Lanes::load(left_gains) * out));
    }
    // With WIDTH 4 and a count of 10, the vector loop covers samples 0 to 7 and this one 8 and 9.
    for (; i < count; ++i)
    {
        const float sum = single ? s.lanes[0][i]
                                 : soft::softsum(soft::softsum(s.lanes[0][i], s.lanes[1][i]), s.lanes[2][i]);
        const float d = sum * s.output[i];
        const float a = s.distortion[i];
        const float out = soft::softsum(STAGE_DRY_GAIN * d * (1.0f - a),
                                        soft::atan_scaled(STAGE_DRIVE_STEEPNESS * d, STAGE_DRIVE_GAIN, a));
        const engine_math::PanGains gains = pan_gains.at(s.pan[i]);
        s.right[i] = soft::flush(gains.right * out);
        s.left[i] = soft::flush(gains.left * out);
    }
}

template <typename Lanes>
void StageOutputLanes<Lanes>::write_filter_mix(const std::array<const float*, StageOutputSignals::MAX_LANES>& stages,
                                               const float* bypass, const float* distortion, float* mix, int count)
{
    using Shaping = LaneShaping<Lanes>;
    int i = 0;
    for (; i + simd::WIDTH <= count; i += simd::WIDTH)
    {
        const Floats n = Lanes::load(bypass + i) * Lanes::load(distortion + i);
        const Floats o0 = Lanes::load(stages[0] + i);
        const Floats o1 = Lanes::load(stages[1] + i);
        const Floats o2 = Lanes::load(stages[2] + i);
        // The arctangent takes the plain sum, the undriven share the soft one. With bypass and
        // distortion both 0.5, n is 0.25 and the soft sum counts at 0.75.
        const Floats plain = o0 + o1 + o2;
        const Floats soft_sum = Shaping::softsum(Shaping::softsum(o0, o1), o2);
        Lanes::store(mix + i, Shaping::flush(
                                  Shaping::atan_scaled(Lanes::broadcast(MIX_DRIVE_STEEPNESS) * plain, MIX_DRIVE_GAIN, n)
                                  + (Lanes::broadcast(1.0f) - n) * soft_sum));
    }
    for (; i < count; ++i)
    {
        const float n = bypass[i] * distortion[i];
        const float plain = stages[0][i] + stages[1][i] + stages[2][i];
        const float soft_sum = soft::softsum(soft::softsum(stages[0][i], stages[1][i]), stages[2][i]);
        mix[i] = soft::flush(soft::atan_scaled(MIX_DRIVE_STEEPNESS * plain, MIX_DRIVE_GAIN, n) + (1.0f - n) * soft_sum);
    }
}

// The header declares these instantiations extern, so they have to be emitted here, under the same
// guard, for callers to link.
template class StageOutputLanes<simd::ScalarLanes>;
#if VELKORA_SIMD_HAS_SSE2
template class StageOutputLanes<simd::Sse2Lanes>;
#endif
}  // namespace velkora
