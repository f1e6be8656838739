#include "FilterProcessor.h"

#include "voice/EngineBuffers.h"

#include "data/FLTData.h"

#include <algorithm>

namespace velkora
{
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
        input_envs[static_cast<std::size_t>(lane)] =
            std::make_unique<ENV>(runtime_notifyer, filter_data.get_input_env(lane), sine, cosine, exp);
}

void FilterProcessor::process(int count)
{
    count = std::min(count, buffers.get_block_size());
    if (count <= 0)
        return;
    // Left of stage n in channel n, right in channel n + 3.
    std::fill_n(buffers.write(EngineBuffers::FILTER_STAGE_OUTPUTS, index), count, 0.0f);
    std::fill_n(buffers.write(EngineBuffers::FILTER_STAGE_OUTPUTS, index + LANE_COUNT), count, 0.0f);
    if (index == LAST_STAGE)
        for (int channel = 0; channel < EngineBuffers::channel_count(EngineBuffers::FILTER_MIX); ++channel)
            std::fill_n(buffers.write(EngineBuffers::FILTER_MIX, channel), count, 0.0f);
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
}  // namespace velkora
