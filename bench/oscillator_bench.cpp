// The three oscillators, one second of audio at 48 kHz per iteration: with FM
// and swing on, and without FM (the sine table, square and saw only); one by
// one, and side by side in the bank as the voice runs them.

#include "EngineBenchFixture.h"

#include "oscillators/MasterOSC.h"
#include "oscillators/OscillatorBank.h"
#include "oscillators/SecondOSC.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace velkora
{
namespace
{
// Both flags only choose settings and the call path: the fixture, notes and block loop are the
// same for all four benchmarks, so the bank's timings compare directly with those of the separate
// calls.
void run_oscillators(benchmark::State& state, bool with_fm, bool side_by_side)
{
    EngineBenchFixture engine;
    RuntimeNotifyer& notifyer = engine.notifyer;
    EngineBuffers& buffers = engine.buffers;
    VelkoraSynthData& data = engine.data();
    const float* sine = data.get_sine_table().data();
    // The engine is declared before the oscillators, so it is destroyed after them and the data,
    // buffers and sine table they are given outlive them.
    MasterOSC master(&notifyer, data, data.get_osc(0), data.get_fm(), buffers, sine);
    SecondOSC second_1(&notifyer, 1, data, data.get_osc(1), data.get_fm(), buffers, sine);
    SecondOSC second_2(&notifyer, 2, data, data.get_osc(2), data.get_fm(), buffers, sine);

    data.get_fm().fm_multi.set_value(0.4f);
    data.get_fm().fm_swing.set_value(with_fm ? 0.5f : 0.0f);
    data.get_fm().fm_phase.set_value(0.5f);
    data.get_osc(1).octave.set_value(7.0f);
    data.get_osc(2).octave.set_value(-12.0f);
    for (int index = 0; index < 3; ++index)
    {
        data.get_osc(index).fm_power.set_value(with_fm ? 0.7f : 0.0f);
        // With FM all three sit at 1.5; without it index 0, 1 and 2 get 0.5, 1.0 and 1.5, so each
        // plays a different wave.
        data.get_osc(index).wave.set_value(with_fm ? 1.5f : 0.5f * static_cast<float>(index + 1));
    }
    // Gathered once as pointers, so that the same list is smoothed before the notes are set and
    // again ahead of each block in the timed loop.
    std::vector<SmoothedParameter*> smoothed{&data.glide_smoothed, &data.get_fm().fm_multi_smoothed,
                                             &data.get_fm().fm_swing_smoothed, &data.get_fm().fm_phase_smoothed,
                                             &data.get_fm().master_shift_smoothed};
    for (int index = 0; index < 3; ++index)
        for (SmoothedParameter* s : {&data.get_osc(index).wave_smoothed, &data.get_osc(index).fm_power_smoothed,
                                     &data.get_osc(index).octave_smoothed})
            smoothed.push_back(s);
    for (SmoothedParameter* s : smoothed)
        s->smooth_value(0.0f, BENCH_BLOCK);
    // The notes are set once, outside the timed loop, so later iterations carry on from the
    // oscillators' state instead of starting them again.
    master.set_note(57.0f, 0);
    second_1.set_note(57.0f, 0);
    second_2.set_note(57.0f, 0);

    for (auto _ : state)
    {
        for (int done = 0; done < BENCH_SAMPLES_PER_SECOND; done += BENCH_BLOCK)
        {
            // 48000 is not a multiple of 512: 93 full blocks cover 47616 samples and the last one
            // takes the remaining 384.
            const int count = std::min(BENCH_BLOCK, BENCH_SAMPLES_PER_SECOND - done);
            // The voice's morph smoothing fills the buffers before each stretch.
            for (SmoothedParameter* s : smoothed)
                s->smooth_value(0.0f, count);
            if (side_by_side)
            {
                OscillatorBank::process(master, second_1, second_2, count, {true, true, true});
                continue;
            }
            master.process(count);
            second_1.process(count);
            second_2.process(count);
        }
        // Reading one output sample per iteration gives the compiler a result it must keep.
        benchmark::DoNotOptimize(buffers.read(EngineBuffers::OSCILLATOR_OUTPUTS, 2)[BENCH_BLOCK - 1]);
    }
    state.SetLabel("one second at 48 kHz in blocks of 512");
}

// BENCHMARK takes a function of the state alone, so each pair of flags gets its own wrapper.
void oscillators_with_fm(benchmark::State& state) { run_oscillators(state, true, false); }
void oscillators_without_fm(benchmark::State& state) { run_oscillators(state, false, false); }
void bank_with_fm(benchmark::State& state) { run_oscillators(state, true, true); }
void bank_without_fm(benchmark::State& state) { run_oscillators(state, false, true); }
// An iteration renders 1000 ms of audio, so a result of 10 ms means 1% of real time.
BENCHMARK(oscillators_with_fm)->Unit(benchmark::kMillisecond);
BENCHMARK(oscillators_without_fm)->Unit(benchmark::kMillisecond);
BENCHMARK(bank_with_fm)->Unit(benchmark::kMillisecond);
BENCHMARK(bank_without_fm)->Unit(benchmark::kMillisecond);
}  // namespace
}  // namespace velkora
