/*
 * Turns parameter values into the texts that slider configurations display, and typed envelope
 * times back into parameter values. Nothing is stored between calls: current_tempo() reads the
 * synth data it is given, and the other functions work from their arguments. Table lookups treat a
 * bad index in one of two ways. The arpeggiator texts clamp it to the nearest entry, while the LFO
 * functions test it with has_lfo_speed_division() and fall back to an empty text or a one bar
 * cycle.
 */
#include "configs/ConfigTexts.h"

#include "ModulationSliderConfigBase.h"

#include "common/RuntimeInfo.h"
#include "data/VelkoraSynthData.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velkora::config_texts
{
namespace
{
constexpr float PERCENT = 100.0f;

constexpr int NOTES_PER_OCTAVE = 12;
// Octave numbering puts MIDI note 0 in octave -1.
constexpr int OCTAVE_OF_NOTE_ZERO = -1;
constexpr std::array<const char*, NOTES_PER_OCTAVE> NOTE_LETTERS{"C",  "C#", "D",  "D#", "E",  "F",
                                                                 "F#", "G",  "G#", "A",  "A#", "B"};

// (e^(4v) - 1) / (e^4 - 1) spans 0 to 1; the time adds the 1 ms floor.
constexpr float TIME_CURVE = 4.0f;
// Must stay e^TIME_CURVE - 1, rounded here. If only one of the two changes, value 1 no longer
// lands on the top of the time and cutoff scales.
constexpr float TIME_CURVE_SPAN = 53.5982f;
constexpr float TIME_RANGE_MS = 4999.0f;
constexpr float TIME_FLOOR_MS = 1.0f;

constexpr float CUTOFF_RANGE_HZ = 21965.0f;
constexpr float CUTOFF_FLOOR_HZ = 35.0f;

constexpr std::array<const char*, 17> SHUFFLE_TEXTS{"OFF",  "1/128", "1/96", "1/64", "1/48", "1/32",
                                                    "1/24", "1/16",  "1/12", "1/8",  "2/8",  "3/8",
                                                    "4/8",  "5/8",   "6/8",  "7/8",  "1/1"};

constexpr std::array<const char*, 6> FINE_OFFSET_TEXTS{"OFF", "1/128", "1/96", "1/48", "1/32", "1/24"};

// Shares its index with LFO_SPEED_BARS, so an entry added, removed or moved here needs the same
// change there.
constexpr std::array<const char*, 18> LFO_SPEED_TEXTS{"16/1", "12/1", "8/1",  "4/1",  "3/1",  "2/1",
                                                      "1/1",  "3/4",  "1/2",  "1/3",  "1/4",  "1/8",
                                                      "1/12", "1/16", "1/24", "1/32", "1/64", "1/128"};
// Bars per LFO cycle by speed; the engine runs any other speed at one bar.
constexpr std::array<double, 18> LFO_SPEED_BARS{
    16.0,      12.0,      8.0,       4.0,        3.0,        2.0,        1.0,        3.0 / 4.0,  1.0 / 2.0,
    1.0 / 3.0, 1.0 / 4.0, 1.0 / 8.0, 1.0 / 12.0, 1.0 / 16.0, 1.0 / 24.0, 1.0 / 32.0, 1.0 / 64.0, 1.0 / 128.0};
constexpr double FALLBACK_BARS = 1.0;
constexpr double SECONDS_PER_MINUTE = 60.0;
constexpr double BARS_PER_BEAT = 0.25;
constexpr int FREQUENCY_DECIMALS = 2;

// Clamps instead of failing: with 17 texts, index -3 gives entry 0 and index 40 gives entry 16.
template <std::size_t count> const char* clamped_entry(const std::array<const char*, count>& texts, int index)
{
    return texts[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(count) - 1))];
}
}  // namespace

juce::String percent(float value)
{
    return ModulationSliderConfigBase::display_rounded(value * PERCENT);
}

// Drops the sign, so -0.25 and 0.25 both read as 25; pan_side() has to be shown next to it to tell
// them apart. The exact centre counts as "R".
juce::String pan_amount(float value)
{
    return percent(std::abs(value));
}

juce::String pan_side(float value)
{
    return value < 0.0f ? "L" : "R";
}

juce::String note_name(int note)
{
    // Floor division, so that notes below 0 still land on their letter.
    const int octave_index = note >= 0 ? note / NOTES_PER_OCTAVE : (note + 1) / NOTES_PER_OCTAVE - 1;
    // Always 0 to 11. Note -1 has octave index -1, so its letter is -1 + 12 = 11, "B". Note -12
    // also has index -1 and gives letter 0, "C"; without the + 1 in the division above it would
    // get index -2 and letter 12, past the table.
    const int letter = note - octave_index * NOTES_PER_OCTAVE;
    return juce::String(NOTE_LETTERS[static_cast<std::size_t>(letter)])
           + juce::String(octave_index + OCTAVE_OF_NOTE_ZERO);
}

// At 0.5 this is (e^2 - 1) / 53.5982 = 0.1192, times 4999 plus 1, or about 597 ms, so the lower
// half of the knob covers only about an eighth of the range.
float exp_time_ms(float value)
{
    return (std::exp(TIME_CURVE * value) - 1.0f) / TIME_CURVE_SPAN * TIME_RANGE_MS + TIME_FLOOR_MS;
}

float exp_time_value(float milliseconds)
{
    // Keeps the logarithm's argument at 1 or more, so the result is never negative. Nothing limits
    // the other end: times above 5000 ms give values above 1.
    const float above_floor = std::max(milliseconds - TIME_FLOOR_MS, 0.0f);
    return std::log(above_floor / TIME_RANGE_MS * TIME_CURVE_SPAN + 1.0f) / TIME_CURVE;
}

juce::String exp_time_text(float value)
{
    return ModulationSliderConfigBase::display_rounded(exp_time_ms(value));
}

// Same curve as exp_time_ms() with another range and floor: 0.5 gives about 2653 Hz.
float cutoff_hz(float value)
{
    return (std::exp(TIME_CURVE * value) - 1.0f) / TIME_CURVE_SPAN * CUTOFF_RANGE_HZ + CUTOFF_FLOOR_HZ;
}

double current_tempo(const VelkoraSynthData& synth_data)
{
    if (!synth_data.sync.get_value_as_bool())
        return synth_data.speed.get_value();
    const RuntimeInfo* info = synth_data.get_runtime_info();
    return info != nullptr ? info->bpm : RuntimeInfo::DEFAULT_BPM;
}

juce::String shuffle_text(int index)
{
    return clamped_entry(SHUFFLE_TEXTS, index);
}

juce::String fine_offset_text(int offset)
{
    // The table holds lengths without a sign, so the size is looked up first and the minus added
    // after: -2 reads "-1/96".
    const juce::String length = clamped_entry(FINE_OFFSET_TEXTS, std::abs(offset));
    return offset < 0 ? "-" + length : length;
}

bool has_lfo_speed_division(int speed)
{
    return speed >= 0 && speed < static_cast<int>(LFO_SPEED_TEXTS.size());
}

juce::String lfo_speed_division(int speed)
{
    return has_lfo_speed_division(speed) ? juce::String(LFO_SPEED_TEXTS[static_cast<std::size_t>(speed)]) : "";
}

juce::String lfo_speed_frequency(int speed, double bpm)
{
    const double bars = has_lfo_speed_division(speed) ? LFO_SPEED_BARS[static_cast<std::size_t>(speed)] : FALLBACK_BARS;
    // Beats per minute become bars per second, which the bars per cycle then divide. At 120 bpm
    // that is 0.5 bars per second, so speed 10, a quarter bar, gives "2.00".
    return juce::String(bpm * BARS_PER_BEAT / SECONDS_PER_MINUTE / bars, FREQUENCY_DECIMALS);
}
}  // namespace velkora::config_texts
