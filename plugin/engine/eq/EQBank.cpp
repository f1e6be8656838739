#include "EQBank.h"

#include "voice/EngineBuffers.h"

#include "data/EQData.h"

#include <algorithm>

namespace velkora
{
EQBank::EQBank(RuntimeNotifyer* runtime_notifyer, VelkoraSynthData& synth, EQData& eq_data,
               EngineBuffers& engine_buffers, const float* sine, const float* cosine, const float* exp)
    : RuntimeListener(runtime_notifyer)
    , synth_data(synth)
    , data(eq_data)
    , buffers(engine_buffers)
{
    for (int band = 0; band < BAND_COUNT; ++band)
        band_envs[static_cast<std::size_t>(band)] =
            std::make_unique<ENV>(runtime_notifyer, eq_data.get_band_env(band), sine, cosine, exp);
}

void EQBank::process(int count)
{
    count = std::min(count, buffers.get_block_size());
    if (count <= 0)
        return;
    for (int channel = 0; channel < EngineBuffers::channel_count(EngineBuffers::FILTER_MIX); ++channel)
        std::fill_n(buffers.write(EngineBuffers::FILTER_MIX, channel), count, 0.0f);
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
}
}  // namespace velkora
