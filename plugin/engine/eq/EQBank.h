#pragma once

#include "eq/EQProcessor.h"

#include "parameters/RuntimeNotifyer.h"

#include <array>
#include <memory>

namespace velkora
{
class ENV;
class EngineBuffers;
class EQData;
class VelkoraSynthData;

// The seven-band enveloped EQ between the filter section and the effects,
// processing the filter mix in place: one processor per channel.
class EQBank : public RuntimeListener
{
public:
    static constexpr int BAND_COUNT = 7;

    EQBank(RuntimeNotifyer* notifyer, VelkoraSynthData& synth_data, EQData& data, EngineBuffers& buffers,
           const float* sine_table, const float* cosine_table, const float* exp_table);
    ~EQBank() override;

    void on_runtime_changed() override {}

    void process(int count);
    // All seven band envelopes.
    void trigger();
    void release();
    // Band envelopes idle and the band filters cleared.
    void reset();

    ENV& get_band_env(int band) const { return *band_envs[static_cast<std::size_t>(band)]; }
    EQProcessor& get_processor(int channel) const { return channel == 0 ? *left : *right; }

private:
    void prepare_band_levels(int count);

    VelkoraSynthData& synth_data;
    EQData& data;
    EngineBuffers& buffers;
    std::array<std::unique_ptr<ENV>, BAND_COUNT> band_envs;
    std::unique_ptr<EQProcessor> left;
    std::unique_ptr<EQProcessor> right;
};
}  // namespace velkora
