#pragma once

// A frozen copy of the oscillators as they were before they rendered in spans:
// the new code must give its bits.

#include "ReferenceNoteGlide.h"

#include "oscillators/OscillatorPitch.h"

namespace velkora
{
class VelkoraSynthData;
}

namespace velkora::test
{
class ReferenceBlitWaveform;
class ReferencePerfectCycleCounter;

bool reference_aim_glide(ReferenceNoteGlide& glide, float note, const VelkoraSynthData& synth_data, int sample,
                         double sample_rate, double shortest_samples);

// The pitch an oscillator tracks: its glide, the frequency in force and whether
// a rate or tuning change must re-derive it although the note stayed.
class ReferencePitchTracker
{
public:
    explicit ReferencePitchTracker(float initial_note)
        : glide(initial_note)
        , target_in_use(initial_note)
    {
    }

    // See aim_glide; a jump takes effect at the next sample.
    void set_note(float note, const VelkoraSynthData& synth_data, int sample, double sample_rate,
                  double shortest_samples);
    // A new rate: the frequency is taken again at the next sample.
    void invalidate();
    // Once per block: a changed tuning mode re-derives the pitch.
    void follow_tuning_mode(const VelkoraSynthData& synth_data);
    // One sample of glide; answers whether the pitch must be derived again.
    bool advance();
    // Derives the frequency of the glide's note plus transpose and hands a
    // changed one to the cycle counter and the waveform.
    void retune(float transpose, const VelkoraSynthData& synth_data, double sample_rate, ReferencePerfectCycleCounter& cycle,
                ReferenceBlitWaveform& waveform);
    // As retune, for the untransposed note.
    void retune(const VelkoraSynthData& synth_data, double sample_rate, ReferencePerfectCycleCounter& cycle,
                ReferenceBlitWaveform& waveform);
    // Key sync: a running glide is abandoned and the pitch jumps to its target.
    void jump_to_target();

    const ReferenceNoteGlide& get_glide() const { return glide; }
    float get_frequency() const { return frequency; }

private:
    void set_frequency(float hz, ReferencePerfectCycleCounter& cycle, ReferenceBlitWaveform& waveform);

    ReferenceNoteGlide glide;
    float target_in_use;
    float frequency = 0.0f;
    bool dirty = true;
    int last_tuning_mode = 0;
};
}  // namespace velkora::test
