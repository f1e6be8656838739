/*
 * Decides for each block whether the three stages can share one ladder loop or must run in turn.
 * Types are settled and checked before anything is prepared; then the stages are prepared, their
 * signals and lane buffers gathered for the loop, and their outputs written once it is done.
 */
#include "filters/FilterChain.h"

#include "common/EngineBuffers.h"

#include "filters/FilterProcessor.h"
#include "filters/LadderLanes.h"

#include <algorithm>

namespace velkora
{
namespace
{
// Stages lie one after another in the lane buffers: with three lanes a stage, lane 1 of stage 2 is
// channel 7.
int lane_channel(int stage, int lane) { return FilterProcessor::LANE_COUNT * stage + lane; }
}  // namespace

void FilterChain::process(const Stages& stages, const std::array<bool, STAGES>& lfo_samples, int count)
{
    process_on<simd::DefaultLanes>(stages, lfo_samples, count);
}

template <typename Lanes>
void FilterChain::process_on(const Stages& stages, const std::array<bool, STAGES>& lfo_samples, int count)
{
    // The first stage's buffers serve the whole chain, so all stages must share them.
    EngineBuffers& buffers = stages[0]->buffers;
    count = std::min(count, buffers.get_block_size());
    if (count <= 0)
        return;

    // Each stage's type as it would set it; a stage that cannot run side by
    // side sends the whole block through the stages one by one.
    std::array<int, STAGES> types{};
    std::array<std::array<FilterPair*, FilterProcessor::LANE_COUNT>, STAGES> pairs{};
    bool side_by_side = true;
    for (int stage = 0; stage < STAGES; ++stage)
    {
        const auto s = static_cast<std::size_t>(stage);
        FilterProcessor& processor = *stages[s];
        types[s] = processor.block_type();
        pairs[s] = processor.lane_pairs();
        const int lanes = processor.lane_count();
        for (int lane = 0; lane < lanes; ++lane)
            pairs[s][static_cast<std::size_t>(lane)]->set_type(types[s]);
        // The type is set before the check, so each pair is judged with the type this block runs
        // on. One failing stage is enough to rule out the shared loop.
        side_by_side = side_by_side && LadderLanes<Lanes>::runs_side_by_side(pairs[s], lanes, types[s]);
    }
    if (!side_by_side || !LadderLanes<Lanes>::chains(types)) [[unlikely]]
    {
        // Nothing has been prepared yet, so each stage takes its whole block here. The order
        // matters, since a later stage taps the outputs of the one before.
        for (int stage = 0; stage < STAGES; ++stage)
            stages[static_cast<std::size_t>(stage)]->process(count, lfo_samples[static_cast<std::size_t>(stage)]);
        return;
    }

    // No stage's preparation reads what another stage writes, so all of them
    // may go before the ladders.
    ChainSignals signals;
    for (int stage = 0; stage < STAGES; ++stage)
    {
        const auto s = static_cast<std::size_t>(stage);
        stages[s]->prepare_block(count, lfo_samples[s]);
        signals.stages[s] = stages[s]->lane_signals();
        // Goes over all lanes, not just lane_count() of them: a stage that sums its taps into
        // fewer lanes still needs each tap's level and buffer.
        for (int lane = 0; lane < FilterProcessor::LANE_COUNT; ++lane)
        {
            const auto l = static_cast<std::size_t>(lane);
            signals.formed_inputs[s][l] = buffers.write(EngineBuffers::LANE_INPUTS, lane_channel(stage, lane));
            // The sign of a level picks the source: 0.5 takes half the previous stage's output,
            // -0.5 half the raw oscillator.
            signals.levels[s][l] = buffers.read(EngineBuffers::LANE_LEVELS, lane_channel(stage, lane));
        }
    }
    for (int lane = 0; lane < FilterProcessor::LANE_COUNT; ++lane)
        signals.oscillators[static_cast<std::size_t>(lane)] = buffers.read(EngineBuffers::OSCILLATOR_OUTPUTS, lane);

    LadderLanes<Lanes>::run_chain(pairs, types, signals, count);

    for (int stage = 0; stage < STAGES; ++stage)
        stages[static_cast<std::size_t>(stage)]->write_outputs(count);
}

// The template's body is visible only here, so a further lane set needs its own instantiation to
// link.
template void FilterChain::process_on<simd::ScalarLanes>(const Stages&, const std::array<bool, STAGES>&, int);
#if VELKORA_SIMD_HAS_SSE2
template void FilterChain::process_on<simd::Sse2Lanes>(const Stages&, const std::array<bool, STAGES>&, int);
#endif
}  // namespace velkora
