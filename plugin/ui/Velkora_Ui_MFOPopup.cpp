/*
 * Edits the wave, speed and phase of one modulator and draws a single cycle of the result. The
 * knobs are registered with the popup frame together with their parameters, and refresh() brings
 * them and the speed text up to date. Painting renders the curve through a private copy of the
 * modulator with its own runtime and clock, so the preview leaves the edited modulator untouched.
 * Copy and paste go through the shared LFOData object.
 */
#include "Velkora_Ui_MFOPopup.h"

#include "UiLookAndFeel.h"
#include "configs/ConfigTexts.h"
#include "data/VelkoraSynthData.h"
#include "modulators/LFO.h"

#include <memory>

namespace velkora
{
namespace
{
constexpr double PREVIEW_SAMPLE_RATE = 1000.0;
constexpr double SECONDS_PER_MINUTE = 60.0;
constexpr double BEATS_PER_BAR = 4.0;
constexpr int PREVIEW_ID = LFOData::SHARED_POPUP_ID - 1;
// Both the reserved capacity and the upper limit for columns, so resizing the wave while painting
// never reallocates it.
constexpr int LARGEST_WAVE_COLUMNS = 4096;

constexpr double UNIT_INTERVAL = 0.01;
constexpr double SPEED_MAXIMUM = 16.0;
constexpr double SPEED_INTERVAL = 1.0;

struct ControlText
{
    const char* caption;
    const char* tooltip;
};
// Indexed by control number, so the rows must stay in the order of the WAVE, SPEED and PHASE
// constants.
constexpr std::array<ControlText, Velkora_Ui_MFOPopup::CONTROL_COUNT> CONTROL_TEXTS{{
    {"WAVE", "Define the wave.\n\"(Sine (LEFT), close to Square (RIGHT))\""},
    {"SPEED", "Define the oscillator speed."},
    {"PHASE", "Define the phase."},
}};

// Layout in the design space.
constexpr int CAPTION_Y = 11;
constexpr int CAPTION_HEIGHT = 18;
constexpr int KNOB_X = 12;
constexpr int KNOB_STEP = 76;
constexpr int KNOB_WIDTH = 72;
constexpr int KNOB_Y = 30;
constexpr int KNOB_HEIGHT = 78;
const juce::Rectangle<int> SLOWER_BUTTON{90, 112, 34, 22};
const juce::Rectangle<int> FASTER_BUTTON{128, 112, 34, 22};
const juce::Rectangle<int> COPY_BUTTON{12, 142, 108, 18};
const juce::Rectangle<int> PASTE_BUTTON{128, 142, 108, 18};
const juce::Rectangle<int> CLOSE_BUTTON{12, 166, 30, 18};
const juce::Rectangle<int> AUTO_SWITCH_BUTTON{46, 166, 92, 18};
const juce::Rectangle<int> AUTO_CLOSE_BUTTON{144, 166, 92, 18};
const juce::Rectangle<int> WAVE_VIEW{250, 20, 240, 159};


// Only the clipboard's owner, the message thread, reads this.
bool modulator_clipboard_filled = false;
}  // namespace

Velkora_Ui_MFOPopup::Velkora_Ui_MFOPopup(Velkora_Ui_Refresher& owner, PopupHost& popup_host, LFOData& edited,
                                         juce::Component& related, int theme)
    : Velkora_Ui_PopupFrame(owner, popup_host, related, DESIGN_WIDTH, DESIGN_HEIGHT, theme,
                            "Copy this settings to the clipboard.", "Paste settings from the clipboard.")
    , modulator(edited)
    , preview_data(LFOData::SHARED_POPUP_PREFIX, PREVIEW_ID, nullptr, &preview_runtime)
{
    preview_runtime.set_sample_rate(PREVIEW_SAMPLE_RATE);
    // No block buffers: the copy's values are read as they are.
    preview_runtime.set_block_size(0);
    wave.reserve(LARGEST_WAVE_COLUMNS);
    for (int control = 0; control < CONTROL_COUNT; ++control)
    {
        const std::size_t index = static_cast<std::size_t>(control);
        const ControlText& text = CONTROL_TEXTS[index];
        // Speed moves in whole steps from 0 to 16; the other two run from 0 to 1 in steps of 0.01.
        const bool speed = control == SPEED;
        set_up_popup_slider(sliders[index], juce::Slider::RotaryHorizontalVerticalDrag, 0.0,
                            speed ? SPEED_MAXIMUM : 1.0, speed ? SPEED_INTERVAL : UNIT_INTERVAL, text.tooltip);
        // Ties the slider to two parameters: the edited modulator's own and the matching midi_lfo
        // one of the synth data.
        add_edited_control(sliders[index], parameter_of(control), remote_of(control));
        addAndMakeVisible(sliders[index]);
        captions[index].setText(text.caption, juce::dontSendNotification);
        captions[index].setJustificationType(juce::Justification::centred);
        captions[index].setInterceptsMouseClicks(false, false);
        addAndMakeVisible(captions[index]);
    }
    sliders[SPEED].getProperties().set(UiLookAndFeel::KNOB_TEXT_MODE, UiLookAndFeel::KNOB_TEXT_INSIDE);
    slower_button.setTooltip("Decrease the speed in steps.");
    faster_button.setTooltip("Increase the speed in steps.");
    for (juce::TextButton* button : {&slower_button, &faster_button})
    {
        button->addListener(this);
        button->setWantsKeyboardFocus(false);
        addAndMakeVisible(*button);
    }
    apply_theme();
    // Comes last because it needs the controls registered and the speed knob's text mode set.
    refresh();
}

Velkora_Ui_MFOPopup::~Velkora_Ui_MFOPopup()
{
    // No timer callback may arrive once the sliders and other members are being destroyed, which
    // happens before the base class goes.
    stopTimer();
}

Parameter& Velkora_Ui_MFOPopup::parameter_of(int control) const
{
    switch (control)
    {
        case WAVE: return modulator.wave;
        case SPEED: return modulator.speed;
        default: return modulator.phase;
    }
}

Parameter& Velkora_Ui_MFOPopup::remote_of(int control) const
{
    switch (control)
    {
        case WAVE: return synth_data.midi_lfo_wave;
        case SPEED: return synth_data.midi_lfo_speed;
        default: return synth_data.midi_lfo_offset;
    }
}

// A speed with a note division is shown as that division and ignores the tempo; other speeds
// become a frequency worked out from bpm.
juce::String Velkora_Ui_MFOPopup::speed_text(int speed, double bpm)
{
    if (config_texts::has_lfo_speed_division(speed))
        return config_texts::lfo_speed_division(speed) + "@th";
    return config_texts::lfo_speed_frequency(speed, bpm) + "@Hz";
}

void Velkora_Ui_MFOPopup::refresh()
{
    refresh_options();
    // The speed text is rebuilt only when the frame reports that the edited controls need it.
    if (!refresh_edited_controls())
        return;
    sliders[SPEED].getProperties().set(
        UiLookAndFeel::KNOB_TEXT,
        speed_text(modulator.speed.get_value_as_int(), config_texts::current_tempo(synth_data)));
    // Setting a component property does not trigger a repaint, so the new text needs this call to
    // appear.
    sliders[SPEED].repaint();
}

void Velkora_Ui_MFOPopup::other_button_clicked(juce::Button& button)
{
    if (&button != &slower_button && &button != &faster_button)
        return;
    const int step = &button == &faster_button ? 1 : -1;
    // Steps from the integer value, so 5 becomes 6 or 4. The refresh afterwards updates the knob
    // and its text.
    modulator.speed.set_value(static_cast<float>(modulator.speed.get_value_as_int() + step));
    refresh();
}

void Velkora_Ui_MFOPopup::copy_to_clipboard()
{
    copy_values(modulator.get_parameters(), LFOData::get_shared().get_parameters());
    modulator_clipboard_filled = true;
}

void Velkora_Ui_MFOPopup::paste_from_clipboard()
{
    // Before the first copy the shared object holds nothing the user chose, and pasting would
    // overwrite the modulator with it.
    if (!modulator_clipboard_filled)
        return;
    copy_values(LFOData::get_shared().get_parameters(), modulator.get_parameters());
    refresh();
}

// Renders one cycle into the wave buffer, one value per column. It runs on every paint, so it
// returns early while the three values and the column count are unchanged.
void Velkora_Ui_MFOPopup::update_wave(int columns)
{
    std::array<float, CONTROL_COUNT> values{};
    for (int control = 0; control < CONTROL_COUNT; ++control)
        values[static_cast<std::size_t>(control)] = parameter_of(control).get_value();
    // The lower limit also keeps the tempo calculation below from dividing by zero when the view
    // has no width.
    columns = juce::jlimit(1, LARGEST_WAVE_COLUMNS, columns);
    if (columns == wave_columns && values == wave_values)
        return;
    wave_values = values;
    wave_columns = columns;

    preview_data.wave.set_value(values[WAVE]);
    preview_data.speed.set_value(values[SPEED]);
    preview_data.phase.set_value(values[PHASE]);
    // A tempo at which one cycle takes exactly one sample per column.
    const double bars = LFO::bars_per_cycle_of(values[SPEED]);
    preview_clock.arp_clock = 0;
    // With one bar per cycle and 240 columns this gives 60 * 1000 * 1 * 4 / 240 = 1000 bpm. A beat
    // then lasts 60 ms, or 60 samples at the preview rate, and the four beats of the bar fill
    // exactly 240 columns.
    preview_clock.bpm = SECONDS_PER_MINUTE * PREVIEW_SAMPLE_RATE * bars * BEATS_PER_BAR / static_cast<double>(columns);
    // A new generator for each rendering, so no running phase carries over from the previous
    // preview. The preview values and clock are set before it is built.
    const auto generator =
        std::make_unique<LFO>(&preview_runtime, preview_data, preview_clock, synth_data.get_sine_table().data());
    // Must precede process(), which writes through the raw pointer and cannot grow the buffer.
    wave.resize(static_cast<std::size_t>(columns));
    generator->process(wave.data(), 0, columns);
}

juce::Rectangle<int> Velkora_Ui_MFOPopup::get_wave_area() const
{
    return scaled(WAVE_VIEW);
}

void Velkora_Ui_MFOPopup::paint(juce::Graphics& g)
{
    Velkora_Ui_PopupFrame::paint(g);
    auto* look = dynamic_cast<UiLookAndFeel*>(&getLookAndFeel());
    if (look == nullptr)
        return;
    const juce::Rectangle<float> view = get_wave_area().toFloat();
    paint_preview_frame(g, view);

    // Uses the width in pixels, not design units, so resizing the popup leads to a new rendering
    // at the new resolution.
    update_wave(static_cast<int>(view.getWidth()));
    g.setColour(juce::Colour(look->theme_of(*this).colours[SectionTheme::VALUE_SLIDER_TRACK_COLOUR]));
    // Starting at the first value keeps the first column from being joined to a level that is not
    // part of the wave.
    float previous = wave.empty() ? 0.0f : wave.front();
    for (std::size_t column = 0; column < wave.size(); ++column)
    {
        // Joined to the column before, so the square's edges are drawn.
        const float high = std::max(previous, wave[column]);
        const float low = std::min(previous, wave[column]);
        previous = wave[column];
        // After a jump from 0.2 to 0.8 the bar covers that whole range; on a flat stretch low and
        // high are equal.
        paint_column_bar(g, view, static_cast<int>(column), low, high);
    }
}

void Velkora_Ui_MFOPopup::resized()
{
    for (int control = 0; control < CONTROL_COUNT; ++control)
    {
        const std::size_t index = static_cast<std::size_t>(control);
        // The columns start at 12, 88 and 164. The last knob ends at 236, level with the right
        // edge of the paste and auto-close buttons and clear of the wave view at 250.
        const int x = KNOB_X + control * KNOB_STEP;
        place(captions[index], {x, CAPTION_Y, KNOB_WIDTH, CAPTION_HEIGHT});
        place(sliders[index], {x, KNOB_Y, KNOB_WIDTH, KNOB_HEIGHT});
    }
    place(slower_button, SLOWER_BUTTON);
    place(faster_button, FASTER_BUTTON);
    place(get_copy_button(), COPY_BUTTON);
    place(get_paste_button(), PASTE_BUTTON);
    place(get_close_button(), CLOSE_BUTTON);
    place(get_auto_switch_button(), AUTO_SWITCH_BUTTON);
    place(get_auto_close_button(), AUTO_CLOSE_BUTTON);
}
}  // namespace velkora
