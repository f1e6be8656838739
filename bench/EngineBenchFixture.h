#pragma once

// The synth data, clock and buffers that the engine benchmarks build their
// voice parts on: 48 kHz, blocks of 512.

#include "common/EngineBuffers.h"
#include "common/RuntimeInfo.h"

#include "data/VelkoraSynthData.h"
#include "parameters/RuntimeNotifyer.h"

#include <memory>

namespace velkora
{
constexpr double BENCH_RATE = 48000.0;
constexpr int BENCH_BLOCK = 512;
constexpr int BENCH_SAMPLES_PER_SECOND = static_cast<int>(BENCH_RATE);

class EngineBenchFixture
{
public:
    EngineBenchFixture()
    {
        notifyer.set_sample_rate(BENCH_RATE);
        notifyer.set_block_size(BENCH_BLOCK);
        buffers.set_block_size(BENCH_BLOCK);
        // Built last, so that its parts start from the rate and block size above.
        synth_data = std::make_unique<VelkoraSynthData>(
            MASTER_DATA_ID,
            SynthDataServices{.runtime_notifyer = &notifyer, .runtime_info = &info, .engine_buffers = &buffers});
    }

    VelkoraSynthData& data() { return *synth_data; }

    RuntimeNotifyer notifyer;
    RuntimeInfo info;
    EngineBuffers buffers;

private:
    std::unique_ptr<VelkoraSynthData> synth_data;
};
}  // namespace velkora
