/*
 * Runs one stage of the filter chain for a block of samples, with the shared engine buffers
 * carrying the signal between steps and stages. process() blends LFO and envelope into a
 * modulation source, applies it to the stage's parameters, builds the lane inputs, runs the
 * ladders and writes the stage output. Later stages read the lane outputs of the stage before, so
 * the stages must run in ascending order within a block. The last one also mixes all the stage
 * outputs. prepare_block() and write_outputs() offer the parts around the ladder run separately,
 * for a caller that ticks the ladders itself.
 */
#include "filters/FilterProcessor.h"

#include "common/EngineBuffers.h"
#include "common/SoftShaping.h"

#include "filters/LadderLanes.h"
#include "filters/StageOutputLanes.h"
#include "filters/StageOutputWideLanes.h"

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

// Maps the stored type setting onto the routine that plays it; 6 and 7 sound as low pass.
int routine_for(int setting)
{
    // A setting outside 1 to 7 leaves the signal unfiltered rather than picking a filter. Inside
    // the range, 2 and 4 both give high pass, and 1, 6 and 7 reach the default.
    if (setting < FIRST_TYPE || setting > LAST_TYPE)
        return FilterPair::PASS;
    switch (setting)
    {
    case HIGH_PASS_SETTING:
    case FilterPair::HIGH_PASS:
        return FilterPair::HIGH_PASS;
    case FilterPair::BAND_PASS:
        return FilterPair::BAND_PASS;
    case FilterPair::PASS:
        return FilterPair::PASS;
    default:
        return FilterPair::LOW_PASS;
    }
}

int lane_channel(int stage, int lane)
{
    // Lane channels are laid out stage after stage: with three lanes, lane 2 of stage 1 is channel
    // 3 * 1 + 2 = 5.
    return FilterProcessor::LANE_COUNT * stage + lane;
}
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
    // Every lane slot must be filled here, because the later loops dereference the envelopes and
    // pairs without a null check.
    for (int lane = 0; lane < LANE_COUNT; ++lane)
    {
        input_envs[static_cast<std::size_t>(lane)] = std::make_unique<ENV>(
            runtime_notifyer, filter_data.get_input_env(lane), sine, cosine, exp);
        pairs[static_cast<std::size_t>(lane)] = std::make_unique<FilterPair>(runtime_notifyer);
    }
}

// Defaulted here, where ENV is a complete type, as destroying a unique_ptr to it requires.
FilterProcessor::~FilterProcessor() = default;

void FilterProcessor::process(int count, bool lfo_samples)
{
    count = std::min(count, buffers.get_block_size());
    if (count <= 0)
        return;
    // Without LFO samples apply_modulation() switches modulation off for every parameter, so just
    // the block's last source sample is mixed.
    mix_modulation_source(lfo_samples ? 0 : count - 1, count);
    apply_modulation(lfo_samples, count);

    const int type = block_type();
    // The last stage sums its three inputs into its one lane.
    const int lanes = lane_count();
    for (int lane = 0; lane < lanes; ++lane)
        prepare_input(lane, count);
    run_lanes(lanes, type, count);
    write_outputs(count);
}

int FilterProcessor::block_type() const
{
    // The setting is stored as a number that may have a fraction; 3.7 floors to 3 and plays as
    // band pass.
    return routine_for(static_cast<int>(std::floor(data.filter_type.get_value())));
}

void FilterProcessor::prepare_block(int count, bool lfo_samples)
{
    // Unlike process(), this takes count as given: it must be at least 1, since count - 1 is used
    // as an index, and no larger than the block size.
    mix_modulation_source(lfo_samples ? 0 : count - 1, count);
    apply_modulation(lfo_samples, count);
    // The first stage's inputs depend on the oscillators alone, so they can be finished for the
    // whole block before any ladder ticks.
    if (index == 0)
    {
        for (int lane = 0; lane < LANE_COUNT; ++lane)
            prepare_input(lane, count);
        return;
    }
    // The later stages' inputs follow the stage before sample by sample; the
    // last stage taps all three lanes.
    for (int lane = 0; lane < LANE_COUNT; ++lane)
        prepare_level(lane, count);
}

std::array<FilterPair*, FilterProcessor::LANE_COUNT> FilterProcessor::lane_pairs() const
{
    // The pointers are borrowed; pairs keeps the ownership.
    std::array<FilterPair*, LANE_COUNT> lane_pairs{};
    for (int lane = 0; lane < LANE_COUNT; ++lane)
        lane_pairs[static_cast<std::size_t>(lane)] = pairs[static_cast<std::size_t>(lane)].get();
    return lane_pairs;
}

int FilterProcessor::get_recoveries() const
{
    // Each pair reports its two current ladders, so recoveries inside the old pairs of a crossfade
    // are not part of the sum.
    int recoveries = 0;
    for (const auto& pair : pairs)
        recoveries += pair->get_recoveries();
    return recoveries;
}

StageLaneSignals FilterProcessor::lane_signals() const
{
    // Gathers pointers into the engine and parameter buffers. The inputs must be prepared and the
    // modulation applied before the ladders read through them.
    StageLaneSignals signals;
    for (int lane = 0; lane < LANE_COUNT; ++lane)
    {
        const auto l = static_cast<std::size_t>(lane);
        signals.inputs[l] = buffers.read(EngineBuffers::LANE_INPUTS, lane_channel(index, lane));
        signals.outputs[l] = buffers.write(EngineBuffers::LANE_OUTPUTS, lane_channel(index, lane));
    }
    signals.cutoff = data.cutoff_smoothed.get_values();
    signals.resonance = data.resonance_smoothed.get_values();
    signals.distortion = data.distortion_smoothed.get_values();
    return signals;
}

void FilterProcessor::write_outputs(int count)
{
    // This has to come first, since the mix reads the last stage's output along with those of the
    // earlier stages.
    write_stage_output(count);
    // The voice's oscilloscope taps read this stage's modulation source and
    // left output from here, so the last stage's mix must not overwrite them.
    if (index == LAST_STAGE)
        write_filter_mix(count);
}

bool FilterProcessor::is_modulated() const
{
    // Pan counts here even in mono, although apply_modulation() modulates it only in stereo.
    return data.modulate_resonance.get_value_as_bool() || data.modulate_cutoff.get_value_as_bool()
           || data.modulate_distortion.get_value_as_bool() || data.modulate_pan.get_value_as_bool()
           || data.modulate_output.get_value_as_bool();
}

void FilterProcessor::mix_modulation_source(int from, int count)
{
    // The LFO buffer is both input and result, so this may run only once per block; a second pass
    // would blend the envelope in again.
    float* source = buffers.write(EngineBuffers::LFO_OUTPUTS, index);
    const float* envelope = buffers.read(EngineBuffers::FILTER_ENVELOPE_OUTPUTS, index);
    const float* mix = data.adsr_lfo_mix_smoothed.get_values();
    for (int i = from; i < count; ++i)
    {
        // Maps the mix from -1..1 to 0..1: -1 gives the envelope alone, 1 the LFO alone, and 0
        // half of each.
        const float m = (mix[i] + 1.0f) * 0.5f;
        source[i] = m * source[i] + (1.0f - m) * envelope[i];
    }
}

void FilterProcessor::apply_modulation(bool lfo_samples, int count)
{
    const float* source = buffers.read(EngineBuffers::LFO_OUTPUTS, index);
    const auto modulated = [lfo_samples](const BoolParameter& flag)
    {
        return lfo_samples && flag.get_value_as_bool();
    };
    data.resonance_smoothed.apply_modulation(modulated(data.modulate_resonance), source, count);
    data.cutoff_smoothed.apply_modulation(modulated(data.modulate_cutoff), source, count);
    data.distortion_smoothed.apply_modulation(modulated(data.modulate_distortion), source, count);
    data.pan_smoothed.apply_modulation(modulated(data.modulate_pan) && synth_data.stereo.get_value_as_bool(), source,
                                       count);
    data.output_smoothed.apply_modulation(modulated(data.modulate_output), source, count);
}

const float* FilterProcessor::prepare_level(int lane, int count)
{
    float* level = buffers.write(EngineBuffers::LANE_LEVELS, lane_channel(index, lane));
    SmoothedParameter* sustain = data.input_sustain.get_smoothed(lane);
    // Without a smoothed sustain the level is one constant for the whole block, and neither the
    // hold flag nor the input envelope has a say.
    if (sustain == nullptr)
    {
        std::fill_n(level, count, data.input_sustain[lane].get_value());
        return level;
    }
    sustain->apply_gain(!data.input_hold[lane].get_value_as_bool(), *input_envs[static_cast<std::size_t>(lane)], level,
                        count);
    return level;
}

void FilterProcessor::prepare_input(int lane, int count)
{
    float* input = buffers.write(EngineBuffers::LANE_INPUTS, lane_channel(index, lane));
    // A negative level has no second source to select here; it simply inverts the oscillator, so
    // -0.5 turns a sample of 0.8 into -0.4.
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
        // Negating the level keeps the oscillator's polarity: level -0.5 gives 0.5 times the
        // oscillator, level 0.5 gives 0.5 times the previous stage's lane. A level of zero takes
        // the first branch and yields silence.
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
    // The taps have already put the first lane's contribution into input, which is channel 0 of
    // this stage, so only the other two are added. This relies on the last stage being called with
    // lane 0.
    const float* second = buffers.read(EngineBuffers::LANE_INPUTS, lane_channel(index, 1));
    const float* third = buffers.read(EngineBuffers::LANE_INPUTS, lane_channel(index, 2));
    for (int i = 0; i < count; ++i)
        input[i] = soft::softsum(soft::softsum(input[i], second[i]), third[i]);
}

void FilterProcessor::run_lanes(int lanes, int type, int count)
{
    LadderLanes<simd::DefaultLanes>::run(lane_pairs(), lanes, type, lane_signals(), count);
}

void FilterProcessor::write_stage_output(int count)
{
    StageOutputSignals signals;
    for (int lane = 0; lane < LANE_COUNT; ++lane)
        signals.lanes[static_cast<std::size_t>(lane)] = buffers.read(EngineBuffers::LANE_OUTPUTS,
                                                                     lane_channel(index, lane));
    // On the last stage only lane 0 was run through the ladders, so the other two output channels
    // must not be counted.
    signals.lane_count = index == LAST_STAGE ? 1 : LANE_COUNT;
    signals.output = data.output_smoothed.get_values();
    signals.distortion = data.distortion_smoothed.get_values();
    signals.pan = data.pan_smoothed.get_values();
    signals.left = buffers.write(EngineBuffers::FILTER_STAGE_OUTPUTS, index);
    // Left outputs take the first three channels and right outputs the next three, so stage 1
    // writes channels 1 and 4. write_filter_mix() depends on the same layout.
    signals.right = buffers.write(EngineBuffers::FILTER_STAGE_OUTPUTS, index + LANE_COUNT);
#if VELKORA_SIMD_HAS_AVX2
    // The build guard only says that the wide code exists; this check decides at run time whether
    // it may be used, and otherwise the default lanes do the work.
    if (simd::avx2_lanes())
    {
        StageOutputWideLanes::write_stage_output(signals, count);
        return;
    }
#endif
    StageOutputLanes<simd::DefaultLanes>::write_stage_output(signals, count);
}

void FilterProcessor::write_filter_mix(int count)
{
    const float* bypass = synth_data.effect_bypass_smoothed.get_values();
    const float* distortion = synth_data.distortion_smoothed.get_values();
    const bool stereo = synth_data.stereo.get_value_as_bool();
    const int sides = stereo ? 2 : 1;
    for (int side = 0; side < sides; ++side)
    {
        // The offset selects the left group of stage outputs at 0 or the right group at 3.
        const int offset = side * LANE_COUNT;
        const std::array<const float*, LANE_COUNT> stages{
            buffers.read(EngineBuffers::FILTER_STAGE_OUTPUTS, offset),
            buffers.read(EngineBuffers::FILTER_STAGE_OUTPUTS, offset + 1),
            buffers.read(EngineBuffers::FILTER_STAGE_OUTPUTS, offset + 2)};
        float* mix = buffers.write(EngineBuffers::FILTER_MIX, side);
#if VELKORA_SIMD_HAS_AVX2
        if (simd::avx2_lanes())
        {
            StageOutputWideLanes::write_filter_mix(stages, bypass, distortion, mix, count);
            continue;
        }
#endif
        StageOutputLanes<simd::DefaultLanes>::write_filter_mix(stages, bypass, distortion, mix, count);
    }
    // In mono the loop skips the second side, so it is zeroed to keep an earlier block's samples
    // from remaining there.
    if (!stereo)
        std::fill_n(buffers.write(EngineBuffers::FILTER_MIX, 1), count, 0.0f);
}

void FilterProcessor::trigger_envelopes()
{
    // The stage's modulation envelope and the lane input envelopes change state together, here as
    // well as on release and on reset.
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
    // Silences the ladders only: envelopes, filter types and running crossfades carry on as they
    // were.
    for (auto& pair : pairs)
        pair->clear_state();
}
}  // namespace velkora
