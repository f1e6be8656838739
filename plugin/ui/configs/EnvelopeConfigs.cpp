/*
 * Describes the sliders for the stages of an envelope, with the same classes serving a filter's
 * envelope and the amp envelope. EnvelopeSlConfig picks the envelope once, at construction, and
 * the derived classes then take the address of the parameter they edit inside it, so the synth
 * data must outlive them. The time settings share their texts and typed input through
 * EnvelopeTimeSlConfig and differ in the parameter they name and in is_off(), which replaces the
 * number with "OFF". Sustain level and slope have texts of their own.
 */
#include "configs/EnvelopeConfigs.h"

#include "configs/ConfigTexts.h"

#include "data/VelkoraSynthData.h"

namespace velkora
{
namespace
{
constexpr float PERCENT = 100.0f;
// At its maximum the sustain time means "hold until release".
constexpr float SUSTAIN_HOLD = 1.0f;
}  // namespace

// AMP is -1, which is no filter index, so it can select the amp envelope; any other number goes to
// get_flt() as it is. The reference is bound here, before the derived constructors run, which is
// why they can already use envelope in their initialisers.
EnvelopeSlConfig::EnvelopeSlConfig(VelkoraSynthData& synth_data, int filter)
    : envelope(filter == AMP ? synth_data.get_amp_env() : synth_data.get_flt(filter).get_env())
    , amp(filter == AMP)
{
}

int EnvelopeSlConfig::get_colour_theme() const
{
    return amp ? SectionThemes::SECTION_FX_EQ_AMP : SectionThemes::SECTION_FILTERS;
}

juce::String EnvelopeSlConfig::envelope_word() const
{
    return amp ? "amp" : "filter";
}

// The member pointer says which ENVData parameter is the time, so one class can serve attack,
// decay, sustain time and release of whichever envelope the base has chosen.
EnvelopeTimeSlConfig::EnvelopeTimeSlConfig(VelkoraSynthData& synth_data, int filter, Parameter ENVData::*member)
    : EnvelopeSlConfig(synth_data, filter)
    , time(&(envelope.*member))
{
}

// Asks is_off() first, as get_unit_text() does, so that "OFF" never appears with "ms" behind it.
// Classes that don't override is_off() always show a number: an attack of 0 reads as 1 ms, the
// floor of the scale.
juce::String EnvelopeTimeSlConfig::get_value_text() const
{
    return is_off() ? juce::String("OFF") : config_texts::exp_time_text(time->get_value());
}

juce::String EnvelopeTimeSlConfig::get_unit_text() const
{
    return is_off() ? juce::String() : juce::String("ms");
}

// Exact inverse of the scale used for the text, apart from rounding and times under 1 ms, which
// all give 0.
float EnvelopeTimeSlConfig::value_from_text(float milliseconds) const
{
    return config_texts::exp_time_value(milliseconds);
}

FAttackSlConfig::FAttackSlConfig(VelkoraSynthData& synth_data, int filter)
    : EnvelopeTimeSlConfig(synth_data, filter, &ENVData::attack)
{
}

// Names AMP explicitly because the EnvelopeTimeSlConfig constructor has no default filter.
FAttackSlConfig::FAttackSlConfig(VelkoraSynthData& synth_data)
    : EnvelopeTimeSlConfig(synth_data, AMP, &ENVData::attack)
{
}

juce::String FAttackSlConfig::get_front_tooltip() const
{
    return "Define the " + envelope_word()
           + " envelope attack time in ms. It is the time the envelope takes to rise "
             "to its peak.";
}

FDecaySlConfig::FDecaySlConfig(VelkoraSynthData& synth_data, int filter)
    : EnvelopeTimeSlConfig(synth_data, filter, &ENVData::decay)
{
}

FDecaySlConfig::FDecaySlConfig(VelkoraSynthData& synth_data)
    : EnvelopeTimeSlConfig(synth_data, AMP, &ENVData::decay)
{
}

// Only exactly 0 counts as off; the smallest value above it already shows a time. Since
// exp_time_value() gives 0 for 1 ms or less, typing 1 means OFF for the decay.
bool FDecaySlConfig::is_off() const
{
    return time->get_value() == 0.0f;
}

juce::String FDecaySlConfig::get_front_tooltip() const
{
    return "Define the " + envelope_word()
           + " envelope decay time in ms. OFF: the attack rises straight to the "
             "sustain level.";
}

FSustainSlConfig::FSustainSlConfig(VelkoraSynthData& synth_data, int filter)
    : EnvelopeSlConfig(synth_data, filter)
    , level(&envelope.sustain)
{
}

FSustainSlConfig::FSustainSlConfig(VelkoraSynthData& synth_data)
    : EnvelopeSlConfig(synth_data)
    , level(&envelope.sustain)
{
}

juce::String FSustainSlConfig::get_value_text() const
{
    return config_texts::percent(level->get_value());
}

// Undoes the factor of 100 in the displayed text: typing 50 gives 0.5. The result is not limited
// here, so 150 gives 1.5.
float FSustainSlConfig::value_from_text(float percent) const
{
    return percent / PERCENT;
}

juce::String FSustainSlConfig::get_front_tooltip() const
{
    return "Define the " + envelope_word() + " envelope sustain level. The envelope stays there after the decay.";
}

// The sustain time is stored in the envelope's retrigger parameter; the level is a separate
// parameter with its own configuration, FSustainSlConfig.
FSustainTimeSlConfig::FSustainTimeSlConfig(VelkoraSynthData& synth_data, int filter)
    : EnvelopeTimeSlConfig(synth_data, filter, &ENVData::retrigger)
{
}

FSustainTimeSlConfig::FSustainTimeSlConfig(VelkoraSynthData& synth_data)
    : EnvelopeTimeSlConfig(synth_data, AMP, &ENVData::retrigger)
{
}

// Off sits at the top of the range here, not at 0 as for the decay. A value of 0 is therefore a
// real sustain time of 1 ms.
bool FSustainTimeSlConfig::is_off() const
{
    return time->get_value() >= SUSTAIN_HOLD;
}

juce::String FSustainTimeSlConfig::get_front_tooltip() const
{
    return "Define the " + envelope_word()
           + " envelope sustain time in ms. After it the attack starts again; "
             "OFF holds the sustain until the key is released.";
}

FReleaseSlConfig::FReleaseSlConfig(VelkoraSynthData& synth_data, int filter)
    : EnvelopeTimeSlConfig(synth_data, filter, &ENVData::release)
{
}

FReleaseSlConfig::FReleaseSlConfig(VelkoraSynthData& synth_data)
    : EnvelopeTimeSlConfig(synth_data, AMP, &ENVData::release)
{
}

juce::String FReleaseSlConfig::get_front_tooltip() const
{
    return "Define the " + envelope_word()
           + " envelope release time in ms. It is the time the envelope takes to "
             "fall to 0 after the key is released.";
}

FShapeSlConfig::FShapeSlConfig(VelkoraSynthData& synth_data, int filter)
    : EnvelopeSlConfig(synth_data, filter)
    , slope(&envelope.shape)
    , velosivity(&envelope.velosivity)
{
}

// Relies on the default filter of EnvelopeSlConfig, which is AMP.
FShapeSlConfig::FShapeSlConfig(VelkoraSynthData& synth_data)
    : EnvelopeSlConfig(synth_data)
    , slope(&envelope.shape)
    , velosivity(&envelope.velosivity)
{
}

// Both envelopes offer the velocity parameter on the back, but only the amp envelope shows it as a
// full second parameter. The filter envelopes draw it in the modulation colour.
int FShapeSlConfig::get_back_slider_kind() const
{
    return is_amp() ? config_texts::BACK_KIND_SECOND_PARAMETER : config_texts::BACK_KIND_MODULATION_COLOURED;
}

// Both dials are scaled by 100, so the unit is what tells them apart: "%" for the velocity
// sensitivity and a slope sign for the curve. A slope of 0.5 is shown as 50 beside that sign.
juce::String FShapeSlConfig::get_value_text() const
{
    return is_back_shown() ? config_texts::percent(velosivity->get_value()) : config_texts::percent(slope->get_value());
}

juce::String FShapeSlConfig::get_unit_text() const
{
    // The backslash is escaped, so the text is two characters long, a slash and a backslash.
    return is_back_shown() ? "%" : "/\\";
}

juce::String FShapeSlConfig::get_front_tooltip() const
{
    return "Define the " + envelope_word()
           + " envelope slope. Left gives soft S-shaped segments, right segments "
             "that stay low and rise steeply at their end.";
}

juce::String FShapeSlConfig::get_bottom_button_tooltip() const
{
    return "Switch between 'SLOPE' (front) and 'VELOCITY SENSITIVITY' (back) dial.";
}

// The wording depends on the envelope because, as the second text says, the sensitivity takes
// effect for the amp envelope only.
juce::String FShapeSlConfig::get_back_tooltip() const
{
    if (is_amp())
        return "Define the velocity sensitivity: at 0 % the level follows the key velocity, at 100 % every note plays "
               "at full level.";
    return "Define the velocity sensitivity of this envelope; only the amp envelope applies it.";
}
}  // namespace velkora
