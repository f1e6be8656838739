/*
 * Runs the filter mix through the band EQ in place. process writes a row of levels per band into
 * the shared buffers, then gives the mix to the left processor alone or, in stereo, to both as a
 * pair. trigger, release and reset drive the band envelopes, which prepare_band_levels applies
 * while it fills those rows.
 */
#include "eq/EQBank.h"

#include "common/EngineBuffers.h"

#include "modulators/ENV.h"

#include "data/EQData.h"
#include "data/VelkoraSynthData.h"

#include <algorithm>

namespace velkora
{
EQBank::EQBank(RuntimeNotifyer* runtime_notifyer, VelkoraSynthData& synth, EQData& eq_data,
               EngineBuffers& engine_buffers, const float* sine, const float* cosine, const float* exp)
    : RuntimeListener(runtime_notifyer)
    , synth_data(synth)
    , data(eq_data)
    , buffers(engine_buffers)
    , left(std::make_unique<EQProcessor>(runtime_notifyer, synth, eq_data, engine_buffers))
    , right(std::make_unique<EQProcessor>(runtime_notifyer, synth, eq_data, engine_buffers))
{
    for (int band = 0; band < BAND_COUNT; ++band)
        band_envs[static_cast<std::size_t>(band)] =
            std::make_unique<ENV>(runtime_notifyer, eq_data.get_band_env(band), sine, cosine, exp);
}

EQBank::~EQBank() = default;

void EQBank::process(int count)
{
    count = std::min(count, buffers.get_block_size());
    if (count <= 0)
        return;
    prepare_band_levels(count);
    // In mono the right processor does not run here, so its filters keep what the last stereo
    // block left in them.
    if (synth_data.stereo.get_value_as_bool())
        EQProcessor::process_pair(*left, buffers.write(EngineBuffers::FILTER_MIX, 0), *right,
                                  buffers.write(EngineBuffers::FILTER_MIX, 1), count);
    else
        left->process(buffers.write(EngineBuffers::FILTER_MIX, 0), count);
    // The voice's oscilloscope tap reads the processed left channel from here.
}

void EQBank::prepare_band_levels(int count)
{
    for (int band = 0; band < BAND_COUNT; ++band)
    {
        float* level = buffers.write(EngineBuffers::EQ_BAND_LEVELS, band);
        SmoothedParameter* smoothed = data.velocity.get_smoothed(band);
        // A band without a smoother gets a flat row, and its envelope is not applied.
        if (smoothed == nullptr)
        {
            std::fill_n(level, count, data.velocity[band].get_value());
            continue;
        }
        smoothed->apply_gain(!data.hold[band].get_value_as_bool(), *band_envs[static_cast<std::size_t>(band)], level,
                             count);
    }
}

void EQBank::trigger()
{
    for (auto& env : band_envs)
        env->trigger();
}

void EQBank::release()
{
    for (auto& env : band_envs)
        env->release();
}

void EQBank::reset()
{
    for (auto& env : band_envs)
        env->reset_idle();
    // Both channels are cleared even in mono, or an old right tail could sound once stereo is
    // switched on.
    left->clear_state();
    right->clear_state();
}
}  // namespace velkora
