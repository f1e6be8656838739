#include "OscillatorPitch.h"

#include "NoteGlide.h"
#include "TuningClient.h"
#include "data/VelkoraSynthData.h"
#include "parameters/SmoothedParameter.h"

#include <algorithm>
#include <cmath>

namespace velkora
{
namespace
{
constexpr float reference_note = 69.0f;
constexpr float reference_frequency = 440.0f;
constexpr float octaves_per_semitone = 0.083333336f;
constexpr float lowest_frequency = 5.0f;
// Guard: the phase and the band-limited impulse trains need at least about two
// samples per cycle; notes above that (octave offset plus transpose can reach
// far above the keyboard) hold just below half the rate.
constexpr double highest_frequency_per_rate = 0.49;
// Guard: keeps the note finite for the key arithmetic below; far outside hearing.
constexpr float note_limit = 1000.0f;
constexpr int tuning_channel = 0;
constexpr float semitones_per_octave = 12.0f;

// A sample index outside the block reads its nearest end.
float glide_at(const SmoothedParameter& glide, int sample)
{
    const int last = glide.get_buffer_size() - 1;
    if (last < 0)
        return 0.0f;
    return std::clamp(glide.get_values()[std::clamp(sample, 0, last)], 0.0f, 1.0f);
}
}  // namespace

float note_frequency(float note, const TuningState* tuning, double sample_rate)
{
    float semitones = std::clamp(note, -note_limit, note_limit);
    if (tuning != nullptr && tuning->mode.load(std::memory_order_relaxed) == TuningState::from_master)
    {
        // Between two keys the retuned pitches are blended linearly.
        const float key = std::floor(semitones);
        const float fraction = semitones - key;
        const int lower = static_cast<int>(key);
        const auto lower_retuned =
            static_cast<float>(tuning->client.retuning_in_semitones(lower, tuning_channel)) + key;
        const auto upper_retuned =
            static_cast<float>(tuning->client.retuning_in_semitones(lower + 1, tuning_channel)) + key + 1.0f;
        semitones = (1.0f - fraction) * lower_retuned + fraction * upper_retuned;
    }
    const float frequency = reference_frequency * std::exp2((semitones - reference_note) * octaves_per_semitone);
    const auto highest = static_cast<float>(sample_rate * highest_frequency_per_rate);
    return std::min(std::max(frequency, lowest_frequency), std::max(highest, lowest_frequency));
}

int tuning_mode(const VelkoraSynthData& synth_data)
{
    const TuningState* tuning = synth_data.get_tuning_state();
    return tuning != nullptr ? tuning->mode.load(std::memory_order_relaxed) : TuningState::equal_temperament;
}

bool aim_glide(NoteGlide& glide, float note, const VelkoraSynthData& synth_data, int sample, double sample_rate,
               double shortest_samples)
{
    if (!std::isfinite(note))
        return false;
    note += semitones_per_octave * static_cast<float>(synth_data.octave_offset.get_value());
    return glide.head_for(note, glide_at(synth_data.glide_smoothed, sample), sample_rate, shortest_samples);
}
}  // namespace velkora
