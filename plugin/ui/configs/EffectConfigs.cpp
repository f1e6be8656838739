/*
 * Describes the sliders of the effects and output section: which parameters a slider edits, and
 * its names, tooltips, units and value texts. Most of the classes only hand one or two sides to
 * the EffectSlConfig constructor, and a pan on the back gets its text from PanBackSlConfig. The
 * configurations keep pointers or references into the synth data instead of copies of its values,
 * so that data must outlive them. Where both dials share one text, is_back_shown() decides which
 * parameter is read, and the value text and the unit must make the same choice to fit together.
 */
#include "configs/EffectConfigs.h"

#include "configs/ConfigTexts.h"

#include "data/VelkoraSynthData.h"
#include "effects/EchoLooper.h"

#include <algorithm>

namespace velkora
{
namespace
{
constexpr double MILLISECONDS_PER_MINUTE = 60000.0;
constexpr double BEATS_PER_BAR = 4.0;

// Turns a stored note length index into bars. The clamp keeps the lookup inside the table, so an
// index beyond either end gives the first or last length. The delay reflexion time and the loop
// size both go through here.
double note_length_bars(int index)
{
    const int last = EchoLooper::NOTE_LENGTH_COUNT - 1;
    return EchoLooper::NOTE_LENGTH_BARS[static_cast<std::size_t>(std::clamp(index, 0, last))];
}
}  // namespace

// The band's gain is kept in the EQ data's velocity array. The same band index picks the gain, the
// envelope switch and the envelope, and it is not checked here, so callers must pass an existing
// band. The envelope is kept by address because uses_envelope_data() compares identity, not
// contents.
EQSlConfig::EQSlConfig(VelkoraSynthData& synth_data, int band)
    : level(&synth_data.get_eq().velocity[band])
    , hold(&synth_data.get_eq().hold[band])
    , envelope(&synth_data.get_eq().get_band_env(band))
{
}

// Reads the last modulation output from the runtime info of the gain parameter, not the gain the
// user has set.
float EQSlConfig::get_top_button_amount() const
{
    return level->get_runtime_info().last_modulation_output;
}

juce::String EQSlConfig::get_value_text() const
{
    return config_texts::percent(level->get_value());
}

juce::String EQSlConfig::get_front_tooltip() const
{
    return "Define the band gain for this frequency (top caption). 0 % silences the band.";
}

juce::String EQSlConfig::get_top_button_tooltip() const
{
    return "Turns modulation by an envelope for this band gain on or off. Click the popup button to edit the "
           "envelope.";
}

// Copies the pointers and strings out of both sides, which are usually temporaries of the calling
// constructor. An omitted back side arrives as an empty Side, so its parameter is null and its
// texts are empty.
EffectSlConfig::EffectSlConfig(const Side& front_side, const Side& back_side, int colour_theme)
    : front(front_side.parameter)
    , back(back_side.parameter)
    , front_name(front_side.name)
    , back_name(back_side.name)
    , front_tooltip(front_side.tooltip)
    , back_tooltip(back_side.tooltip)
    , theme(colour_theme)
{
}

// The kind is the same for configurations without a back side; for those get_back_parameter()
// returns null.
int EffectSlConfig::get_back_slider_kind() const
{
    return config_texts::BACK_KIND_SECOND_PARAMETER;
}

juce::String EffectSlConfig::get_bottom_button_tooltip() const
{
    // With a single dial there is nothing to switch to, so the tooltip stays empty.
    if (back == nullptr)
        return {};
    return "Switch between '" + front_name + "' (front) and '" + back_name + "' (back) dial.";
}

// Reads back without a null check once the back dial is shown, so a derived class must always
// supply a back side. A pan of -0.3 shows "30" here and "L" from get_unit_text().
juce::String PanBackSlConfig::get_value_text() const
{
    return is_back_shown() ? config_texts::pan_amount(back->get_value()) : config_texts::percent(front->get_value());
}

juce::String PanBackSlConfig::get_unit_text() const
{
    return is_back_shown() ? config_texts::pan_side(back->get_value()) : juce::String("%");
}

// The two sides come from different places: the mix belongs to the EQ data, the resonance is the
// synth's own shape parameter.
FColourSlConfig::FColourSlConfig(VelkoraSynthData& synth_data)
    : EffectSlConfig({&synth_data.get_eq().mix, "MIX", "Define the mix of EQ output and EQ input."},
                     {&synth_data.shape, "RESO", "Define the resonance of all EQ bands."})
{
}

FXDistortionSlConfig::FXDistortionSlConfig(VelkoraSynthData& synth_data)
    : EffectSlConfig(
        {&synth_data.distortion, "DIST", "Define the power of distortion effects before and after the EQ."})
{
}

CModSlConfig::CModSlConfig(VelkoraSynthData& synth_data)
    : PanBackSlConfig({&synth_data.get_chr().modulation, "CHORUS", "Define the chorus amount."},
                      {&synth_data.get_chr().pan, "PAN", "Define the chorus panorama (left and right)."})
{
}

DelaySlConfig::DelaySlConfig(VelkoraSynthData& synth_data)
    : PanBackSlConfig({&synth_data.delay, "F-BACK", "Define the delay feedback. 0 turns the delay off."},
                      {&synth_data.delay_pan, "PAN", "Define the delay panorama (left and right)."})
{
}

// Keeps the synth data besides the parameter, since the time shown also depends on the tempo.
DelayReflexSlConfig::DelayReflexSlConfig(VelkoraSynthData& synth)
    : EffectSlConfig({&synth.delay_reflexion, "RFLEX",
                      "Define the delay reflexion time. It is a note length of the tempo, shown in ms."})
    , synth_data(synth)
{
}

juce::String DelayReflexSlConfig::get_value_text() const
{
    // One bar in ms at the current tempo, worked out anew on each call so that the text follows
    // tempo changes. At 120 bpm a bar is 60000 * 4 / 120 = 2000 ms, so a length of 0.25 bars shows
    // as 500.
    const double bar_ms = MILLISECONDS_PER_MINUTE * BEATS_PER_BAR / config_texts::current_tempo(synth_data);
    return display_rounded(static_cast<float>(bar_ms * note_length_bars(front->get_value_as_int())));
}

DelayRecordSlConfig::DelayRecordSlConfig(VelkoraSynthData& synth_data)
    : EffectSlConfig({&synth_data.record_release, "REL",
                      "Define the record volume of the looper effect. It is how much of the loop each recording "
                      "pass keeps."},
                     {&synth_data.record_size, "SIZE", "Define the length of the loop in bars."})
    , record(&synth_data.record)
{
}

// The cast drops any fraction of a bar, so the number is exact only for sizes of whole bars.
int DelayRecordSlConfig::loop_bars() const
{
    return static_cast<int>(note_length_bars(back->get_value_as_int()));
}

juce::String DelayRecordSlConfig::get_value_text() const
{
    return is_back_shown() ? juce::String(loop_bars()) : config_texts::percent(front->get_value());
}

juce::String DelayRecordSlConfig::get_unit_text() const
{
    if (!is_back_shown())
        return "%";
    // Uses the same whole number as the value text, so singular and plural always match the figure
    // shown.
    return loop_bars() == 1 ? "bar" : "bars";
}

juce::String DelayRecordSlConfig::get_top_button_tooltip() const
{
    return "Enable this button to fill the loop buffer with the signal after the delay effect. Hold it down for "
           "about 3 seconds to clear the loop.";
}

RRoomSlConfig::RRoomSlConfig(VelkoraSynthData& synth_data)
    : EffectSlConfig({&synth_data.get_verb().room, "ROOM", "Define the room of the reverb effect."},
                     {&synth_data.get_verb().width, "WIDTH", "Define the stereo width of the reverb effect."})
{
}

RDrySlConfig::RDrySlConfig(VelkoraSynthData& synth_data)
    : PanBackSlConfig({&synth_data.get_verb().dry_wet, "WET", "Define the wet/dry mix of the reverb effect."},
                      {&synth_data.get_verb().pan, "PAN", "Define the reverb panorama (left and right)."})
{
}

BypassConfig::BypassConfig(VelkoraSynthData& synth_data)
    : EffectSlConfig({&synth_data.effect_bypass, "MIX", "Define the mix of FX output and FX input."})
{
}

// The empty second side is there only to reach the theme argument; it leaves this slider without a
// back dial.
VolumeConfig::VolumeConfig(VelkoraSynthData& synth_data)
    : EffectSlConfig({&synth_data.volume, "VOL", "Define the final output volume."}, {},
                     SectionThemes::SECTION_MASTER_OUT)
{
}
}  // namespace velkora
