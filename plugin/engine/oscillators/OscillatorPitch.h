#pragma once

#include "oscillators/NoteGlide.h"

namespace velkora
{
class BlitWaveform;
class PerfectCycleCounter;
class VelkoraSynthData;
struct TuningState;

// Frequency of a note (fractional notes glide between keys): equal temperament
// at A4 = 440 Hz, or the microtuning master's retuning while one is connected.
// Held between 5 Hz and just below half the sample rate.
float note_frequency(float note, const TuningState* tuning, double sample_rate);

// The tuning mode now in force (equal temperament without a tuning client).
int tuning_mode(const VelkoraSynthData& synth_data);

// Aims the glide at a played note shifted by the octave offset, with the
// smoothed glide control at a sample of the current block. Answers true when
// the pitch jumps. A non-finite note is ignored: it would poison the pitch.
bool aim_glide(NoteGlide& glide, float note, const VelkoraSynthData& synth_data, int sample, double sample_rate,
               double shortest_samples);

// The FM applied to an oscillator's value: depth blends cubic and linear
// modulation, power blends the result with the plain value.
inline float apply_fm(float value, float fm, float depth, float power)
{
    if (power == 0.0f)
        return value;
    return (fm * fm * fm * value * depth + (1.0f - depth) * value * fm) * power + (1.0f - power) * value;
}

// The pitch an oscillator tracks: its glide, the frequency in force and whether
// a rate or tuning change must re-derive it although the note stayed.
class PitchTracker
{
public:
    explicit PitchTracker(float initial_note)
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
    bool advance() { return glide.advance() || glide.get_target() != target_in_use || dirty; }
    // Derives the frequency of the glide's note plus transpose and hands a
    // changed one to the cycle counter and the waveform.
    void retune(float transpose, const VelkoraSynthData& synth_data, double sample_rate, PerfectCycleCounter& cycle,
                BlitWaveform& waveform);
    // As retune, for the untransposed note.
    void retune(const VelkoraSynthData& synth_data, double sample_rate, PerfectCycleCounter& cycle,
                BlitWaveform& waveform);
    // Key sync: a running glide is abandoned and the pitch jumps to its target.
    void jump_to_target();

    const NoteGlide& get_glide() const { return glide; }
    float get_frequency() const { return frequency; }

private:
    void set_frequency(float hz, PerfectCycleCounter& cycle, BlitWaveform& waveform);

    NoteGlide glide;
    float target_in_use;
    float frequency = 0.0f;
    bool dirty = true;
    int last_tuning_mode = 0;
};
}  // namespace velkora
