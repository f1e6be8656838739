#pragma once

#include <array>
#include <memory>

namespace velkora
{
class FilterProcessor;

// The voice's three filter stages over a chunk. Where every stage runs its
// lanes side by side, their ladders run in one sample loop, each stage a few
// samples behind the one before, so that the three pole chains overlap;
// otherwise (a type crossfade, pass-through, ladders out of tune) the stages
// run one after another. Either way the outputs and the state are those of
// FilterProcessor::process stage after stage.
class FilterChain
{
public:
    static constexpr int STAGES = 3;

    using Stages = std::array<std::unique_ptr<FilterProcessor>, STAGES>;

    // lfo_samples: per stage, as FilterProcessor::process takes it.
    static void process(const Stages& stages, const std::array<bool, STAGES>& lfo_samples, int count);
    // The same on a chosen lane set, for the tests of both.
    template <typename Lanes>
    static void process_on(const Stages& stages, const std::array<bool, STAGES>& lfo_samples, int count);
};
}  // namespace velkora
