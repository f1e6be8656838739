#include "filters/FilterProcessor.h"

#include "common/EngineBuffers.h"
#include "common/EngineMath.h"
#include "common/SoftShaping.h"

#include "modulators/ENV.h"

#include "data/FLTData.h"
#include "data/VelkoraSynthData.h"

#include <algorithm>
#include <cmath>

namespace velkora
{
namespace
{
constexpr int FIRST_TYPE = 1;
constexpr int LAST_TYPE = 7;
constexpr int HIGH_PASS_SETTING = 2;
constexpr float STAGE_DRIVE_STEEPNESS = 10.0f;
constexpr float STAGE_DRIVE_GAIN = soft::INV_PI * 1.5f * 1.5f;
constexpr float MIX_DRIVE_STEEPNESS = 10.0f;
constexpr float MIX_DRIVE_GAIN = soft::INV_PI * 1.5f * 1.33f;

// Maps the stored type setting onto the routine that plays it; 6 and 7 sound as low pass.
int routine_for(int setting)
{
    if (setting < FIRST_TYPE || setting > LAST_TYPE)
        return FilterPair::PASS;
    switch (setting)
    {
    case HIGH_PASS_SETTING:
    case FilterPair::HIGH_PASS: return FilterPair::HIGH_PASS;
    case FilterPair::BAND_PASS: return FilterPair::BAND_PASS;
    case FilterPair::PASS: return FilterPair::PASS;
    default: return FilterPair::LOW_PASS;
    }
}

int lane_channel(int stage, int lane) { return FilterProcessor::LANE_COUNT * stage + lane; }
}  // namespace

FilterProcessor::FilterProcessor(RuntimeNotifyer* runtime_notifyer, int stage_index, VelkoraSynthData& synth,
                                 FLTData& filter_data, EngineBuffers& engine_buffers, const float* sine,
                                 const float* cosine, const float* exp)
    : RuntimeListener(runtime_notifyer)
    , index(stage_index)
    , synth_data(synth)
    , data(filter_data)
    , buffers(engine_buffers)
    , env(std::make_unique<ENV>(runtime_notifyer, filter_data.get_env(), sine, cosine, exp))
{
    for (int lane = 0; lane < LANE_COUNT; ++lane)
    {
        input_envs[static_cast<std::size_t>(lane)] =
            std::make_unique<ENV>(runtime_notifyer, filter_data.get_input_env(lane), sine, cosine, exp);
        pairs[static_cast<std::size_t>(lane)] = std::make_unique<FilterPair>(runtime_notifyer);
    }
}

FilterProcessor::~FilterProcessor() = default;

void FilterProcessor::process(int count)
{
    count = std::min(count, buffers.get_block_size());
    if (count <= 0)
        return;
    mix_modulation_source(count);
    apply_modulation(count);

    const int type = routine_for(static_cast<int>(std::floor(data.filter_type.get_value())));
    if (index == LAST_STAGE)
    {
        prepare_input(0, count);
        run_lane(0, type, count);
    }
    else
    {
        for (int lane = 0; lane < LANE_COUNT; ++lane)
        {
            prepare_input(lane, count);
            run_lane(lane, type, count);
        }
    }
    write_stage_output(count);
    // The voice's oscilloscope taps read this stage's modulation source and
    // left output from here, so the last stage's mix must not overwrite them.
    if (index == LAST_STAGE)
        write_filter_mix(count);
}

void FilterProcessor::mix_modulation_source(int count)
{
    float* source = buffers.write(EngineBuffers::LFO_OUTPUTS, index);
    const float* envelope = buffers.read(EngineBuffers::FILTER_ENVELOPE_OUTPUTS, index);
    const float* mix = data.adsr_lfo_mix_smoothed.get_values();
    for (int i = 0; i < count; ++i)
    {
        const float m = (mix[i] + 1.0f) * 0.5f;
        source[i] = m * source[i] + (1.0f - m) * envelope[i];
    }
}

void FilterProcessor::apply_modulation(int count)
{
    const float* source = buffers.read(EngineBuffers::LFO_OUTPUTS, index);
    data.resonance_smoothed.apply_modulation(data.modulate_resonance.get_value_as_bool(), source, count);
    data.cutoff_smoothed.apply_modulation(data.modulate_cutoff.get_value_as_bool(), source, count);
    data.distortion_smoothed.apply_modulation(data.modulate_distortion.get_value_as_bool(), source, count);
    data.pan_smoothed.apply_modulation(
        data.modulate_pan.get_value_as_bool() && synth_data.stereo.get_value_as_bool(), source, count);
    data.output_smoothed.apply_modulation(data.modulate_output.get_value_as_bool(), source, count);
}

const float* FilterProcessor::prepare_level(int lane, int count)
{
    float* level = buffers.write(EngineBuffers::LANE_LEVELS, lane_channel(index, lane));
    SmoothedParameter* sustain = data.input_sustain.get_smoothed(lane);
    if (sustain == nullptr)
    {
        std::fill_n(level, count, data.input_sustain[lane].get_value());
        return level;
    }
    sustain->apply_gain(!data.input_hold[lane].get_value_as_bool(), *input_envs[static_cast<std::size_t>(lane)],
                        level, count);
    return level;
}

void FilterProcessor::prepare_input(int lane, int count)
{
    float* input = buffers.write(EngineBuffers::LANE_INPUTS, lane_channel(index, lane));
    if (index == 0)
    {
        const float* level = prepare_level(lane, count);
        const float* oscillator = buffers.read(EngineBuffers::OSCILLATOR_OUTPUTS, lane);
        for (int i = 0; i < count; ++i)
            input[i] = oscillator[i] * level[i];
        return;
    }

    // A negative level taps the raw oscillator instead of the previous stage.
    const auto tap = [this, count](int source_lane, float* out)
    {
        const float* level = prepare_level(source_lane, count);
        const float* previous = buffers.read(EngineBuffers::LANE_OUTPUTS, lane_channel(index - 1, source_lane));
        const float* oscillator = buffers.read(EngineBuffers::OSCILLATOR_OUTPUTS, source_lane);
        for (int i = 0; i < count; ++i)
            out[i] = level[i] >= 0.0f ? level[i] * previous[i] : -level[i] * oscillator[i];
    };

    if (index != LAST_STAGE)
    {
        tap(lane, input);
        return;
    }
    // The last stage sums its three lanes into one; the spare lane channels
    // hold the contributions before they are summed.
    for (int source_lane = 0; source_lane < LANE_COUNT; ++source_lane)
        tap(source_lane, buffers.write(EngineBuffers::LANE_INPUTS, lane_channel(index, source_lane)));
    const float* second = buffers.read(EngineBuffers::LANE_INPUTS, lane_channel(index, 1));
    const float* third = buffers.read(EngineBuffers::LANE_INPUTS, lane_channel(index, 2));
    for (int i = 0; i < count; ++i)
        input[i] = soft::softsum(soft::softsum(input[i], second[i]), third[i]);
}

void FilterProcessor::run_lane(int lane, int type, int count)
{
    FilterPair& pair = *pairs[static_cast<std::size_t>(lane)];
    pair.set_type(type);
    const float* input = buffers.read(EngineBuffers::LANE_INPUTS, lane_channel(index, lane));
    float* out = buffers.write(EngineBuffers::LANE_OUTPUTS, lane_channel(index, lane));
    const float* cutoff = data.cutoff_smoothed.get_values();
    const float* resonance = data.resonance_smoothed.get_values();
    const float* distortion = data.distortion_smoothed.get_values();
    for (int i = 0; i < count; ++i)
    {
        const float a = distortion[i];
        const float g = soft::drive(input[i], a);
        float v = g;
        switch (type)
        {
        case FilterPair::LOW_PASS:
            pair.update(cutoff[i], resonance[i]);
            v = pair.crossfade(g, pair.low_pass(g));
            break;
        case FilterPair::HIGH_PASS:
        {
            pair.update(cutoff[i], resonance[i]);
            const float h = soft::softclip(g);
            v = pair.crossfade(h, pair.high_pass(h));
            break;
        }
        case FilterPair::BAND_PASS:
            pair.update(cutoff[i], resonance[i]);
            v = pair.crossfade(g, pair.band_pass(g));
            break;
        default: v = pair.crossfade(g, g); break;
        }
        out[i] = soft::flush(soft::drive(v, a));
    }
}

void FilterProcessor::write_stage_output(int count)
{
    const float* output = data.output_smoothed.get_values();
    const float* distortion = data.distortion_smoothed.get_values();
    const float* pan = data.pan_smoothed.get_values();
    const float* lane0 = buffers.read(EngineBuffers::LANE_OUTPUTS, lane_channel(index, 0));
    const float* lane1 = buffers.read(EngineBuffers::LANE_OUTPUTS, lane_channel(index, 1));
    const float* lane2 = buffers.read(EngineBuffers::LANE_OUTPUTS, lane_channel(index, 2));
    float* left = buffers.write(EngineBuffers::FILTER_STAGE_OUTPUTS, index);
    float* right = buffers.write(EngineBuffers::FILTER_STAGE_OUTPUTS, index + LANE_COUNT);
    engine_math::PanGainCache pan_gains;
    for (int i = 0; i < count; ++i)
    {
        const float sum = index == LAST_STAGE ? lane0[i] : soft::softsum(soft::softsum(lane0[i], lane1[i]), lane2[i]);
        const float d = sum * output[i];
        const float a = distortion[i];
        const float out =
            soft::softsum(2.0f * d * (1.0f - a), soft::atan_scaled(STAGE_DRIVE_STEEPNESS * d, STAGE_DRIVE_GAIN, a));
        const engine_math::PanGains gains = pan_gains.at(pan[i]);
        right[i] = soft::flush(gains.right * out);
        left[i] = soft::flush(gains.left * out);
    }
}

void FilterProcessor::write_filter_mix(int count)
{
    const float* bypass = synth_data.effect_bypass_smoothed.get_values();
    const float* distortion = synth_data.distortion_smoothed.get_values();
    const bool stereo = synth_data.stereo.get_value_as_bool();
    const int sides = stereo ? 2 : 1;
    for (int side = 0; side < sides; ++side)
    {
        const int offset = side * LANE_COUNT;
        const float* o0 = buffers.read(EngineBuffers::FILTER_STAGE_OUTPUTS, offset);
        const float* o1 = buffers.read(EngineBuffers::FILTER_STAGE_OUTPUTS, offset + 1);
        const float* o2 = buffers.read(EngineBuffers::FILTER_STAGE_OUTPUTS, offset + 2);
        float* mix = buffers.write(EngineBuffers::FILTER_MIX, side);
        for (int i = 0; i < count; ++i)
        {
            const float n = bypass[i] * distortion[i];
            const float plain = o0[i] + o1[i] + o2[i];
            const float soft_sum = soft::softsum(soft::softsum(o0[i], o1[i]), o2[i]);
            mix[i] = soft::flush(soft::atan_scaled(MIX_DRIVE_STEEPNESS * plain, MIX_DRIVE_GAIN, n) + (1.0f - n) * soft_sum);
        }
    }
    if (!stereo)
        std::fill_n(buffers.write(EngineBuffers::FILTER_MIX, 1), count, 0.0f);
}

void FilterProcessor::trigger_envelopes()
{
    env->trigger();
    for (auto& input_env : input_envs)
        input_env->trigger();
}

void FilterProcessor::release_envelopes()
{
    env->release();
    for (auto& input_env : input_envs)
        input_env->release();
}

void FilterProcessor::reset_envelopes_idle()
{
    env->reset_idle();
    for (auto& input_env : input_envs)
        input_env->reset_idle();
}

void FilterProcessor::clear_state()
{
    for (auto& pair : pairs)
        pair->clear_state();
}
}  // namespace velkora
