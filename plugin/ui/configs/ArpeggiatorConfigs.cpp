/*
 * Supplies the texts, parameters and button behaviour for the arpeggiator section's dials. Each
 * config takes pointers to the synth data's parameters when it is built and reads them afresh on
 * every call, so it holds no copy of a value that could go stale. Where a dial has a back side,
 * is_back_shown decides which of the two parameters get_value_text formats. The helpers at the top
 * hold the conversions from parameter values to tempo and grid speed. Apart from the top button of
 * ShuffleConfig, which writes the arpeggiator's switches, the code here only reads.
 */
#include "configs/ArpeggiatorConfigs.h"

#include "configs/ConfigTexts.h"

#include "data/VelkoraSynthData.h"

#include <cmath>

namespace velkora
{
namespace
{
constexpr int TEMPO_DECIMALS = 1;
constexpr double TEMPO_STEPS_PER_BPM = 10.0;

// The caption's quirk: index 12 reads "x16" though the grid runs at x13.
constexpr int MULTIPLIER_CAPTION_QUIRK_INDEX = 12;
constexpr int MULTIPLIER_CAPTION_QUIRK = 16;
// From -1 down to this index the caption is worked out as 1 - index, so -14 reads "/15"; anything
// lower reads "/16".
constexpr int LAST_NAMED_DIVISOR_INDEX = -14;
constexpr int SLOWEST_DIVISOR = 16;

// A full glide takes half a second.
constexpr float GLIDE_RANGE_MS = 500.0f;

// The note meant by a note offset of 0; the octave dial's back side and the step dials both count
// from it.
constexpr int PROGRAM_ROOT_NOTE = 60;
constexpr int NOTES_PER_OCTAVE = 12;

juce::String tempo_text(double bpm)
{
    // Rounded to tenths and printed with one decimal: 120.26 becomes 1202.6, then 1203, and shows
    // as "120.3".
    return juce::String(std::round(bpm * TEMPO_STEPS_PER_BPM) / TEMPO_STEPS_PER_BPM, TEMPO_DECIMALS);
}

// Index 0 up runs 1 to 16 times as fast, -1 down 1/2 to 1/16 as fast.
double grid_multiplier(int index)
{
    // Index 3 gives 4.0 and index -3 gives 1 / 4 = 0.25. Index 0 is the tempo itself, so the two
    // branches meet without a gap or a repeated speed.
    return index >= 0 ? index + 1.0 : 1.0 / (1.0 - index);
}

int back_kind_second_parameter()
{
    return config_texts::BACK_KIND_SECOND_PARAMETER;
}
}  // namespace

BPMSlConfig::BPMSlConfig(VelkoraSynthData& synth_data)
    : speed(&synth_data.speed)
    , fine_offset(&synth_data.get_arp().fine_offset)
    , sync(&synth_data.sync)
{
}

int BPMSlConfig::get_back_slider_kind() const
{
    return back_kind_second_parameter();
}

juce::String BPMSlConfig::get_front_name() const
{
    // With sync on the internal speed does not set the tempo, so the name is left empty. The value
    // text below does not look at sync and goes on giving the internal speed.
    if (sync->get_value_as_bool())
        return {};
    return tempo_text(speed->get_value()) + " BPM";
}

juce::String BPMSlConfig::get_value_text() const
{
    if (is_back_shown())
        return config_texts::fine_offset_text(fine_offset->get_value_as_int());
    return tempo_text(speed->get_value());
}

juce::String BPMSlConfig::get_front_tooltip() const
{
    return "Define Velkoras internal speed in BPM. It sets the tempo while SYNC is off.";
}

juce::String BPMSlConfig::get_top_button_tooltip() const
{
    return "Turns sync to the tempo of the host on or off.";
}

juce::String BPMSlConfig::get_bottom_button_tooltip() const
{
    return "Switch between 'SPEED' (front) and 'FINE OFFSET' (back) dial.";
}

juce::String BPMSlConfig::get_back_tooltip() const
{
    return "Define the fine offset of the arpeggiator grid: positive values start the steps earlier, negative "
           "values later.";
}

SpeedMultiSlConfig::SpeedMultiSlConfig(VelkoraSynthData& synth)
    : synth_data(synth)
    , speed_multi(&synth.get_arp().speed_multi)
{
}

juce::String SpeedMultiSlConfig::get_front_name() const
{
    const int index = speed_multi->get_value_as_int();
    // Tested before the general case, which would give "x13" for this index. Only the caption
    // differs: get_value_text still multiplies by 13.
    if (index == MULTIPLIER_CAPTION_QUIRK_INDEX)
        return "x" + juce::String(MULTIPLIER_CAPTION_QUIRK);
    if (index >= 0)
        return "x" + juce::String(index + 1);
    if (index >= LAST_NAMED_DIVISOR_INDEX)
        return "/" + juce::String(1 - index);
    return "/" + juce::String(SLOWEST_DIVISOR);
}

juce::String SpeedMultiSlConfig::get_value_text() const
{
    // Starts from the current tempo, not from the speed parameter. At 120 BPM index 1 shows 240
    // and index -3 shows 120 × 0.25 = 30.
    const double tempo = config_texts::current_tempo(synth_data);
    return display_rounded(static_cast<float>(tempo * grid_multiplier(speed_multi->get_value_as_int())));
}

juce::String SpeedMultiSlConfig::get_front_tooltip() const
{
    return "Define the speed multiplier/divisor. At x1 a step is a sixteenth note of the tempo.";
}

OctaveOffsetSlConfig::OctaveOffsetSlConfig(VelkoraSynthData& synth_data)
    : octave_offset(&synth_data.octave_offset)
    , note_offset(&synth_data.arp_note_offset)
{
}

int OctaveOffsetSlConfig::get_back_slider_kind() const
{
    return back_kind_second_parameter();
}

juce::String OctaveOffsetSlConfig::get_value_text() const
{
    // The back side shows a note rather than a number: an offset of 2 names note 62.
    if (is_back_shown())
        return config_texts::note_name(PROGRAM_ROOT_NOTE + note_offset->get_value_as_int());
    const int octaves = octave_offset->get_value_as_int();
    // Zero has a text of its own. Positive values get a plus sign by hand, while negative ones
    // bring their own: 2 reads "+2" and -1 reads "-1".
    if (octaves == 0)
        return "+/-";
    return octaves > 0 ? "+" + juce::String(octaves) : juce::String(octaves);
}

juce::String OctaveOffsetSlConfig::get_front_tooltip() const
{
    return "Define the octave offset related to the current root note. Every played note moves by this many octaves.";
}

juce::String OctaveOffsetSlConfig::get_bottom_button_tooltip() const
{
    return "Switch between 'OCTAVE' (front) and 'PROGRAM NOTE' (back) dial.";
}

juce::String OctaveOffsetSlConfig::get_back_tooltip() const
{
    return "Define the root note of this program: the note the RESET button plays.";
}

ShuffleConfig::ShuffleConfig(VelkoraSynthData& synth_data)
    : shuffle(&synth_data.get_arp().shuffle)
    , step_offset(&synth_data.get_arp().step_offset)
    , is_on(&synth_data.get_arp().is_on)
    , is_seq(&synth_data.get_arp().is_seq)
    , on_always(&synth_data.arp_on_always)
    , off_always(&synth_data.arp_off_always)
{
}

juce::String ShuffleConfig::get_option_a_tooltip() const
{
    return "Keeps the arpeggiator always on. The program's own switch is then overruled.";
}

juce::String ShuffleConfig::get_option_b_tooltip() const
{
    return "Keeps the arpeggiator always off. The program's own switch is then overruled.";
}

int ShuffleConfig::get_back_slider_kind() const
{
    return back_kind_second_parameter();
}

juce::String ShuffleConfig::get_top_button_text() const
{
    // Follows is_seq alone. Switching off leaves that flag set, so after a full round the button
    // still reads "SEQ" until the next press.
    return is_seq->get_value_as_bool() ? "SEQ" : "ARP";
}

void ShuffleConfig::on_top_button_action()
{
    const bool on = is_on->get_value_as_bool();
    // Two switches make three states: off, on without is_seq, and on with is_seq. The last one
    // goes to off, and is_seq keeps its value.
    if (on && is_seq->get_value_as_bool())
    {
        is_on->set_value(0.0f);
    }
    else if (!on)
    {
        // Cleared before switching on, since is_seq may still be set from the last round; the
        // other order would briefly start the sequencer instead of the arpeggiator.
        is_seq->set_value(0.0f);
        is_on->set_value(1.0f);
    }
    else
    {
        // On without is_seq is the one state left here, so the toggle always turns the sequencer
        // on.
        is_seq->toggle();
    }
}

juce::String ShuffleConfig::get_value_text() const
{
    if (!is_back_shown())
        return config_texts::shuffle_text(shuffle->get_value_as_int());
    const int offset = step_offset->get_value_as_int();
    // An offset of 3 gives "3/16", which get_unit_text completes to "3/16th"; 0 reads "OFF".
    return offset == 0 ? juce::String("OFF") : juce::String(offset) + "/16";
}

juce::String ShuffleConfig::get_unit_text() const
{
    const Parameter* shown = is_back_shown() ? step_offset : shuffle;
    // Only values above 0 get the ending, so "OFF" stands without it. The parameter is picked by
    // the same test as in get_value_text, which keeps text and unit on the same side of the dial.
    return shown->get_value_as_int() > 0 ? "th" : "";
}

juce::String ShuffleConfig::get_front_tooltip() const
{
    return "Define the shuffle of the arpeggiator steps in note durations. Every second step starts later by this "
           "length.";
}

juce::String ShuffleConfig::get_top_button_tooltip() const
{
    return "Turns the arpeggiator on or off. Click through OFF, ARP and SEQ (the step sequencer, which keeps running "
           "without a held key).";
}

juce::String ShuffleConfig::get_bottom_button_tooltip() const
{
    return "Switch between 'SHUFFLE' (front) and 'STEP OFFSET' (back) dial.";
}

juce::String ShuffleConfig::get_back_tooltip() const
{
    return "Define the step offset: the pattern is rotated by this many steps.";
}

GlideConfig::GlideConfig(VelkoraSynthData& synth_data)
    : glide(&synth_data.glide)
    , velocity_glide(&synth_data.velocity_glide_time)
    , connect(&synth_data.get_arp().connect)
{
}

int GlideConfig::get_back_slider_kind() const
{
    return back_kind_second_parameter();
}

juce::String GlideConfig::get_value_text() const
{
    // The velocity glide is shown as stored, while the note glide is a fraction of its range: 0.5
    // shows as 0.5 × 500 = 250. Both carry the unit "ms".
    if (is_back_shown())
        return display_rounded(velocity_glide->get_value());
    return display_rounded(glide->get_value() * GLIDE_RANGE_MS);
}

juce::String GlideConfig::get_front_tooltip() const
{
    return "Define the note glide time. The pitch slides from the last note to the new one in this time.";
}

juce::String GlideConfig::get_top_button_tooltip() const
{
    return "Binds the steps of the arpeggiator. Bound steps do not restart the envelopes.";
}

juce::String GlideConfig::get_bottom_button_tooltip() const
{
    return "Switch between 'NOTE GLIDE' (front) and 'VELOCITY GLIDE' (back) dial.";
}

juce::String GlideConfig::get_back_tooltip() const
{
    return "Define the velocity glide time: how long a velocity change takes to reach the sound.";
}

ArpStepSlConfig::ArpStepSlConfig(VelkoraSynthData& synth_data, int step)
    : caption(step + 1)
    , tune(&synth_data.get_arp().tune[step])
    , velocity(&synth_data.get_arp().velocity[step])
    , octave_offset(&synth_data.octave_offset)
    , note_offset(&synth_data.arp_note_offset)
{
}

int ArpStepSlConfig::get_back_slider_kind() const
{
    return back_kind_second_parameter();
}

juce::String ArpStepSlConfig::get_value_text() const
{
    if (is_back_shown())
        return config_texts::percent(velocity->get_value());
    // With a note offset of 2 and an octave offset of -1 the root is 60 + 2 - 12 = 50, and a tune
    // of 7 then names note 57. Changing either shared offset therefore changes the text of every
    // step.
    const int root = PROGRAM_ROOT_NOTE + note_offset->get_value_as_int()
                     + NOTES_PER_OCTAVE * octave_offset->get_value_as_int();
    return config_texts::note_name(root + tune->get_value_as_int());
}

juce::String ArpStepSlConfig::get_unit_text() const
{
    return is_back_shown() ? "%" : "";
}

juce::String ArpStepSlConfig::get_front_tooltip() const
{
    return "Define the note offset for this step in semitones. The text shows the note it plays on the program's "
           "root note.";
}

juce::String ArpStepSlConfig::get_bottom_button_tooltip() const
{
    return "Switch between 'TUNE' (front) and 'VELOCITY' (back) dial.";
}

juce::String ArpStepSlConfig::get_back_tooltip() const
{
    return "Define the velocity amount for this step.";
}
}  // namespace velkora
