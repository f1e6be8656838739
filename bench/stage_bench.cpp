// The filter stages, the EQ bank and the output stage alone, each fed what it
// gets in a held note. A chain of the voice's parts plays the note first and
// records every stage's input per block; the benchmark then replays the
// recording into the stage under test and times only that stage's process
// calls (the voice's per-block parameter smoothing and the input copies stay
// outside). Reported as ns per sample of audio at 48 kHz; 20 833 ns is real time.
// filter_stages runs the three stages in one chain as the voice does, and
// filter_stages_one_by_one shows each stage's share (F1 to F3) as they run
// where the chain cannot take them; output_stage runs
// with each effect alone, so the cost of every part can be read off.

#include "EngineBenchFixture.h"

#include "common/OutputFade.h"
#include "effects/qf_Delay.h"
#include "eq/EQBank.h"
#include "filters/FilterChain.h"
#include "filters/FilterProcessor.h"
#include "modulators/ENV.h"
#include "modulators/LFO.h"
#include "oscillators/MasterOSC.h"
#include "oscillators/SecondOSC.h"

#include "data/CHRData.h"
#include "data/EQData.h"
#include "data/FLTData.h"
#include "data/VERBData.h"
#include "parameters/SmoothManager.h"
#include "parameters/SmoothedParameter.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace velkora
{
namespace
{
constexpr int OSCILLATORS = 3;
constexpr int STAGES = 3;
constexpr int CHANNELS = 2;
constexpr float HELD_NOTE = 57.0f;  // A3, as in the oscillator benchmark
constexpr float VELOCITY = 100.0f / 127.0f;
// Long enough for the envelopes' attacks and decays to settle on the held level.
constexpr int WARM_UP_BLOCKS = 2 * BENCH_SAMPLES_PER_SECOND / BENCH_BLOCK;
// About a second of material; replayed round and round.
constexpr int RECORDED_BLOCKS = BENCH_SAMPLES_PER_SECOND / BENCH_BLOCK;
constexpr int SAMPLES_PER_PASS = RECORDED_BLOCKS * BENCH_BLOCK;
// A held note's stages read their LFOs' samples.
constexpr std::array<bool, STAGES> ALL_LFO_SAMPLES{true, true, true};

enum class Sound
{
    light,  // the factory default program, as the plug-in starts
    heavy,  // FM, modulated cutoffs on every lane, EQ envelopes, all effects
    effects_off,  // light with chorus, echo and reverb off
    chorus_only,  // light with only the chorus of the heavy sound
    echo_only,  // light with only the echo of the heavy sound
    reverb_only  // light with only the reverb of the heavy sound
};

// The heavy sound of the real-time benchmark (without its arpeggiator, which
// only moves the note), in the parameters' own values.
void set_heavy_oscillators(VelkoraSynthData& data)
{
    constexpr float FM_AMOUNT = 0.4f;
    constexpr float FM_SWING = 0.5f;
    constexpr float FM_PHASE = 0.5f;
    constexpr float SECOND_OSC_SEMITONES = 7.0f;
    constexpr float THIRD_OSC_SEMITONES = -12.0f;
    constexpr float FM_POWER = 0.7f;
    constexpr float WAVE = 1.5f;
    data.get_fm().fm_multi.set_value(FM_AMOUNT);
    data.get_fm().fm_swing.set_value(FM_SWING);
    data.get_fm().fm_phase.set_value(FM_PHASE);
    data.get_osc(1).octave.set_value(SECOND_OSC_SEMITONES);
    data.get_osc(2).octave.set_value(THIRD_OSC_SEMITONES);
    for (int osc = 0; osc < OSCILLATORS; ++osc)
    {
        data.get_osc(osc).fm_power.set_value(FM_POWER);
        data.get_osc(osc).wave.set_value(WAVE);
    }
}

void set_heavy_filters(VelkoraSynthData& data)
{
    constexpr float FIRST_STAGE_INPUT = 0.8f;
    // Later stages' inputs run -1..1: positive levels pass the previous stage on.
    constexpr float LATER_STAGE_INPUT = 1.0f;
    constexpr float CUTOFF_MODULATION = 0.6f;
    // Half envelope, half LFO.
    constexpr float MOD_MIX = 0.0f;
    for (int stage = 0; stage < STAGES; ++stage)
    {
        FLTData& filter = data.get_flt(stage);
        for (int input = 0; input < FLTData::INPUT_COUNT; ++input)
            filter.input_sustain[input].set_value(stage == 0 ? FIRST_STAGE_INPUT : LATER_STAGE_INPUT);
        filter.filter_type.set_value(1.0f);  // low pass
        filter.modulate_cutoff.set_value(1.0f);
        filter.cutoff.set_modulation_amount(CUTOFF_MODULATION);
        filter.adsr_lfo_mix.set_value(MOD_MIX);
    }
}

void set_heavy_eq(VelkoraSynthData& data)
{
    constexpr float RAISED_BAND = 0.7f;
    constexpr float LOWERED_BAND = 0.3f;
    EQData& eq = data.get_eq();
    for (int band = 0; band < EQData::BAND_COUNT; ++band)
    {
        // Not holding lets the band's envelope run.
        eq.hold[band].set_value(0.0f);
        eq.velocity[band].set_value(band % 2 == 0 ? RAISED_BAND : LOWERED_BAND);
    }
}

constexpr float HEAVY_CHORUS = 0.6f;
constexpr float HEAVY_ECHO_FEEDBACK = 0.5f;
constexpr float HEAVY_REVERB_WET = 0.5f;
constexpr float HEAVY_REVERB_ROOM = 0.7f;
// Clear of the output limiter, as a player would set it.
constexpr float HEAVY_VOLUME = 0.3f;

void set_effects(VelkoraSynthData& data, bool chorus, bool echo, bool reverb)
{
    data.get_chr().modulation.set_value(chorus ? HEAVY_CHORUS : 0.0f);
    data.delay.set_value(echo ? HEAVY_ECHO_FEEDBACK : 0.0f);
    data.get_verb().dry_wet.set_value(reverb ? HEAVY_REVERB_WET : 0.0f);
    if (reverb)
        data.get_verb().room.set_value(HEAVY_REVERB_ROOM);
    data.volume.set_value(HEAVY_VOLUME);
}

void set_sound(VelkoraSynthData& data, Sound sound)
{
    data.load_factory_default();
    switch (sound)
    {
    case Sound::light:
        break;
    case Sound::heavy:
        set_heavy_oscillators(data);
        set_heavy_filters(data);
        set_heavy_eq(data);
        set_effects(data, true, true, true);
        break;
    case Sound::effects_off:
        set_effects(data, false, false, false);
        break;
    case Sound::chorus_only:
        set_effects(data, true, false, false);
        break;
    case Sound::echo_only:
        set_effects(data, false, true, false);
        break;
    case Sound::reverb_only:
        set_effects(data, false, false, true);
        break;
    }
}

// One block's worth of some engine buffer channels.
class BlockCopy
{
public:
    BlockCopy(EngineBuffers::Buffer which, int channels)
        : buffer(which)
        , channel_count(channels)
    {
    }

    void record(const EngineBuffers& buffers)
    {
        for (int channel = 0; channel < channel_count; ++channel)
        {
            const float* from = buffers.read(buffer, channel);
            samples.insert(samples.end(), from, from + BENCH_BLOCK);
        }
    }

    // The largest magnitude recorded: a silent input would make a stage look cheap.
    float peak() const
    {
        float largest = 0.0f;
        for (const float sample : samples)
            largest = std::max(largest, std::fabs(sample));
        return largest;
    }

    void restore(EngineBuffers& buffers, int block) const
    {
        for (int channel = 0; channel < channel_count; ++channel)
        {
            const auto from = samples.begin() + (static_cast<long>(block) * channel_count + channel) * BENCH_BLOCK;
            std::copy(from, from + BENCH_BLOCK, buffers.write(buffer, channel));
        }
    }

private:
    EngineBuffers::Buffer buffer;
    int channel_count;
    std::vector<float> samples;
};

// The voice's parts for one held note, run in the voice's order (morph
// oscillators and the arpeggiator left out), with each stage's inputs recorded.
class HeldNoteChain
{
public:
    explicit HeldNoteChain(Sound sound)
    {
        VelkoraSynthData& data = engine.data();
        RuntimeNotifyer* notifyer = &engine.notifyer;
        const float* sine = data.get_sine_table().data();
        const float* cosine = data.get_cosine_table().data();
        const float* exp = data.get_exp_table().data();
        master = std::make_unique<MasterOSC>(notifyer, data, data.get_osc(MasterOSC::INDEX), data.get_fm(),
                                             engine.buffers, sine);
        for (int index = 1; index < OSCILLATORS; ++index)
            seconds[static_cast<std::size_t>(index - 1)] = std::make_unique<SecondOSC>(
                notifyer, index, data, data.get_osc(index), data.get_fm(), engine.buffers, sine);
        for (int index = 0; index < STAGES; ++index)
        {
            lfos[static_cast<std::size_t>(index)] = std::make_unique<LFO>(notifyer, data.get_lfo(index), engine.info,
                                                                          sine);
            filters[static_cast<std::size_t>(index)] = std::make_unique<FilterProcessor>(
                notifyer, index, data, data.get_flt(index), engine.buffers, sine, cosine, exp);
        }
        eq = std::make_unique<EQBank>(notifyer, data, data.get_eq(), engine.buffers, sine, cosine, exp);
        output_stage = std::make_unique<qf_Delay>(notifyer, data, engine.buffers, &fade, data.get_verb(),
                                                  data.get_chr(), sine, cosine, exp);
        // The parts above were made after the fixture's rate was set: they get
        // the notice the processor's prepare gives them.
        for (RuntimeListener* listener : engine.notifyer.get_listeners())
            listener->on_runtime_changed();
        fade.prepare(BENCH_RATE);
        fade.value = fade.target = 1.0f;
        fade.countdown = 0;

        set_sound(data, sound);
        master->set_note(HELD_NOTE, 0);
        for (auto& second : seconds)
            second->set_note(HELD_NOTE, 0);
        for (auto& filter : filters)
            filter->trigger_envelopes();
        eq->trigger();
        output_stage->get_amp_env().trigger();

        for (int block = 0; block < WARM_UP_BLOCKS; ++block)
            run_block(false);
        for (int block = 0; block < RECORDED_BLOCKS; ++block)
            run_block(true);
    }

    // The voice's morph smoothing: every buffer holds this block's values.
    void smooth_parameters()
    {
        for (SmoothedParameter* smoothed : engine.data().get_smooth_manager()->get_smoothed_parameters())
            smoothed->smooth_value(0.0f, BENCH_BLOCK);
    }

    void restore_filter_inputs(int block)
    {
        oscillator_outputs.restore(engine.buffers, block);
        lfo_outputs.restore(engine.buffers, block);
        filter_envelopes.restore(engine.buffers, block);
    }
    void restore_eq_input(int block) { filter_mix.restore(engine.buffers, block); }
    void restore_output_input(int block) { eq_output.restore(engine.buffers, block); }

    // The stages as the voice runs them, in one chain.
    void run_filters() { FilterChain::process(filters, ALL_LFO_SAMPLES, BENCH_BLOCK); }
    void run_filter(int stage) { filters[static_cast<std::size_t>(stage)]->process(BENCH_BLOCK); }
    void run_eq() { eq->process(BENCH_BLOCK); }
    void clear_output() { output.clear(); }
    void run_output_stage() { output_stage->process(output, velocity.data(), 0, BENCH_BLOCK); }
    float last_output() const { return output.getSample(0, BENCH_BLOCK - 1); }

    float filter_mix_peak() const { return filter_mix.peak(); }
    float eq_output_peak() const { return eq_output.peak(); }
    float output_peak() const { return recorded_output_peak; }

private:
    void run_block(bool record)
    {
        EngineBuffers& buffers = engine.buffers;
        smooth_parameters();
        for (int index = 0; index < STAGES; ++index)
        {
            lfos[static_cast<std::size_t>(index)]->process(buffers.write(EngineBuffers::LFO_OUTPUTS, index), 0,
                                                           BENCH_BLOCK);
            if (index == MasterOSC::INDEX)
                master->process(BENCH_BLOCK);
            else
                seconds[static_cast<std::size_t>(index - 1)]->process(BENCH_BLOCK);
            filters[static_cast<std::size_t>(index)]->get_env().process(
                buffers.write(EngineBuffers::FILTER_ENVELOPE_OUTPUTS, index), BENCH_BLOCK);
        }
        if (record)
        {
            oscillator_outputs.record(buffers);
            lfo_outputs.record(buffers);
            filter_envelopes.record(buffers);
        }
        run_filters();
        if (record)
            filter_mix.record(buffers);
        run_eq();
        if (record)
            eq_output.record(buffers);
        clear_output();
        run_output_stage();
        if (record)
            for (int channel = 0; channel < CHANNELS; ++channel)
                recorded_output_peak = std::max(recorded_output_peak, output.getMagnitude(channel, 0, BENCH_BLOCK));
        engine.info.position += BENCH_BLOCK;
        engine.info.arp_clock += BENCH_BLOCK;
    }

    EngineBenchFixture engine;
    OutputFade fade;
    std::unique_ptr<MasterOSC> master;
    std::array<std::unique_ptr<SecondOSC>, OSCILLATORS - 1> seconds;
    std::array<std::unique_ptr<LFO>, STAGES> lfos;
    std::array<std::unique_ptr<FilterProcessor>, STAGES> filters;
    std::unique_ptr<EQBank> eq;
    std::unique_ptr<qf_Delay> output_stage;
    juce::AudioBuffer<float> output{CHANNELS, BENCH_BLOCK};
    std::vector<float> velocity = std::vector<float>(BENCH_BLOCK, VELOCITY);
    float recorded_output_peak = 0.0f;

    BlockCopy oscillator_outputs{EngineBuffers::OSCILLATOR_OUTPUTS, OSCILLATORS};
    BlockCopy lfo_outputs{EngineBuffers::LFO_OUTPUTS, STAGES};
    BlockCopy filter_envelopes{EngineBuffers::FILTER_ENVELOPE_OUTPUTS, STAGES};
    BlockCopy filter_mix{EngineBuffers::FILTER_MIX, CHANNELS};
    BlockCopy eq_output{EngineBuffers::FILTER_MIX, CHANNELS};
};

using Clock = std::chrono::steady_clock;

double nanoseconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::nano>(to - from).count();
}

// Times work() once per recorded block after prepare(block), which stays
// outside; answers the timed nanoseconds of one pass over the recording.
template <typename Prepare, typename Work> double timed_pass(Prepare&& prepare, Work&& work)
{
    double nanoseconds = 0.0;
    for (int block = 0; block < RECORDED_BLOCKS; ++block)
    {
        prepare(block);
        const Clock::time_point start = Clock::now();
        work();
        nanoseconds += nanoseconds_between(start, Clock::now());
    }
    return nanoseconds;
}

// Every benchmark iteration is one timed pass; answers the nanoseconds of all of them.
template <typename Prepare, typename Work>
double timed_passes(benchmark::State& state, Prepare&& prepare, Work&& work)
{
    double total = 0.0;
    for (auto _ : state)
    {
        const double pass = timed_pass(prepare, work);
        total += pass;
        state.SetIterationTime(pass * 1.0e-9);
    }
    return total;
}

// The stage's output level, so that a silent and therefore cheap run shows.
std::string peak_label(float peak)
{
    if (!(peak > 0.0f))
        return "output silent";
    char text[40];
    std::snprintf(text, sizeof(text), "output peak %.1f dBFS", 20.0 * std::log10(static_cast<double>(peak)));
    return text;
}

void report(benchmark::State& state, double total_nanoseconds)
{
    const auto samples = static_cast<double>(state.iterations()) * SAMPLES_PER_PASS;
    state.SetItemsProcessed(static_cast<std::int64_t>(samples));
    state.counters["ns/sample"] = total_nanoseconds / samples;
    state.counters["x realtime"] = 1.0e9 / BENCH_RATE / (total_nanoseconds / samples);
}

// The three stages as the voice runs them, in one chain.
void filter_stages(benchmark::State& state, Sound sound)
{
    HeldNoteChain chain(sound);
    const double total = timed_passes(
        state,
        [&](int block)
        {
            chain.restore_filter_inputs(block);
            chain.smooth_parameters();
        },
        [&] { chain.run_filters(); });
    report(state, total);
    state.SetLabel(peak_label(chain.filter_mix_peak()));
}

// The stages one after another, as a stage runs where the chain cannot take
// it; each stage's own share is a counter.
void filter_stages_one_by_one(benchmark::State& state, Sound sound)
{
    HeldNoteChain chain(sound);
    std::array<double, STAGES> stage_nanoseconds{};
    for (auto _ : state)
    {
        double pass = 0.0;
        for (int block = 0; block < RECORDED_BLOCKS; ++block)
        {
            chain.restore_filter_inputs(block);
            chain.smooth_parameters();
            for (int stage = 0; stage < STAGES; ++stage)
            {
                const Clock::time_point start = Clock::now();
                chain.run_filter(stage);
                const double taken = nanoseconds_between(start, Clock::now());
                stage_nanoseconds[static_cast<std::size_t>(stage)] += taken;
                pass += taken;
            }
        }
        state.SetIterationTime(pass * 1.0e-9);
    }
    double total = 0.0;
    const auto samples = static_cast<double>(state.iterations()) * SAMPLES_PER_PASS;
    for (int stage = 0; stage < STAGES; ++stage)
    {
        total += stage_nanoseconds[static_cast<std::size_t>(stage)];
        state.counters["F" + std::to_string(stage + 1) + " ns/sample"] =
            stage_nanoseconds[static_cast<std::size_t>(stage)] / samples;
    }
    report(state, total);
    state.SetLabel(peak_label(chain.filter_mix_peak()));
}

void eq_bank(benchmark::State& state, Sound sound)
{
    HeldNoteChain chain(sound);
    const double total = timed_passes(
        state,
        [&](int block)
        {
            chain.restore_eq_input(block);
            chain.smooth_parameters();
        },
        [&] { chain.run_eq(); });
    report(state, total);
    state.SetLabel(peak_label(chain.eq_output_peak()));
}

void output_stage(benchmark::State& state, Sound sound)
{
    HeldNoteChain chain(sound);
    const double total = timed_passes(
        state,
        [&](int block)
        {
            chain.restore_output_input(block);
            chain.smooth_parameters();
            chain.clear_output();
        },
        [&] { chain.run_output_stage(); });
    benchmark::DoNotOptimize(chain.last_output());
    report(state, total);
    state.SetLabel(peak_label(chain.output_peak()));
}

BENCHMARK_CAPTURE(filter_stages, light, Sound::light)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(filter_stages, heavy, Sound::heavy)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(filter_stages_one_by_one, light, Sound::light)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(filter_stages_one_by_one, heavy, Sound::heavy)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(eq_bank, light, Sound::light)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(eq_bank, heavy, Sound::heavy)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(output_stage, light, Sound::light)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(output_stage, heavy, Sound::heavy)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(output_stage, effects_off, Sound::effects_off)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(output_stage, chorus_only, Sound::chorus_only)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(output_stage, echo_only, Sound::echo_only)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(output_stage, reverb_only, Sound::reverb_only)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace
}  // namespace velkora
