// The twenty envelopes of the voice, one second of audio at 48 kHz per iteration:
// a note held for 0.7 s, then released. The filter input envelopes loop their sustain.

#include "EngineBenchFixture.h"

#include "modulators/ENV.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace velkora
{
namespace
{
void twenty_envelopes(benchmark::State& state)
{
    EngineBenchFixture engine;
    RuntimeNotifyer& notifyer = engine.notifyer;
    VelkoraSynthData& data = engine.data();

    // Filter envelopes, amp, filter inputs, EQ bands.
    std::vector<ENVData*> settings;
    for (int filter = 0; filter < 3; ++filter)
        settings.push_back(&data.get_flt(filter).get_env());
    settings.push_back(&data.get_amp_env());
    for (int filter = 0; filter < 3; ++filter)
        for (int input = 0; input < 3; ++input)
            settings.push_back(&data.get_flt(filter).get_input_env(input));
    for (int band = 0; band < 7; ++band)
        settings.push_back(&data.get_eq().get_band_env(band));

    std::vector<std::unique_ptr<ENV>> envelopes;
    for (std::size_t index = 0; index < settings.size(); ++index)
    {
        ENVData& env = *settings[index];
        const float spread = static_cast<float>(index) / static_cast<float>(settings.size());
        env.attack.set_value(0.05f + 0.2f * spread);
        env.decay.set_value(0.2f + 0.3f * spread);
        env.sustain.set_value(0.6f);
        env.release.set_value(0.3f);
        env.shape.set_value(spread * 2.0f - 1.0f);
        const bool loops = index >= 4 && index < 13;
        // About 0.3 s of sustain before the next attack.
        env.retrigger.set_value(loops ? 0.35f : 1.0f);
        envelopes.push_back(std::make_unique<ENV>(&notifyer, env, data.get_sine_table().data(),
                                                  data.get_cosine_table().data(), data.get_exp_table().data()));
    }

    std::array<float, BENCH_BLOCK> out{};
    constexpr int release_at = BENCH_SAMPLES_PER_SECOND * 7 / 10;
    for (auto _ : state)
    {
        for (auto& envelope : envelopes)
            envelope->trigger();
        for (int done = 0; done < BENCH_SAMPLES_PER_SECOND; done += BENCH_BLOCK)
        {
            const int count = std::min(BENCH_BLOCK, BENCH_SAMPLES_PER_SECOND - done);
            if (done <= release_at && release_at < done + count)
                for (auto& envelope : envelopes)
                    envelope->release();
            // The voice's morph smoothing fills the buffers before each stretch.
            for (ENVData* env : settings)
            {
                env->sustain_smoothed.smooth_value(0.0f, count);
                env->shape_smoothed.smooth_value(0.0f, count);
            }
            for (auto& envelope : envelopes)
                envelope->process(out.data(), count);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetLabel("one second at 48 kHz in blocks of 512");
}
BENCHMARK(twenty_envelopes)->Unit(benchmark::kMicrosecond);
}  // namespace
}  // namespace velkora
