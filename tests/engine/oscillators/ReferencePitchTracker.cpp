/*
 * Turns notes into a frequency, deriving it again only when something changed. A jumping note, a
 * new tuning mode, invalidate and jump_to_target set the dirty flag, and advance reports it
 * together with a moving glide or a new target. A retune then passes through set_frequency, which
 * clears the flag and updates the cycle counter and waveform.
 */
#include "ReferencePitchTracker.h"

#include "ReferenceBlitWaveform.h"
#include "ReferenceNoteGlide.h"
#include "ReferencePerfectCycleCounter.h"
#include "TuningClient.h"
#include "data/VelkoraSynthData.h"
#include "parameters/SmoothedParameter.h"

#include <algorithm>
#include <cmath>

namespace velkora::test
{
namespace
{
constexpr float SEMITONES_PER_OCTAVE = 12.0f;

// A sample index outside the block reads its nearest end.
float glide_at(const SmoothedParameter& glide, int sample)
{
    const int last = glide.get_buffer_size() - 1;
    // An empty buffer makes last -1, and clamping to 0..-1 would be undefined.
    if (last < 0)
        return 0.0f;
    return std::clamp(glide.get_values()[std::clamp(sample, 0, last)], 0.0f, 1.0f);
}
}  // namespace

bool reference_aim_glide(ReferenceNoteGlide& glide, float note, const VelkoraSynthData& synth_data, int sample,
                         double sample_rate, double shortest_samples)
{
    if (!std::isfinite(note))
        return false;
    // An octave offset of -1 turns note 60 into 48.
    note += SEMITONES_PER_OCTAVE * static_cast<float>(synth_data.octave_offset.get_value());
    return glide.head_for(note, glide_at(synth_data.glide_smoothed, sample), sample_rate, shortest_samples);
}

void ReferencePitchTracker::set_note(float note, const VelkoraSynthData& synth_data, int sample, double sample_rate,
                            double shortest_samples)
{
    if (reference_aim_glide(glide, note, synth_data, sample, sample_rate, shortest_samples))
        dirty = true;
}

void ReferencePitchTracker::invalidate()
{
    // Zero differs from any positive hz, so the next retune updates the waveform even if the
    // note's frequency is the same.
    frequency = 0.0f;
    dirty = true;
}

void ReferencePitchTracker::follow_tuning_mode(const VelkoraSynthData& synth_data)
{
    const int mode = tuning_mode(synth_data);
    if (mode != last_tuning_mode)
    {
        last_tuning_mode = mode;
        dirty = true;
    }
}

// The glide comes first because || stops at the first true: behind dirty it would miss a sample.
bool ReferencePitchTracker::advance() { return glide.advance() || glide.get_target() != target_in_use || dirty; }

void ReferencePitchTracker::retune(float transpose, const VelkoraSynthData& synth_data, double sample_rate,
                          ReferencePerfectCycleCounter& cycle, ReferenceBlitWaveform& waveform)
{
    set_frequency(note_frequency(glide.get_current() + transpose, synth_data.get_tuning_state(), sample_rate), cycle,
                  waveform);
}

void ReferencePitchTracker::retune(const VelkoraSynthData& synth_data, double sample_rate, ReferencePerfectCycleCounter& cycle,
                          ReferenceBlitWaveform& waveform)
{
    set_frequency(note_frequency(glide.get_current(), synth_data.get_tuning_state(), sample_rate), cycle, waveform);
}

void ReferencePitchTracker::set_frequency(float hz, ReferencePerfectCycleCounter& cycle, ReferenceBlitWaveform& waveform)
{
    dirty = false;
    // Recorded even when hz is unchanged, or advance would keep answering true.
    target_in_use = glide.get_target();
    if (hz != frequency)
    {
        cycle.set_frequency(hz);
        // The counter must take hz first, as the cycle length derives from it.
        waveform.set_samples_per_cycle(cycle.get_samples_per_cycle());
        frequency = hz;
    }
}

void ReferencePitchTracker::jump_to_target()
{
    glide.stop();
    dirty = true;
}
}  // namespace velkora::test
