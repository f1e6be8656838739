/*
 * Declares one config for each kind of dial in the arpeggiator section, all answering the
 * questions of ModulationSliderConfigBase. A config names a front parameter and, where it has one,
 * a back parameter with its kind, and may add a top button with its own parameter and text. All of
 * them choose DISPLAY_TEXT and write the value themselves, because the shown texts are notes,
 * tempos or fractions rather than the raw parameter. They keep only pointers or references into
 * the synth data, which therefore has to outlive them.
 */
#pragma once

#include "ModulationSliderConfigBase.h"

namespace velkora
{
// A forward declaration is enough, as only references to the class appear here; the .cpp includes
// the full type.
class VelkoraSynthData;

// The internal tempo in front, the grid's fine shift behind; the top button
// follows the host's tempo instead.
class BPMSlConfig : public ModulationSliderConfigBase
{
public:
    explicit BPMSlConfig(VelkoraSynthData& synth_data);

    int get_colour_theme() const override { return SectionThemes::SECTION_ARPEGGIATOR; }
    Parameter* get_front_parameter() const override { return speed; }
    // The back side takes two answers that belong together: this kind, which announces a second
    // parameter, and get_back_parameter, which names it.
    int get_back_slider_kind() const override;
    Parameter* get_back_parameter() const override { return fine_offset; }
    int get_top_button_mode() const override { return TOP_BUTTON_OPTIONS; }
    // The button works directly on sync, the same parameter that get_front_name reads to decide
    // whether the name is shown.
    Parameter* get_top_button_parameter() const override { return sync; }
    juce::String get_top_button_text() const override { return "SYNC"; }
    // Empty while the host's tempo rules.
    juce::String get_front_name() const override;
    juce::String get_back_name() const override { return "OFFSET"; }
    // The front name changes with sync, so it cannot be read once and kept.
    bool is_name_dynamic() const override { return true; }
    // Goes with get_value_text, which provides the shown text for both sides of the dial.
    int get_value_display_mode() const override { return DISPLAY_TEXT; }
    juce::String get_value_text() const override;
    juce::String get_front_tooltip() const override;
    juce::String get_top_button_tooltip() const override;
    juce::String get_bottom_button_tooltip() const override;
    juce::String get_back_tooltip() const override;

private:
    // Borrowed from the synth data, as are the parameter pointers of the other configs; nothing
    // here deletes them.
    Parameter* speed;
    Parameter* fine_offset;
    Parameter* sync;
};

// The grid speed as multiplier or divisor of the tempo.
class SpeedMultiSlConfig : public ModulationSliderConfigBase
{
public:
    explicit SpeedMultiSlConfig(VelkoraSynthData& synth_data);

    int get_colour_theme() const override { return SectionThemes::SECTION_ARPEGGIATOR; }
    Parameter* get_front_parameter() const override { return speed_multi; }
    juce::String get_front_name() const override;
    // The name is the multiplier itself, such as "x4" or "/3", so it changes as the dial turns.
    bool is_name_dynamic() const override { return true; }
    int get_value_display_mode() const override { return DISPLAY_TEXT; }
    // The tempo the grid runs at.
    juce::String get_value_text() const override;
    juce::String get_unit_text() const override { return "BPM"; }
    juce::String get_front_tooltip() const override;

private:
    // Kept whole, unlike in the other configs, because get_value_text needs the current tempo and
    // not just a parameter of its own.
    VelkoraSynthData& synth_data;
    Parameter* speed_multi;
};

// The played octave in front, the program's root note behind.
class OctaveOffsetSlConfig : public ModulationSliderConfigBase
{
public:
    explicit OctaveOffsetSlConfig(VelkoraSynthData& synth_data);

    int get_colour_theme() const override { return SectionThemes::SECTION_ARPEGGIATOR; }
    Parameter* get_front_parameter() const override { return octave_offset; }
    int get_back_slider_kind() const override;
    // This parameter and the octave offset are also read by ArpStepSlConfig, so turning either
    // side of this dial renames the notes on the step dials.
    Parameter* get_back_parameter() const override { return note_offset; }
    juce::String get_front_name() const override { return "OCT"; }
    juce::String get_back_name() const override { return "P-NOTE"; }
    int get_value_display_mode() const override { return DISPLAY_TEXT; }
    juce::String get_value_text() const override;
    juce::String get_front_tooltip() const override;
    juce::String get_bottom_button_tooltip() const override;
    juce::String get_back_tooltip() const override;

private:
    Parameter* octave_offset;
    Parameter* note_offset;
};

// Shuffle in front, step rotation behind. The top button steps through
// off, arpeggiator and sequencer; its option popup forces it on or off.
class ShuffleConfig : public ModulationSliderConfigBase
{
public:
    explicit ShuffleConfig(VelkoraSynthData& synth_data);

    int get_colour_theme() const override { return SectionThemes::SECTION_ARPEGGIATOR; }
    // The two options are parameters of their own, apart from the program's switch:
    // on_top_button_action neither reads nor changes them.
    Parameter* get_option_a_parameter() const override { return on_always; }
    Parameter* get_option_b_parameter() const override { return off_always; }
    juce::String get_option_a_text() const override { return "FORCED ON"; }
    juce::String get_option_b_text() const override { return "FORCED OFF"; }
    juce::String get_option_a_tooltip() const override;
    juce::String get_option_b_tooltip() const override;
    Parameter* get_front_parameter() const override { return shuffle; }
    int get_back_slider_kind() const override;
    Parameter* get_back_parameter() const override { return step_offset; }
    int get_top_button_mode() const override { return TOP_BUTTON_OPTIONS; }
    // Only the on/off half of the button's state. Whether it runs as arpeggiator or sequencer is
    // in is_seq, which get_top_button_text shows.
    Parameter* get_top_button_parameter() const override { return is_on; }
    juce::String get_top_button_text() const override;
    // Must stay true for the three-way switch: toggling the single parameter above could never
    // reach the sequencer state.
    bool has_top_button_action() const override { return true; }
    // Off → arpeggiator → sequencer → off.
    void on_top_button_action() override;
    juce::String get_front_name() const override { return "SHUFL"; }
    juce::String get_back_name() const override { return "OFFSET"; }
    int get_value_display_mode() const override { return DISPLAY_TEXT; }
    juce::String get_value_text() const override;
    // Depends on the value as well as on the side shown, since "OFF" must not be followed by "th".
    juce::String get_unit_text() const override;
    juce::String get_front_tooltip() const override;
    juce::String get_top_button_tooltip() const override;
    juce::String get_bottom_button_tooltip() const override;
    juce::String get_back_tooltip() const override;

private:
    Parameter* shuffle;
    Parameter* step_offset;
    // This and is_seq form one state and are written together in on_top_button_action. is_seq can
    // stay set while is_on is off, so test is_on first.
    Parameter* is_on;
    Parameter* is_seq;
    Parameter* on_always;
    Parameter* off_always;
};

// Note glide in front, the velocity glide behind; the top button ties the
// arpeggiator's steps.
class GlideConfig : public ModulationSliderConfigBase
{
public:
    explicit GlideConfig(VelkoraSynthData& synth_data);

    int get_colour_theme() const override { return SectionThemes::SECTION_ARPEGGIATOR; }
    Parameter* get_front_parameter() const override { return glide; }
    int get_back_slider_kind() const override;
    Parameter* get_back_parameter() const override { return velocity_glide; }
    int get_top_button_mode() const override { return TOP_BUTTON_OPTIONS; }
    // The button switches connect itself and needs no action of its own, unlike the one in
    // ShuffleConfig.
    Parameter* get_top_button_parameter() const override { return connect; }
    juce::String get_top_button_text() const override { return "LEGAT"; }
    juce::String get_front_name() const override { return "NOTE"; }
    juce::String get_back_name() const override { return "VELO"; }
    int get_value_display_mode() const override { return DISPLAY_TEXT; }
    juce::String get_value_text() const override;
    // One unit serves both sides: get_value_text scales the note glide to milliseconds and shows
    // the velocity glide as it is.
    juce::String get_unit_text() const override { return "ms"; }
    juce::String get_front_tooltip() const override;
    juce::String get_top_button_tooltip() const override;
    juce::String get_bottom_button_tooltip() const override;
    juce::String get_back_tooltip() const override;

private:
    Parameter* glide;
    Parameter* velocity_glide;
    Parameter* connect;
};

// One step's transpose in front, its velocity behind.
class ArpStepSlConfig : public ModulationSliderConfigBase
{
public:
    // The step counts from 0 and picks this dial's entry in the tune and velocity arrays; each
    // step needs a config of its own.
    ArpStepSlConfig(VelkoraSynthData& synth_data, int step);

    int get_colour_theme() const override { return SectionThemes::SECTION_ARPEGGIATOR; }
    Parameter* get_front_parameter() const override { return tune; }
    int get_back_slider_kind() const override;
    Parameter* get_back_parameter() const override { return velocity; }
    // The step's number, counted from 1: step 0 is captioned "1".
    juce::String get_front_name() const override { return caption; }
    juce::String get_back_name() const override { return "VELO"; }
    int get_value_display_mode() const override { return DISPLAY_TEXT; }
    // The note the step plays on the program's root note.
    juce::String get_value_text() const override;
    // A percent sign for the velocity on the back and nothing on the front, where the text is a
    // note name.
    juce::String get_unit_text() const override;
    juce::String get_front_tooltip() const override;
    juce::String get_bottom_button_tooltip() const override;
    juce::String get_back_tooltip() const override;

private:
    // Built once in the constructor, since a config never changes its step; the name therefore
    // needs no dynamic flag.
    const juce::String caption;
    Parameter* tune;
    Parameter* velocity;
    // Read only to name the note on the front side. This and note_offset are shared by all steps,
    // while tune and velocity belong to this one.
    Parameter* octave_offset;
    Parameter* note_offset;
};
}  // namespace velkora
