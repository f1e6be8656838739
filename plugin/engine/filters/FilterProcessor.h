#pragma once

// The voice runs its stages through the chain.
#include "filters/FilterChain.h"
#include "filters/FilterPair.h"
#include "filters/LadderLanes.h"

#include "parameters/RuntimeNotifyer.h"

#include <array>
#include <memory>

namespace velkora
{
class ENV;
class EngineBuffers;
class FLTData;
class VelkoraSynthData;

// One of the three filter stages: per lane a filter pair fed by an oscillator or
// the previous stage, its stage envelope and the envelopes of its lane inputs.
class FilterProcessor : public RuntimeListener
{
public:
    static constexpr int LANE_COUNT = 3;
    static constexpr int LAST_STAGE = 2;

    FilterProcessor(RuntimeNotifyer* notifyer, int index, VelkoraSynthData& synth_data, FLTData& data,
                    EngineBuffers& buffers, const float* sine_table, const float* cosine_table,
                    const float* exp_table);
    ~FilterProcessor() override;

    void on_runtime_changed() override {}

    // count samples of the stage outputs; the last stage also writes the filter mix.
    // lfo_samples: whether the LFO buffer holds this block's samples; without
    // them only its last sample is mixed (the editor reads it) and nothing is
    // modulated.
    void process(int count, bool lfo_samples = true);
    // Whether this stage reads its modulation source's samples.
    bool is_modulated() const;

    ENV& get_env() const { return *env; }
    ENV& get_input_env(int lane) const { return *input_envs[static_cast<std::size_t>(lane)]; }
    // The stage envelope and the three lane envelopes together.
    void trigger_envelopes();
    void release_envelopes();
    void reset_envelopes_idle();
    // Silences every lane's ladders.
    void clear_state();

    int get_index() const { return index; }
    // How often its ladders started afresh from a non-finite state.
    int get_recoveries() const;

private:
    // The chain runs the stages' steps in its own order.
    friend class FilterChain;

    // The routine this block plays.
    int block_type() const;
    int lane_count() const { return index == LAST_STAGE ? 1 : LANE_COUNT; }
    // Everything of the block that does not depend on the signal: the
    // modulation and the lane levels (the first stage's inputs in full).
    void prepare_block(int count, bool lfo_samples);
    std::array<FilterPair*, LANE_COUNT> lane_pairs() const;
    StageLaneSignals lane_signals() const;
    void write_outputs(int count);

    void mix_modulation_source(int from, int count);
    void apply_modulation(bool lfo_samples, int count);
    // The lane's input level, enveloped unless the lane holds its level.
    const float* prepare_level(int lane, int count);
    void prepare_input(int lane, int count);
    // Runs the first lanes of the stage (all three, or the last stage's one), their ladders side by side.
    void run_lanes(int lanes, int type, int count);
    void write_stage_output(int count);
    void write_filter_mix(int count);

    const int index;
    VelkoraSynthData& synth_data;
    FLTData& data;
    EngineBuffers& buffers;
    std::unique_ptr<ENV> env;
    std::array<std::unique_ptr<ENV>, LANE_COUNT> input_envs;
    std::array<std::unique_ptr<FilterPair>, LANE_COUNT> pairs;
};
}  // namespace velkora
