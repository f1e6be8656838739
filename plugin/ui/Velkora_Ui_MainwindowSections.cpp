// The main window's sections: which controls and buttons each holds and where.
#include "Velkora_Ui_Mainwindow.h"

#include "MainWindowLayout.h"
#include "Velkora_Ui_Refresher.h"

#include "configs/ArpeggiatorConfigs.h"
#include "configs/EffectConfigs.h"
#include "configs/EnvelopeConfigs.h"
#include "configs/FilterConfigs.h"
#include "configs/MorphConfigs.h"
#include "configs/OscillatorConfigs.h"
#include "data/VelkoraSynthData.h"

#include <array>

namespace velkora
{
namespace
{
using Theme = SectionThemes::Section;

juce::Rectangle<int> control_at(int x, int y)
{
    return {x, y, layout::CONTROL_WIDTH, layout::CONTROL_HEIGHT};
}

// The top of a filter row's section, and of the controls in it.
int row_top(int row)
{
    // Filter f and oscillator i use the same row numbers, so equal indices line up across the
    // sections: row 0 starts at FILTER_ROW_TOP and each further row lies FILTER_ROW_STEP lower.
    return layout::FILTER_ROW_TOP + row * layout::FILTER_ROW_STEP;
}

int control_top(int row)
{
    return row_top(row) + layout::CONTROL_TOP;
}

// Finds a section by its exact caption, so a caption changed in the layout table has to be changed
// in the calls here as well. An unknown caption stops a debug build at the assertion; a release
// build goes on with the first section, and the controls land there. The result refers into the
// table itself, which is why callers can keep a reference to its bounds.
const layout::Section& section_named(const char* caption)
{
    for (const layout::Section& section : layout::SECTIONS)
        if (juce::String(section.caption) == caption)
            return section;
    jassertfalse;
    return layout::SECTIONS.front();
}

// Column x of control k in a section, controls step apart from a small inset.
int column(const char* section, int k, int step = layout::CONTROL_STEP)
{
    // Control 0 sits 5 units right of the section's edge. With a step of 70, control 2 starts at
    // the edge + 5 + 140 = 145 units in. Nothing checks k against the section's width, so a k too
    // large runs past its right edge.
    constexpr int inset = 5;
    return section_named(section).bounds.x + inset + k * step;
}

// Indexed by the filter type number that is also stored with the button in type_buttons, so the
// order here and in FILTER_TYPE_NAMES must follow that numbering. A missing entry would leave a
// null caption, while a surplus one doesn't compile.
constexpr std::array<const char*, Velkora_Ui_Mainwindow::FILTER_TYPE_COUNT> FILTER_TYPE_CAPTIONS{"LP", "HP", "BP",
                                                                                                 "PASS"};
constexpr std::array<const char*, Velkora_Ui_Mainwindow::FILTER_TYPE_COUNT> FILTER_TYPE_NAMES{"LOW PASS", "HIGH PASS",
                                                                                              "BAND PASS", "PASS"};
// One caption for each band, in the order of the band index that EQSlConfig and get_band_env
// receive.
constexpr std::array<const char*, EQData::BAND_COUNT> EQ_BAND_CAPTIONS{"<82Hz",  "165Hz",  "330Hz",  "660Hz",
                                                                       "1.3kHz", "2.6kHz", ">2.6kHz"};
// Indexed by the morph group, in step with the MorphSLConfig, the MFO and the entry of
// morph_switch_state built for the same m.
constexpr std::array<const char*, MORPH_GROUP_COUNT> MORPH_SIDE_CAPTIONS{"OSC-T", "FLT-T", "FX-T", "ARP-T"};
constexpr const char* MORPH_SIDE_TOOLTIP = "Toggles between the button states of the left and right morph side.";
constexpr const char* STEP_TOOLTIP =
    "Turns this step on or off.\n(Has no effect if the arpeggiator (ARP) is turned off)";
constexpr const char* ENVELOPE_POPUP_CAPTION = "EDIT";
}  // namespace

void Velkora_Ui_Mainwindow::build_oscillator_sections()
{
    // Each oscillator fills one row with a pair of controls and a label under them. The label
    // spans both columns less 5 units, so its centred text sits under the middle of the pair.
    for (int i = 0; i < VelkoraSynthData::OSCILLATOR_COUNT; ++i)
    {
        add_dual_slider(new WAVESlConfig(synth_data, i), control_at(column("OSCs (O)", 0), control_top(i)));
        add_dual_slider(new OSCSlConfig(synth_data, i), control_at(column("OSCs (O)", 1), control_top(i)));
        // Under the pair: the section's caption takes the top of the first row.
        add_label("OSC " + juce::String(i + 1), Theme::SECTION_OSCILLATORS,
                  {column("OSCs (O)", 0), control_top(i) + layout::CONTROL_HEIGHT, layout::CONTROL_STEP * 2 - 5,
                   layout::SMALL_BUTTON_HEIGHT})
            .setJustificationType(juce::Justification::centred);
    }
    // The two FM controls belong to no single oscillator; they borrow rows 0 and 1 so that they
    // line up with the first two oscillators.
    add_dual_slider(new FMFreqSlConfig(synth_data), control_at(column("FM (F)", 0) + 2, control_top(0)));
    add_dual_slider(new FMAmountSlConfig(synth_data), control_at(column("FM (F)", 0) + 2, control_top(1)));
}

void Velkora_Ui_Mainwindow::build_filter_sections()
{
    // One pass builds a whole filter row, across the input, envelope, LFO, mod mix, type and
    // effect sections. The y comes from the row and the x from the named section, so moving a
    // section in the layout table moves its controls in each row.
    for (int f = 0; f < VelkoraSynthData::FILTER_COUNT; ++f)
    {
        FLTData& filter = synth_data.get_flt(f);
        const int top = control_top(f);
        const int below = top + layout::CONTROL_HEIGHT;
        for (int j = 0; j < FLTData::INPUT_COUNT; ++j)
        {
            const int x = column("FILTER INPUTS", j);
            Velkora_Ui_DualSlider& control = add_dual_slider(new InputSlConfig(synth_data, f, j), control_at(x, top));
            juce::TextButton& opener = add_button(ENVELOPE_POPUP_CAPTION, "Open the envelope of this input in a popup.",
                                                  Theme::SECTION_FILTERS,
                                                  {x, below, layout::CONTROL_WIDTH, layout::SMALL_BUTTON_HEIGHT});
            // The entry ties the opener to its envelope and its control by address, so the control
            // and the button must stay where they are in memory once added. The ids run on from
            // filter to filter: the first input of filter 1 gets FIRST_INPUT_POPUP + INPUT_COUNT,
            // right after the last input of filter 0.
            envelope_popup_buttons.push_back(
                {&opener, &filter.get_input_env(j), &control, FIRST_INPUT_POPUP + f * FLTData::INPUT_COUNT + j});
        }
        // k++ hands out the columns from left to right, so the order of these statements is the
        // order on screen; a control put in between shifts those after it.
        int k = 0;
        add_dual_slider(new FAttackSlConfig(synth_data, f), control_at(column("FILTER ENVELOPE", k++), top));
        add_dual_slider(new FDecaySlConfig(synth_data, f), control_at(column("FILTER ENVELOPE", k++), top));
        add_dual_slider(new FSustainSlConfig(synth_data, f), control_at(column("FILTER ENVELOPE", k++), top));
        add_dual_slider(new FSustainTimeSlConfig(synth_data, f), control_at(column("FILTER ENVELOPE", k++), top));
        add_dual_slider(new FReleaseSlConfig(synth_data, f), control_at(column("FILTER ENVELOPE", k++), top));
        add_dual_slider(new FShapeSlConfig(synth_data, f), control_at(column("FILTER ENVELOPE", k++), top));

        const int lfo_x = column("LFO (L)", 0) + 2;
        Velkora_Ui_DualSlider& lfo = add_dual_slider(new LFOSlConfig(synth_data, f), control_at(lfo_x, top));
        juce::TextButton& lfo_opener = add_button("LFO " + juce::String(f + 1), "Open this LFO in a popup.",
                                                  Theme::SECTION_FILTERS,
                                                  {lfo_x, below, layout::CONTROL_WIDTH, layout::SMALL_BUTTON_HEIGHT});
        // LFO openers go into the same list as the morph oscillators' openers from
        // build_morph_section; their ids start from a different base, FIRST_LFO_POPUP.
        mfo_popup_buttons.push_back({&lfo_opener, &synth_data.get_lfo(f), &lfo, FIRST_LFO_POPUP + f});

        add_dual_slider(new EnvLfoSlConfig(synth_data, f), control_at(column("MOD MIX (X)", 0) + 2, top));

        // The type buttons form a column in the row: type 0 starts 4 units below the controls' top
        // and each next one FILTER_TYPE_BUTTON_STEP lower.
        for (int type = 0; type < FILTER_TYPE_COUNT; ++type)
        {
            juce::TextButton& button = add_button(
                FILTER_TYPE_CAPTIONS[static_cast<std::size_t>(type)],
                juce::String("Set the filter type to ") + FILTER_TYPE_NAMES[static_cast<std::size_t>(type)] + ".",
                Theme::SECTION_FILTERS,
                {column("FILTER CONFIG", 0), top + 4 + type * layout::FILTER_TYPE_BUTTON_STEP, 70,
                 layout::FILTER_TYPE_BUTTON_HEIGHT});
            // The filter and the type are kept beside the button, because its caption alone would
            // not tell which row it belongs to.
            type_buttons.push_back({&button, f, type});
        }

        // The count starts again for a new section with its own step. The five controls begin 5,
        // 75, 145, 215 and 285 units from the section's left edge.
        k = 0;
        constexpr int fx_step = 70;
        add_dual_slider(new GForceSlConfig(synth_data, f), control_at(column("FILTER FX", k++, fx_step), top));
        add_dual_slider(new FCutoffSLConfig(synth_data, f), control_at(column("FILTER FX", k++, fx_step), top));
        add_dual_slider(new FResonanceSLConfig(synth_data, f), control_at(column("FILTER FX", k++, fx_step), top));
        add_dual_slider(new FPanSlConfig(synth_data, f), control_at(column("FILTER FX", k++, fx_step), top));
        add_dual_slider(new FVolumeSlConfig(synth_data, f), control_at(column("FILTER FX", k++, fx_step), top));
    }
}

void Velkora_Ui_Mainwindow::build_output_and_amp_sections()
{
    // The top is taken from OUTPUT but used for the amp envelope as well, so the two sections have
    // to start at the same height.
    const int top = section_named("OUTPUT").bounds.y + layout::CONTROL_TOP;
    add_dual_slider(new VolumeConfig(synth_data), control_at(column("OUTPUT", 0), top));
    int k = 0;
    const int step = layout::ROW_CONTROL_STEP;
    // These are the classes of the filter envelopes, here constructed without a filter index and
    // placed in the amp envelope's section. There are five columns instead of six, as no sustain
    // time control is added.
    add_dual_slider(new FAttackSlConfig(synth_data), control_at(column("AMP ENVELOPE", k++, step), top));
    add_dual_slider(new FDecaySlConfig(synth_data), control_at(column("AMP ENVELOPE", k++, step), top));
    add_dual_slider(new FSustainSlConfig(synth_data), control_at(column("AMP ENVELOPE", k++, step), top));
    add_dual_slider(new FReleaseSlConfig(synth_data), control_at(column("AMP ENVELOPE", k++, step), top));
    add_dual_slider(new FShapeSlConfig(synth_data), control_at(column("AMP ENVELOPE", k++, step), top));
}

// Builds two banks on top of each other: the EQ and the effects both start at column 0 of the same
// section. Each component is therefore also noted in eq_components or effect_components, so that a
// bank can be shown or hidden as a whole. A control added here without an entry in its list would
// stay on screen over the other bank.
void Velkora_Ui_Mainwindow::build_eq_and_effect_sections()
{
    const layout::Box& box = section_named("FX / EQ").bounds;
    const int top = box.y + layout::CONTROL_TOP;
    const int below = top + layout::CONTROL_HEIGHT;
    const int step = layout::ROW_CONTROL_STEP;
    for (int b = 0; b < EQData::BAND_COUNT; ++b)
    {
        const int x = column("FX / EQ", b, step);
        Velkora_Ui_DualSlider& band = add_dual_slider(new EQSlConfig(synth_data, b), control_at(x, top));
        juce::Label& caption = add_label(EQ_BAND_CAPTIONS[static_cast<std::size_t>(b)], Theme::SECTION_FX_EQ_AMP,
                                         {x, below, layout::CONTROL_WIDTH, layout::SMALL_BUTTON_HEIGHT});
        caption.setJustificationType(juce::Justification::centred);
        juce::TextButton& opener = add_button(
            ENVELOPE_POPUP_CAPTION, "Open the envelope of this band in a popup.", Theme::SECTION_FX_EQ_AMP,
            {x, below + layout::SMALL_BUTTON_HEIGHT + 2, layout::CONTROL_WIDTH, layout::BUTTON_HEIGHT});
        // The id follows the band index, so band 3 has FIRST_BAND_POPUP + 3.
        envelope_popup_buttons.push_back({&opener, &synth_data.get_eq().get_band_env(b), &band, FIRST_BAND_POPUP + b});
        eq_components.insert(eq_components.end(), {&band, &caption, &opener});
    }
    // Takes the column right after the last band and joins the EQ list, but has neither a caption
    // nor an envelope opener.
    eq_components.push_back(&add_dual_slider(new FColourSlConfig(synth_data),
                                             control_at(column("FX / EQ", EQData::BAND_COUNT, step), top)));

    int k = 0;
    // Places an effect control in the next free column and records it in the effect bank. k is
    // captured by reference, so the order of the calls below decides the columns.
    const auto effect = [&](ModulationSliderConfigBase* configuration) -> Velkora_Ui_DualSlider&
    {
        Velkora_Ui_DualSlider& control = add_dual_slider(configuration, control_at(column("FX / EQ", k++, step), top));
        effect_components.push_back(&control);
        return control;
    };
    effect(new RRoomSlConfig(synth_data));
    effect(new RDrySlConfig(synth_data));
    effect(new CModSlConfig(synth_data));
    effect(new DelaySlConfig(synth_data));
    effect(new DelayReflexSlConfig(synth_data));
    // The looper's "FILL" clears the loop when held.
    fill_button = effect(new DelayRecordSlConfig(synth_data)).get_top_button();
    effect(new FXDistortionSlConfig(synth_data));
    effect(new BypassConfig(synth_data));

    struct Group
    {
        const char* caption;
        int first;
        int count;
    };
    // first and count refer to the columns given out by the effect() calls above, so both must
    // change together. DELAY, for instance, starts at column 3 and spans 3 columns, which holds
    // the delay, reflex and record controls; its caption is 3 * step - 6 wide. The counts add up
    // to the 8 calls.
    for (const Group& group : {Group{"REVERB", 0, 2}, Group{"CHORUS", 2, 1}, Group{"DELAY", 3, 3}, Group{"FX", 6, 2}})
    {
        const int x = column("FX / EQ", group.first, step);
        juce::Label& caption = add_label(group.caption, Theme::SECTION_FX_EQ_AMP,
                                         {x, below + 4, group.count * step - 6, layout::BUTTON_HEIGHT});
        caption.setJustificationType(juce::Justification::centred);
        effect_components.push_back(&caption);
    }

    // Both switches are measured from the section's right edge: EQ covers 88 to 48 units left of
    // it and FX 44 to 4, which leaves a gap of 4. They are put in neither bank's list, since they
    // have to stay reachable whichever bank is showing.
    const int switch_y = box.y + 2;
    const int switch_width = 40;
    eq_button = &add_button("EQ", "Switch to the EQ bank.", Theme::SECTION_FX_EQ_AMP,
                            {box.x + box.width - 2 * switch_width - 8, switch_y, switch_width, layout::BUTTON_HEIGHT});
    fx_button = &add_button("FX", "Switch to the FX section.", Theme::SECTION_FX_EQ_AMP,
                            {box.x + box.width - switch_width - 4, switch_y, switch_width, layout::BUTTON_HEIGHT});
}

void Velkora_Ui_Mainwindow::build_morph_section()
{
    const layout::Box& box = section_named("MORPH (MO) MIXER").bounds;
    const int top = box.y + layout::CONTROL_TOP;
    const int below = top + layout::CONTROL_HEIGHT;
    // The wider step leaves room between the groups, each of which is a column of control, MFO
    // opener and side button.
    const int step = layout::ROW_CONTROL_STEP + 24;
    for (int m = 0; m < MORPH_GROUP_COUNT; ++m)
    {
        const int x = column("MORPH (MO) MIXER", m, step) + 4;
        Velkora_Ui_DualSlider& control = add_dual_slider(new MorphSLConfig(synth_data, m), control_at(x, top));
        juce::TextButton& opener = add_button(
            "MFO " + juce::String(m + 1), "Open the morph oscillator of this group in a popup.", Theme::SECTION_MORPH,
            {x, below + 2, layout::CONTROL_WIDTH, layout::SMALL_BUTTON_HEIGHT + 2});
        // The MFO of group m is paired with the slider of the same group, under the id
        // FIRST_MFO_POPUP + m.
        mfo_popup_buttons.push_back({&opener, &synth_data.get_mfo(m), &control, FIRST_MFO_POPUP + m});
        juce::TextButton& side = add_button(MORPH_SIDE_CAPTIONS[static_cast<std::size_t>(m)], MORPH_SIDE_TOOLTIP,
                                            Theme::SECTION_MORPH,
                                            {x, below + 24, layout::CONTROL_WIDTH, layout::BUTTON_HEIGHT});
        // The button is tied to the address of the synthesiser's own switch state rather than a
        // copy, so synth_data has to outlive this entry.
        switch_buttons.push_back({&side, &synth_data.morph_switch_state[m]});
    }
}

void Velkora_Ui_Mainwindow::build_arpeggiator_section()
{
    const layout::Box& box = section_named("ARPEGGIATOR").bounds;
    const int top = box.y + layout::CONTROL_TOP;
    const int below = top + layout::CONTROL_HEIGHT + 4;
    ARPData& arp = synth_data.get_arp();
    // Each step is a level control with an unlabelled on/off button below it. The button is inset
    // by 5 units on both sides, hence x + 5 and a width less 10.
    for (int s = 0; s < ARPData::STEP_COUNT; ++s)
    {
        const int x = column("ARPEGGIATOR", s, layout::ARP_STEP_SPACING);
        add_dual_slider(new ArpStepSlConfig(synth_data, s), control_at(x, top));
        juce::TextButton& step = add_button({}, STEP_TOOLTIP, Theme::SECTION_ARPEGGIATOR,
                                            {x + 5, below, layout::CONTROL_WIDTH - 10, layout::BUTTON_HEIGHT + 4});
        // As with the morph sides, the entry points at the step's state inside the arpeggiator
        // data.
        switch_buttons.push_back({&step, &arp.step[s]});
    }
    // The controls after the steps begin where one more step would have been, plus a gap of 10; a
    // larger STEP_COUNT pushes them all to the right.
    const int first = column("ARPEGGIATOR", ARPData::STEP_COUNT, layout::ARP_STEP_SPACING) + 10;
    const int step = layout::ROW_CONTROL_STEP;
    // Puts a centred caption under control k of this group, with k counted from first. Control 1
    // gets none, because the "x1" button takes that place.
    const auto below_label = [&](int k, const char* caption)
    {
        add_label(caption, Theme::SECTION_ARPEGGIATOR,
                  {first + k * step, below, layout::CONTROL_WIDTH, layout::BUTTON_HEIGHT + 4})
            .setJustificationType(juce::Justification::centred);
    };
    add_dual_slider(new ShuffleConfig(synth_data), control_at(first, top));
    add_dual_slider(new SpeedMultiSlConfig(synth_data), control_at(first + step, top));
    speed_multi_reset_button = &add_button(
        "x1", "Shortcut to set the speed multiplier back to 1x (in sync).", Theme::SECTION_ARPEGGIATOR,
        {first + step + 5, below, layout::CONTROL_WIDTH - 10, layout::BUTTON_HEIGHT + 4});
    add_dual_slider(new BPMSlConfig(synth_data), control_at(first + 2 * step, top));
    below_label(2, "SPEED");
    add_dual_slider(new OctaveOffsetSlConfig(synth_data), control_at(first + 3 * step, top));
    below_label(3, "TUNE");
    add_dual_slider(new GlideConfig(synth_data), control_at(first + 4 * step, top));
    below_label(4, "GLIDE");
    // RESET fills what is left of the section, up to 8 units before its right edge. Its width is a
    // remainder, so a further control or a larger step shrinks it and could turn it negative.
    const int reset_x = first + 5 * step;
    reset_button = &add_button("RESET", "Start the arpeggiator's pattern over and play its program note.",
                               Theme::SECTION_ARPEGGIATOR,
                               {reset_x, top + 4, box.x + box.width - reset_x - 8, layout::BUTTON_HEIGHT + 10});
}

void Velkora_Ui_Mainwindow::build_mode_buttons()
{
    // slot is the address of the member that is to hold the button, which lets one loop create the
    // buttons and store them in different members.
    struct Mode
    {
        const char* caption;
        const char* tooltip;
        juce::TextButton** slot;
    };
    // The position in this table sets the place on screen, while the slot sets where the pointer
    // is kept, so entries can be reordered freely. The size is written out: with fewer than 8
    // entries the rest would have a null slot, which the loop below writes through.
    const std::array<Mode, 8> modes{{
        {"MIDI", "Learn a MIDI controller: click a control, then move the controller.", &midi_button},
        {"INFO", "Show the build information.", &editor_buttons[EDITOR_INFO]},
        {"OSCI", "Open the oscilloscope.", &editor_buttons[EDITOR_OSCILLOSCOPE]},
        {"SETUP", "Open the global settings and the colour themes.", &editor_buttons[EDITOR_SETUP]},
        {"EDIT", "Open the morph editor.", &editor_buttons[EDITOR_MORPH]},
        {"CTRL", "Show the values of all controls (or hold CTRL).", &ctrl_button},
        {"SHIFT", "Show the back knobs of all controls (or hold SHIFT).", &shift_button},
        {"POLY >", "Show the key tracking, sub polyphony and play order settings.", &poly_button},
    }};
    // Button k starts 5 + k * MODE_BUTTON_STEP units into the bar. Starting 7 units down with a
    // height less 14 centres it vertically.
    for (std::size_t k = 0; k < modes.size(); ++k)
        *modes[k].slot = &add_button(modes[k].caption, modes[k].tooltip, Theme::SECTION_BACKGROUND,
                                     {layout::MODE_BUTTONS.x + 5 + static_cast<int>(k) * layout::MODE_BUTTON_STEP,
                                      layout::MODE_BUTTONS.y + 7, layout::MODE_BUTTON_WIDTH,
                                      layout::MODE_BUTTONS.height - 14});
}
}  // namespace velkora
