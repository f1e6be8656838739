#include "SecondOSC.h"

#include "OscillatorPitch.h"

#include "voice/EngineBuffers.h"

#include "TuningClient.h"
#include "data/VelkoraSynthData.h"

#include <algorithm>
#include <cmath>

namespace velkora
{
namespace
{
constexpr float SEMITONES_PER_OCTAVE = 12.0f;
constexpr float LOWEST_GLIDE_NOTE = 1.0f;
constexpr float HIGHEST_GLIDE_NOTE = 127.0f;
// A full glide control is half a second.
constexpr double GLIDE_SECONDS = 0.5;
constexpr double CROSSFADE_SECONDS = 0.001;
constexpr int SHORTEST_CROSSFADE = 10;
// Transposes at which the oscillator lines up with the master once.
constexpr float TWO_OCTAVES = 24.0f;
// The sync buffer holds 1 or 0.
constexpr float SYNC_THRESHOLD = 0.5f;
constexpr double NO_SHIFT = 0.0;

// Guard: a sample index outside the block reads its nearest end.
float glide_at(const SmoothedParameter& glide, int sample)
{
    const int last = glide.get_buffer_size() - 1;
    if (last < 0)
        return 0.0f;
    return std::clamp(glide.get_values()[std::clamp(sample, 0, last)], 0.0f, 1.0f);
}

bool is_unison(float transpose)
{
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
    frequency = 0.0f;
    pitch_dirty = true;
}

void SecondOSC::set_note(float note, int sample)
{
    // Guard: a non-finite note would poison the pitch for good.
    if (!std::isfinite(note))
        return;
    note += SEMITONES_PER_OCTAVE * static_cast<float>(synth_data.octave_offset.get_value());
    const float glide = glide_at(synth_data.glide_smoothed, sample);
    if (glide == 0.0f)
    {
        target_note = note;
        glide_countdown = 0;
        pitch_dirty = true;
        return;
    }
    if (note != target_note || glide_countdown > 0)
    {
        // Unlike the master, a glide shorter than a sample is a jump.
        const int length = static_cast<int>(sample_rate * GLIDE_SECONDS * glide);
        note = std::clamp(note, LOWEST_GLIDE_NOTE, HIGHEST_GLIDE_NOTE);
        if (length == 0)
        {
            glide_countdown = 0;
            glide_step = 0.0f;
            pitch_dirty = true;
        }
        else
        {
            glide_step =
                (target_note - note + static_cast<float>(glide_countdown) * glide_step) / static_cast<float>(length);
            glide_countdown = length;
        }
    }
    target_note = note;
}

void SecondOSC::update_pitch(float transpose)
{
    if (glide_countdown > 0)
    {
        --glide_countdown;
        recompute_pitch(transpose);
    }
    else if (transpose != last_transpose || target_note != last_target || pitch_dirty)
    {
        recompute_pitch(transpose);
    }
}

void SecondOSC::recompute_pitch(float transpose)
{
    pitch_dirty = false;
    last_target = target_note;
    last_transpose = transpose;
    const float note = static_cast<float>(glide_countdown) * glide_step + target_note + transpose;
    const float hz = note_frequency(note, synth_data.get_tuning_state(), sample_rate);
    if (hz != frequency)
    {
        cycle.set_frequency(hz);
        waveform.set_samples_per_cycle(cycle.get_samples_per_cycle());
        frequency = hz;
    }
}

void SecondOSC::follow_master(float transpose)
{
    const bool unison = is_unison(transpose);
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
    else if (glide_countdown == 0 && unison && aligned_transpose != transpose)
    {
        // Landing on unison or two octaves lines the phase up with the master once.
        aligned_transpose = transpose;
        waiting = true;
    }
}

void SecondOSC::process(int count)
{
    count = std::min({count, buffers.get_block_size(), data.wave_smoothed.get_buffer_size()});
    if (count <= 0)
        return;

    const TuningState* tuning = synth_data.get_tuning_state();
    const int mode = tuning != nullptr ? tuning->mode.load(std::memory_order_relaxed) : TuningState::equal_temperament;
    if (mode != last_tuning_mode)
    {
        last_tuning_mode = mode;
        pitch_dirty = true;
    }

    data.octave_smoothed.apply_modulation(data.is_lfo_mod.get_value_as_bool(),
                                          buffers.read(EngineBuffers::LFO_OUTPUTS, index), count);

    const float* transpose = data.octave_smoothed.get_values();
    const float* wave = data.wave_smoothed.get_values();
    const float* fm_power = data.fm_power_smoothed.get_values();
    const float* fm_phase = fm_data.fm_phase_smoothed.get_values();
    const float* fm_signal = buffers.read(EngineBuffers::FM_SIGNAL, 0);
    const float* master_sync = buffers.read(EngineBuffers::MASTER_SYNC, 0);
    float* out = buffers.write(EngineBuffers::OSCILLATOR_OUTPUTS, index);

    for (int i = 0; i < count; ++i)
    {
        const float t = transpose[i];
        update_pitch(t);
        if (!waiting)
            cycle.advance();
        // The flag stays set while waiting, so the decision is taken again.
        if (cycle.cycle_completed())
            follow_master(t);
        if (master_sync[i] > SYNC_THRESHOLD)
            waiting = false;

        float value = 0.0f;
        if (!waiting)
        {
            value = waveform.render(cycle, NO_SHIFT, wave[i]);
            const float power = fm_power[i];
            if (power != 0.0f)
            {
                const float fm = fm_signal[i];
                const float depth = fm_phase[i];
                value = (fm * fm * fm * value * depth + (1.0f - depth) * value * fm) * power + (1.0f - power) * value;
            }
        }

        if (crossfade_countdown >= 2)
        {
            const float weight = static_cast<float>(crossfade_countdown - 1) / crossfade_length;
            --crossfade_countdown;
            value = weight * fade_from_out + (1.0f - weight) * value;
        }
        out[i] = value;
    }
    last_out = out[count - 1];
}

void SecondOSC::reset_phase()
{
    cycle.reset();
    waveform.reset();
    // A running glide is abandoned: the pitch jumps to its target.
    glide_countdown = 0;
    pitch_dirty = true;
    waiting = false;
    fade_from_out = last_out;
    const int length = std::max(SHORTEST_CROSSFADE, static_cast<int>(sample_rate * CROSSFADE_SECONDS));
    crossfade_length = static_cast<float>(length);
    crossfade_countdown = length;
}
}  // namespace velkora
