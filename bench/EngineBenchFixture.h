#pragma once

// The synth data, clock and buffers that the engine benchmarks build their
// voice parts on: 48 kHz, blocks of 512.

#include "voice/EngineBuffers.h"
#include "voice/RuntimeInfo.h"

#include "data/VelkoraSynthData.h"
#include "parameters/RuntimeNotifyer.h"

#include <memory>

namespace velkora
{
constexpr double bench_rate = 48000.0;
constexpr int bench_block = 512;
constexpr int bench_samples_per_second = static_cast<int>(bench_rate);

class EngineBenchFixture
{
public:
    EngineBenchFixture()
    {
        notifyer.set_sample_rate(bench_rate);
        notifyer.set_block_size(bench_block);
        buffers.set_block_size(bench_block);
        // Built last, so that its parts start from the rate and block size above.
        synth_data = std::make_unique<VelkoraSynthData>(MASTER_DATA_ID, nullptr, nullptr, &notifyer, &info,
                                                        &buffers, nullptr);
    }

    VelkoraSynthData& data() { return *synth_data; }

    RuntimeNotifyer notifyer;
    RuntimeInfo info;
    EngineBuffers buffers;

private:
    std::unique_ptr<VelkoraSynthData> synth_data;
};
}  // namespace velkora
