#pragma once

namespace velkora
{
struct TuningState;

// Frequency of a note (fractional notes glide between keys): equal temperament
// at A4 = 440 Hz, or the microtuning master's retuning while one is connected.
// Held between 5 Hz and just below half the sample rate.
float note_frequency(float note, const TuningState* tuning, double sample_rate);
}  // namespace velkora
