#include "oscillators/SecondOSC.h"

#include "oscillators/OscillatorBank.h"
#include "oscillators/OscillatorPitch.h"

#include "common/EngineBuffers.h"

#include "data/VelkoraSynthData.h"

#include <algorithm>
#include <cmath>

namespace velkora
{
namespace
{
// Unlike the master, a glide shorter than a sample is a jump.
constexpr double SHORTEST_GLIDE = 0.0;
// Transposes at which the oscillator lines up with the master once.
constexpr float TWO_OCTAVES = 24.0f;
// The sync buffer holds 1 or 0.
constexpr float SYNC_THRESHOLD = 0.5f;
constexpr double NO_SHIFT = 0.0;

bool is_unison(float transpose)
{
    // The match is exact, so a transpose still smoothing at 0.01 does not count as unison.
    return transpose == 0.0f || transpose == TWO_OCTAVES || transpose == -TWO_OCTAVES;
}
}  // namespace

SecondOSC::SecondOSC(RuntimeNotifyer* runtime_notifyer, int oscillator_index, VelkoraSynthData& synth,
                     OSCData& osc_data, FMData& fm, EngineBuffers& engine_buffers, const float* sine)
    : RuntimeListener(runtime_notifyer)
    , index(oscillator_index)
    , synth_data(synth)
    , data(osc_data)
    , fm_data(fm)
    , buffers(engine_buffers)
    , cycle(runtime_notifyer)
    , waveform(sine)
{
}

void SecondOSC::on_runtime_changed()
{
    pitch.invalidate();
}

void SecondOSC::set_note(float note, int sample)
{
    pitch.set_note(note, synth_data, sample, sample_rate, SHORTEST_GLIDE);
}

inline void SecondOSC::update_pitch(float transpose)
{
    if (pitch.advance() || transpose != last_transpose)
    {
        last_transpose = transpose;
        pitch.retune(transpose, synth_data, sample_rate, cycle, waveform);
    }
}

void SecondOSC::follow_master(float transpose)
{
    const bool unison = is_unison(transpose);
    // Forgets the last alignment: after a cycle has ended at 7, going back to 0 lines up again.
    // Going straight from 0 to 24 does so too, because the two values differ.
    if (!unison)
        aligned_transpose = NO_TRANSPOSE;
    if (data.is_lfo_mod.get_value_as_bool())
        return;
    if (data.sync.get_value_as_bool())
    {
        // Hard sync: each own cycle waits for the master's next one.
        if (!unison && aligned_transpose != transpose)
            waiting = true;
    }
    else if (!pitch.get_glide().is_gliding() && unison && aligned_transpose != transpose)
    {
        // Landing on unison or two octaves lines the phase up with the master once.
        aligned_transpose = transpose;
        waiting = true;
    }
}

void SecondOSC::process(int count, bool lfo_samples)
{
    OscillatorBank::run_alone(*this, 0, begin_block(count, lfo_samples));
    end_block();
}

int SecondOSC::begin_block(int count, bool lfo_samples)
{
    count = std::max(0, std::min({count, buffers.get_block_size(), data.wave_smoothed.get_buffer_size()}));
    block = Block{};
    block.count = count;
    if (count == 0)
        return 0;

    pitch.follow_tuning_mode(synth_data);

    data.octave_smoothed.apply_modulation(data.is_lfo_mod.get_value_as_bool() && lfo_samples,
                                          buffers.read(EngineBuffers::LFO_OUTPUTS, index), count);

    block.transpose = data.octave_smoothed.get_values();
    block.wave = data.wave_smoothed.get_values();
    block.fm_power = data.fm_power_smoothed.get_values();
    block.fm_phase = fm_data.fm_phase_smoothed.get_values();
    block.fm_signal = buffers.read(EngineBuffers::FM_SIGNAL, 0);
    block.master_sync = buffers.read(EngineBuffers::MASTER_SYNC, 0);
    block.out = buffers.write(EngineBuffers::OSCILLATOR_OUTPUTS, index);
    return count;
}

void SecondOSC::plan_span(int start, int span)
{
    // A span never holds more than the waveform plans.
    span = std::clamp(span, 0, BlitWaveform::SPAN);
    const Block b = block;
    // Pitch, phase and waiting never depend on the waveform.
    PerfectCycleCounter::Position at = cycle.get_position();
    for (int n = 0; n < span; ++n)
    {
        const int i = start + n;
        const float t = b.transpose[i];
        update_pitch(t);
        if (!waiting)
            cycle.advance(at);
        // The flag stays set while waiting, so the decision is taken again.
        if (at.completed)
            follow_master(t);
        if (b.master_sync[i] > SYNC_THRESHOLD)
            waiting = false;
        if (waiting)
            waveform.plan_rest(n);
        else
            waveform.plan(n, at.phase, at.half_phase, NO_SHIFT);
    }
    cycle.set_position(at);
    waveform.take_values(span);
}

void SecondOSC::finish_span(int start, int span)
{
    // A span never holds more than the waveform plans.
    span = std::clamp(span, 0, BlitWaveform::SPAN);
    const Block b = block;
    waveform.mix(span, b.wave + start, b.out + start);
    for (int n = 0; n < span; ++n)
    {
        const int i = start + n;
        float value = b.out[i];
        if (!waveform.is_resting(n))
            value = apply_fm(value, b.fm_signal[i], b.fm_phase[i], b.fm_power[i]);
        if (fade.is_running())
            value = ResetCrossfade::blend(fade.next_weight(), fade_from_out, value);
        b.out[i] = value;
    }
}

void SecondOSC::end_block()
{
    if (block.count > 0)
        last_out = block.out[block.count - 1];
}

void SecondOSC::reset_phase()
{
    cycle.reset();
    waveform.reset();
    pitch.jump_to_target();
    // A hold left over from before the reset would keep the oscillator silent until the master's
    // next cycle.
    waiting = false;
    fade_from_out = last_out;
    fade.start(sample_rate);
}
}  // namespace velkora
