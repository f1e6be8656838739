#pragma once

#include <juce_core/juce_core.h>

namespace velkora
{
class VelkoraSynthData;

// Texts and scales that several slider configurations show the same way.
namespace config_texts
{
// Back knob kinds besides the modulation knob: a second parameter in its own
// track colour, or one drawn in the modulation colour without the bipolar ring.
constexpr int BACK_KIND_SECOND_PARAMETER = 2;
constexpr int BACK_KIND_MODULATION_COLOURED = 1;

// value × 100 with the display rounding.
juce::String percent(float value);

// Pan knobs (-1 left to 1 right): the amount towards a side, and the side.
juce::String pan_amount(float value);
juce::String pan_side(float value);

// "C4" is MIDI note 60, "C-1" note 0; notes below 0 keep counting down ("B-2" is -1).
juce::String note_name(int note);

// The envelope time scale: 0 is 1 ms, 1 is 5000 ms, exponential in between.
float exp_time_ms(float value);
// Its inverse for typed milliseconds; anything up to 1 ms gives 0.
float exp_time_value(float milliseconds);
juce::String exp_time_text(float value);

// Filter cutoff in Hz: 0 is 35 Hz, 1 is 22000 Hz.
float cutoff_hz(float value);

// The tempo the engine runs at: the host's while synced (its default without a
// processor), else the internal speed.
double current_tempo(const VelkoraSynthData& synth_data);

// Arpeggiator step shuffle 0 to 16 as a note length; "OFF" for 0.
juce::String shuffle_text(int index);
// Arpeggiator grid shift -5 to 5 as a signed note length; "OFF" for 0.
juce::String fine_offset_text(int offset);

// LFO cycle length for speeds 0 to 17 ("16/1" bars to "1/128"); false for
// other speeds, whose cycle is one bar.
bool has_lfo_speed_division(int speed);
juce::String lfo_speed_division(int speed);
// The cycle as a frequency at the given tempo, rounded to two decimals.
juce::String lfo_speed_frequency(int speed, double bpm);
}  // namespace config_texts
}  // namespace velkora
