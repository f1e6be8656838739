#pragma once

namespace velkora
{
class NoteGlide;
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
}  // namespace velkora
