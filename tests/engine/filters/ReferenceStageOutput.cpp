/*
 * Computes the panned stereo output of a stage and the mono mix of three filter outputs, one
 * sample at a time, as the expected values for the lane versions. The two methods are independent
 * and keep nothing between calls. Results are compared bit for bit, so regrouping a sum or product
 * here can change the reference.
 */
#include "ReferenceStageOutput.h"

#include "common/EngineMath.h"
#include "common/SoftShaping.h"

namespace velkora::test
{
namespace
{
constexpr float STAGE_DRIVE_STEEPNESS = 10.0f;
constexpr float STAGE_DRIVE_GAIN = soft::INV_PI * 1.5f * 1.5f;
constexpr float MIX_DRIVE_STEEPNESS = 10.0f;
constexpr float MIX_DRIVE_GAIN = soft::INV_PI * 1.5f * 1.33f;
}  // namespace

void ReferenceStageOutput::write_stage_output(bool single, const float* lane0, const float* lane1, const float* lane2,
                                              const float* output, const float* distortion, const float* pan,
                                              float* left, float* right, int count)
{
    // Local to the call, so no gains carry over from one block to the next.
    engine_math::PanGainCache pan_gains;
    for (int i = 0; i < count; ++i)
    {
        const float sum = single ? lane0[i] : soft::softsum(soft::softsum(lane0[i], lane1[i]), lane2[i]);
        const float d = sum * output[i];
        const float a = distortion[i];
        // The plain term is 2d at a distortion of 0 and vanishes at 1.
        const float out = soft::softsum(2.0f * d * (1.0f - a),
                                        soft::atan_scaled(STAGE_DRIVE_STEEPNESS * d, STAGE_DRIVE_GAIN, a));
        const engine_math::PanGains gains = pan_gains.at(pan[i]);
        right[i] = soft::flush(gains.right * out);
        left[i] = soft::flush(gains.left * out);
    }
}

void ReferenceStageOutput::write_filter_mix(const float* o0, const float* o1, const float* o2, const float* bypass,
                                            const float* distortion, float* mix, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Where bypass is 0, n is 0 whatever the distortion, and the soft sum gets full weight.
        const float n = bypass[i] * distortion[i];
        const float plain = o0[i] + o1[i] + o2[i];
        const float soft_sum = soft::softsum(soft::softsum(o0[i], o1[i]), o2[i]);
        mix[i] = soft::flush(soft::atan_scaled(MIX_DRIVE_STEEPNESS * plain, MIX_DRIVE_GAIN, n) + (1.0f - n) * soft_sum);
    }
}
}  // namespace velkora::test
