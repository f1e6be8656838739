/*
 * Turns a played note into the frequency an oscillator runs at. Setting a note only aims the
 * glide; the frequency is derived later, when the tracker's per-sample advance reports a moving
 * glide, a new target or the dirty flag and the oscillator calls retune. That result reaches the
 * cycle counter and the waveform only if it differs from the frequency in force.
 */
#include "oscillators/OscillatorPitch.h"

#include "oscillators/BlitWaveform.h"
#include "oscillators/NoteGlide.h"
#include "oscillators/PerfectCycleCounter.h"
#include "TuningClient.h"
#include "data/VelkoraSynthData.h"
#include "parameters/SmoothedParameter.h"

#include <algorithm>
#include <cmath>

namespace velkora
{
namespace
{
constexpr float REFERENCE_NOTE = 69.0f;
constexpr float REFERENCE_FREQUENCY = 440.0f;
constexpr float OCTAVES_PER_SEMITONE = 0.083333336f;
constexpr float LOWEST_FREQUENCY = 5.0f;
// Guard: the phase and the band-limited impulse trains need at least about two
// samples per cycle; notes above that (octave offset plus transpose can reach
// far above the keyboard) hold just below half the rate.
constexpr double HIGHEST_FREQUENCY_PER_RATE = 0.49;
// Guard: keeps the note finite for the key arithmetic below; far outside hearing.
constexpr float NOTE_LIMIT = 1000.0f;
constexpr int TUNING_CHANNEL = 0;
constexpr float SEMITONES_PER_OCTAVE = 12.0f;

// A sample index outside the block reads its nearest end.
float glide_at(const SmoothedParameter& glide, int sample)
{
    const int last = glide.get_buffer_size() - 1;
    // With no smoothed values the glide is 0, which makes head_for jump straight to the note.
    if (last < 0)
        return 0.0f;
    return std::clamp(glide.get_values()[std::clamp(sample, 0, last)], 0.0f, 1.0f);
}
}  // namespace

float note_frequency(float note, const TuningState* tuning, double sample_rate)
{
    float semitones = std::clamp(note, -NOTE_LIMIT, NOTE_LIMIT);
    if (tuning != nullptr && tuning->mode.load(std::memory_order_relaxed) == TuningState::FROM_MASTER)
    {
        // Between two keys the retuned pitches are blended linearly.
        const float key = std::floor(semitones);
        const float fraction = semitones - key;
        const int lower = static_cast<int>(key);
        const auto lower_retuned =
            static_cast<float>(tuning->client.retuning_in_semitones(lower, TUNING_CHANNEL)) + key;
        const auto upper_retuned =
            static_cast<float>(tuning->client.retuning_in_semitones(lower + 1, TUNING_CHANNEL)) + key + 1.0f;
        // Note 60.25 with its keys retuned to 60.1 and 61.0 gives 0.75 * 60.1 + 0.25 * 61.0 =
        // 60.325. Rounding down with floor keeps the fraction in 0..1 for negative notes too.
        semitones = (1.0f - fraction) * lower_retuned + fraction * upper_retuned;
    }
    const float frequency = REFERENCE_FREQUENCY * std::exp2((semitones - REFERENCE_NOTE) * OCTAVES_PER_SEMITONE);
    const auto highest = static_cast<float>(sample_rate * HIGHEST_FREQUENCY_PER_RATE);
    // At 48000 Hz the ceiling is 23520 Hz. The outer max matters at very low rates, where the
    // ceiling would otherwise fall below the 5 Hz floor.
    return std::min(std::max(frequency, LOWEST_FREQUENCY), std::max(highest, LOWEST_FREQUENCY));
}

int tuning_mode(const VelkoraSynthData& synth_data)
{
    const TuningState* tuning = synth_data.get_tuning_state();
    return tuning != nullptr ? tuning->mode.load(std::memory_order_relaxed) : TuningState::EQUAL_TEMPERAMENT;
}

bool aim_glide(NoteGlide& glide, float note, const VelkoraSynthData& synth_data, int sample, double sample_rate,
               double shortest_samples)
{
    if (!std::isfinite(note))
        return false;
    // The offset is part of the glide's target, so an octave change glides, whereas transpose is
    // added after the glide and acts at once.
    note += SEMITONES_PER_OCTAVE * static_cast<float>(synth_data.octave_offset.get_value());
    return glide.head_for(note, glide_at(synth_data.glide_smoothed, sample), sample_rate, shortest_samples);
}

void PitchTracker::set_note(float note, const VelkoraSynthData& synth_data, int sample, double sample_rate,
                            double shortest_samples)
{
    if (aim_glide(glide, note, synth_data, sample, sample_rate, shortest_samples))
        dirty = true;
}

void PitchTracker::invalidate()
{
    // No derived frequency is below 5 Hz, so zero makes the next set_frequency see a change and
    // hand the waveform its new samples per cycle, even when the note gives the same hertz.
    frequency = 0.0f;
    dirty = true;
}

void PitchTracker::follow_tuning_mode(const VelkoraSynthData& synth_data)
{
    const int mode = tuning_mode(synth_data);
    if (mode != last_tuning_mode)
    {
        last_tuning_mode = mode;
        dirty = true;
    }
}

void PitchTracker::retune(float transpose, const VelkoraSynthData& synth_data, double sample_rate,
                          PerfectCycleCounter& cycle, BlitWaveform& waveform)
{
    set_frequency(note_frequency(glide.get_current() + transpose, synth_data.get_tuning_state(), sample_rate), cycle,
                  waveform);
}

void PitchTracker::retune(const VelkoraSynthData& synth_data, double sample_rate, PerfectCycleCounter& cycle,
                          BlitWaveform& waveform)
{
    set_frequency(note_frequency(glide.get_current(), synth_data.get_tuning_state(), sample_rate), cycle, waveform);
}

void PitchTracker::set_frequency(float hz, PerfectCycleCounter& cycle, BlitWaveform& waveform)
{
    // Cleared even when the frequency turns out equal; otherwise advance would ask for a retune on
    // every sample.
    dirty = false;
    target_in_use = glide.get_target();
    if (hz != frequency)
    {
        cycle.set_frequency(hz);
        // Read after the counter has taken the new frequency, since the cycle length is derived
        // from it.
        waveform.set_samples_per_cycle(cycle.get_samples_per_cycle());
        frequency = hz;
    }
}

void PitchTracker::jump_to_target()
{
    glide.stop();
    // The target itself has not changed, so without the flag advance could miss the jump.
    dirty = true;
}
}  // namespace velkora
