#include "OscillatorPitch.h"

#include "TuningClient.h"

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
}  // namespace velkora
