/*
 * Renders the master oscillator in spans between begin_block, which gathers the block's buffers,
 * and end_block, which keeps its last samples for a later phase reset. plan_span moves pitch,
 * phase and FM and writes the sync flags and the unfaded FM signal; finish_span reads that FM
 * back, applies it to the morphed waveform and runs the reset fade. The waveform's integrators
 * must run between the two, because take_values sets the integrated count to 0 and mix gives 0 for
 * slots beyond it.
 */
#include "oscillators/MasterOSC.h"

#include "oscillators/OscillatorBank.h"
#include "oscillators/OscillatorPitch.h"

#include "common/EngineBuffers.h"
#include "common/EngineMath.h"

#include "data/VelkoraSynthData.h"

#include <algorithm>
#include <cmath>

namespace velkora
{
namespace
{
// Shorter glides would click; the master never glides faster.
constexpr double SHORTEST_GLIDE = 10.0;
constexpr float INITIAL_FM_FREQUENCY = 6.0f;
constexpr float INITIAL_SWING_FREQUENCY = 0.0f;
// fm_multi 0..1 spreads the FM from about 2 to 8 times the oscillator.
constexpr float FM_MULTI_RANGE = 6.0f;
constexpr float FM_MULTI_BASE = 1.01f;
constexpr float FM_CYCLES_BASE = 1.0f;
constexpr float FM_SWING_HZ = 5.0f;
constexpr float SYNC_FLAG = 1.0f;

}  // namespace

MasterOSC::MasterOSC(RuntimeNotifyer* runtime_notifyer, VelkoraSynthData& synth, OSCData& osc_data, FMData& fm,
                     EngineBuffers& engine_buffers, const float* sine)
    : RuntimeListener(runtime_notifyer)
    , synth_data(synth)
    , data(osc_data)
    , fm_data(fm)
    , buffers(engine_buffers)
    , cycle(runtime_notifyer)
    , waveform(sine)
    , fm_drift(runtime_notifyer)
    , fm_oscillator(runtime_notifyer, sine, INITIAL_FM_FREQUENCY)
    , swing_oscillator(runtime_notifyer, sine, INITIAL_SWING_FREQUENCY, SWING_START_PHASE)
{
}

void MasterOSC::on_runtime_changed()
{
    // The members re-derive their own increments; the cycle length and with
    // it the impulse trains are taken again at the next sample.
    pitch.invalidate();
}

void MasterOSC::set_note(float note, int sample)
{
    pitch.set_note(note, synth_data, sample, sample_rate, SHORTEST_GLIDE);
}

// The FM frequency is a multiple of the pitch, so it is set again when either the pitch or
// fm_multi moves.
inline void MasterOSC::update_pitch(float fm_multi)
{
    if (pitch.advance())
    {
        pitch.retune(synth_data, sample_rate, cycle, waveform);
        update_fm_frequency(fm_multi);
    }
    else if (fm_multi != last_fm_multi)
    {
        update_fm_frequency(fm_multi);
    }
}

void MasterOSC::update_fm_frequency(float fm_multi)
{
    const float frequency = pitch.get_frequency();
    // The terms add up to (6 fm_multi + 2.01) times the pitch: at 100 Hz, an fm_multi of 0.5 gives
    // 501 Hz.
    const float fm_frequency = (fm_multi * FM_MULTI_RANGE + FM_MULTI_BASE) * frequency + frequency;
    fm_oscillator.set_frequency(fm_frequency);
    // An fm_multi of 0.5 allows 4 cycles and 1 allows 7.
    fm_cycles_allowed = static_cast<int>(std::floor(fm_multi * FM_MULTI_RANGE + FM_CYCLES_BASE));
    last_fm_multi = fm_multi;
}

inline float MasterOSC::next_swing()
{
    // At 0 Hz its phase and so its table value repeat exactly.
    if (swing_settled)
        return swing_oscillator.get_last_value();
    // Tick before settling: the value held from then on must come from the newly set phase and
    // frequency.
    const float value = swing_oscillator.tick();
    swing_settled = swing_oscillator.get_frequency() == 0.0;
    return value;
}

// The limit is tested before this sample's wrap is counted: with 4 cycles allowed, the fifth
// counted wrap starts the rest one sample later. While muted the FM, drift and swing are not
// ticked, so they resume where they stopped.
inline float MasterOSC::next_fm(bool master_cycle_completed, bool fm_sync, float fm_swing)
{
    float fm = 0.0f;
    bool wrapped = false;
    if (!fm_muted)
    {
        // Flips the sine into 0..1: a value of 1 gives 0 and -1 gives 1.
        const float unipolar = (1.0f - fm_oscillator.tick()) * 0.5f;
        wrapped = fm_oscillator.has_wrapped();
        const float modulation = fm_drift.tick() + unipolar;
        fm = next_swing() * modulation;
    }

    if (fm_cycle_count > fm_cycles_allowed && fm_sync)
    {
        // Enough FM cycles in this master cycle: rest until the next one.
        fm_muted = !master_cycle_completed;
        fm_cycle_count = 0;
    }
    else if (master_cycle_completed)
    {
        fm_muted = false;
        fm_cycle_count = 0;
    }

    // A new swing is taken up only at an FM wrap, so a change made during a rest waits until the
    // FM runs again.
    if (wrapped)
    {
        if (!fm_muted)
            ++fm_cycle_count;
        const float swing = fm_swing * FM_SWING_HZ;
        if (swing != last_swing)
        {
            // Without swing its sine rests at its peak, passing the FM unchanged.
            if (swing == 0.0f)
                swing_oscillator.set_phase(SWING_START_PHASE);
            last_swing = swing;
            swing_oscillator.set_frequency(swing);
            swing_settled = false;
        }
    }
    return fm;
}

void MasterOSC::process(int count, bool lfo_samples)
{
    // begin_block runs as an argument, so block is filled before the first span is planned.
    OscillatorBank::run_alone(*this, 0, begin_block(count, lfo_samples));
    end_block();
}

int MasterOSC::begin_block(int count, bool lfo_samples)
{
    count = std::max(0, std::min({count, buffers.get_block_size(), data.wave_smoothed.get_buffer_size()}));
    // Cleared even for an empty block, so that end_block sees a count of 0 and keeps the
    // remembered samples.
    block = Block{};
    block.count = count;
    if (count == 0)
        return 0;

    pitch.follow_tuning_mode(synth_data);

    fm_data.master_shift_smoothed.apply_modulation(data.is_lfo_mod.get_value_as_bool() && lfo_samples,
                                                   buffers.read(EngineBuffers::LFO_OUTPUTS, INDEX), count);

    block.wave = data.wave_smoothed.get_values();
    block.fm_power = data.fm_power_smoothed.get_values();
    block.fm_multi = fm_data.fm_multi_smoothed.get_values();
    block.fm_swing = fm_data.fm_swing_smoothed.get_values();
    block.fm_phase = fm_data.fm_phase_smoothed.get_values();
    block.master_shift = fm_data.master_shift_smoothed.get_values();
    block.fm_sync = fm_data.sync.get_value_as_bool();
    block.out = buffers.write(EngineBuffers::OSCILLATOR_OUTPUTS, INDEX);
    block.fm_out = buffers.write(EngineBuffers::FM_SIGNAL, 0);
    block.sync_out = buffers.write(EngineBuffers::MASTER_SYNC, 0);
    return count;
}

void MasterOSC::plan_span(int start, int span)
{
    // A span never holds more than the waveform plans.
    span = std::clamp(span, 0, BlitWaveform::SPAN);
    const Block b = block;
    // Phases, sync flags and the FM signal never depend on the waveform.
    PerfectCycleCounter::Position at = cycle.get_position();
    for (int n = 0; n < span; ++n)
    {
        const int i = start + n;
        // Pitch first: plan records the constant set in force, and next_fm ticks at the updated FM
        // frequency.
        update_pitch(b.fm_multi[i]);
        // A master_shift of 0.5 moves every wave by pi / 2.
        const double shift = static_cast<double>(b.master_shift[i]) * engine_math::PI;
        cycle.advance(at);
        waveform.plan(n, at.phase, at.half_phase, shift);
        b.sync_out[i] = at.completed ? SYNC_FLAG : 0.0f;
        b.fm_out[i] = next_fm(at.completed, b.fm_sync, b.fm_swing[i]);
    }
    // Without this the next span would start again from this span's first phase.
    cycle.set_position(at);
    waveform.take_values(span);
}

void MasterOSC::finish_span(int start, int span)
{
    // A span never holds more than the waveform plans.
    span = std::clamp(span, 0, BlitWaveform::SPAN);
    const Block b = block;
    // Slots count from 0 in each span while the buffers run through the whole block, hence the
    // offsets.
    waveform.mix(span, b.wave + start, b.out + start);
    for (int i = start; i < start + span; ++i)
    {
        float fm = b.fm_out[i];
        float value = apply_fm(b.out[i], fm, b.fm_phase[i], b.fm_power[i]);
        if (fade.is_running())
        {
            // One weight per sample serves both blends, keeping the output and the FM signal in
            // step.
            const float weight = fade.next_weight();
            value = ResetCrossfade::blend(weight, fade_from_out, value);
            fm = ResetCrossfade::blend(weight, fade_from_fm, fm);
        }
        b.out[i] = value;
        b.fm_out[i] = fm;
    }
}

void MasterOSC::end_block()
{
    if (block.count == 0)
        return;
    // Taken after the fade, so a reset during a running fade starts from the level actually
    // reached.
    last_out = block.out[block.count - 1];
    last_fm_out = block.fm_out[block.count - 1];
}

// Phase, integrators and glide all jump here, and the fade from the last block's final samples
// covers the step. Those samples change only in end_block, so this belongs between blocks.
void MasterOSC::reset_phase()
{
    cycle.reset();
    waveform.reset();
    fm_drift.reset();
    pitch.jump_to_target();
    fade_from_out = last_out;
    fade_from_fm = last_fm_out;
    fade.start(sample_rate);
}
}  // namespace velkora
