/*
 * Ties six controls to the parameters of one ENVData and draws the envelope they describe. A
 * control moves its parameter, refresh() rewrites the value labels from the parameters, and
 * paint() asks update_curve() for a fresh simulation if a value differs from the last one drawn.
 * Typed label text is sent through the slider, so it is limited like a drag. Copy and paste go
 * through the shared ENVData, which lets values travel from one envelope's popup to another.
 */
#include "Velkora_Ui_ENVPopup.h"

#include "ModulationSliderConfigBase.h"
#include "UiLookAndFeel.h"
#include "Velkora_Ui_Refresher.h"
#include "configs/ConfigTexts.h"
#include "data/VelkoraSynthData.h"
#include "modulators/ENV.h"
#include "parameters/NumberText.h"

#include <cmath>
#include <limits>
#include <memory>

namespace velkora
{
namespace
{
// The curve is simulated at a low rate of its own: the picture has a few
// hundred columns, and the longest envelope (two 5 s segments, the 1 s
// sustain and a 5 s release) still fits the buffer.
constexpr double PREVIEW_SAMPLE_RATE = 4000.0;
// One second at the preview rate, so 4000 samples. The longest envelope named above is 16 s or
// 64000 samples, below CURVE_CAPACITY.
constexpr int PREVIEW_SUSTAIN_SAMPLES = static_cast<int>(PREVIEW_SAMPLE_RATE);
// Differs from the shared popup data's ID, so the private copy is not mistaken for it.
constexpr int PREVIEW_ID = ENVData::SHARED_POPUP_ID - 1;

// Steps on a 0 to 1 slider: 5000 for a time, 1000 for the sustain level. The shape knob runs from
// -1 to 1 and has 200.
constexpr float TIME_INTERVAL = 0.0002f;
constexpr float SUSTAIN_INTERVAL = 0.001f;
constexpr float SHAPE_INTERVAL = 0.01f;
constexpr float SUSTAIN_TIME_UNLIMITED = 1.0f;
constexpr float PERCENT = 100.0f;

struct ControlText
{
    const char* caption;
    const char* tooltip;
};
// Indexed by Control in the constructor, so the rows must stay in the order of that enum.
constexpr std::array<ControlText, Velkora_Ui_ENVPopup::CONTROL_COUNT> CONTROL_TEXTS{{
    {"ATT", "Define the curve attack in ms."},
    {"DEC", "Define the curve decay in ms."},
    {"SUS", "Define the curve sustain in ms."},
    {"RETRIG", "Define the sustain time in ms."},
    {"REL", "Define the curve release in ms."},
    {"SLOPE", "Define the curve shape type."},
}};

// Layout in the design space.
constexpr int CAPTION_Y = 11;
constexpr int CAPTION_HEIGHT = 18;
constexpr int FADER_X = 12;
// Fader n starts at 12 + n * 58: RELEASE, number 4, covers 244 to 294 and leaves 8 units before
// the knob at 302.
constexpr int FADER_STEP = 58;
constexpr int FADER_WIDTH = 50;
constexpr int FADER_Y = 30;
constexpr int FADER_HEIGHT = 110;
constexpr int KNOB_X = 302;
constexpr int KNOB_WIDTH = 96;
constexpr int KNOB_HEIGHT = 90;
constexpr int VALUE_Y = 141;
constexpr int VALUE_HEIGHT = 22;
constexpr int BUTTON_Y = 166;
constexpr int BUTTON_HEIGHT = 18;
const juce::Rectangle<int> CURVE_VIEW{410, 20, 240, 159};
const juce::Rectangle<int> CLOSE_BUTTON{12, BUTTON_Y, 30, BUTTON_HEIGHT};
const juce::Rectangle<int> AUTO_SWITCH_BUTTON{46, BUTTON_Y, 86, BUTTON_HEIGHT};
const juce::Rectangle<int> AUTO_CLOSE_BUTTON{136, BUTTON_Y, 86, BUTTON_HEIGHT};
const juce::Rectangle<int> COPY_BUTTON{226, BUTTON_Y, 84, BUTTON_HEIGHT};
const juce::Rectangle<int> PASTE_BUTTON{314, BUTTON_Y, 84, BUTTON_HEIGHT};


// Only the clipboard's owner, the message thread, reads this.
bool envelope_clipboard_filled = false;

// Decides between milliseconds and percent for both value_text() and value_from_text(), so a shown
// value and a typed one are read in the same unit. The retrigger time counts as a time.
bool is_time(int control)
{
    return control != Velkora_Ui_ENVPopup::SUSTAIN && control != Velkora_Ui_ENVPopup::SHAPE;
}
}  // namespace

// Keeps a reference to the edited envelope, which must outlive the popup. preview_runtime is
// declared before preview_data in the class, so it exists before its address is handed over and is
// destroyed after its user.
Velkora_Ui_ENVPopup::Velkora_Ui_ENVPopup(Velkora_Ui_Refresher& owner, PopupHost& popup_host, ENVData& edited,
                                         juce::Component& related, int theme)
    : Velkora_Ui_PopupFrame(owner, popup_host, related, DESIGN_WIDTH, DESIGN_HEIGHT, theme,
                            "Copy this envelop settings to the clipboard.",
                            "Paste envelop settings from the clipboard.")
    , envelope(edited)
    , preview_data(PREVIEW_ID, nullptr, &preview_runtime)
{
    // Must be the rate PREVIEW_SUSTAIN_SAMPLES is counted in, or the drawn sustain would not last
    // one second.
    preview_runtime.set_sample_rate(PREVIEW_SAMPLE_RATE);
    // No block buffers: the copy's values are read as they are.
    preview_runtime.set_block_size(0);
    // Reserved once for the largest curve, so the push_back calls made while painting do not
    // reallocate; clear() keeps the memory.
    curve.reserve(CURVE_CAPACITY);
    for (int control = 0; control < CONTROL_COUNT; ++control)
    {
        const std::size_t index = static_cast<std::size_t>(control);
        juce::Slider& slider = sliders[index];
        const ControlText& text = CONTROL_TEXTS[index];
        // The shape is the one control with a negative half, hence the knob with its own range.
        if (control == SHAPE)
            set_up_popup_slider(slider, juce::Slider::RotaryHorizontalVerticalDrag, -1.0, 1.0, SHAPE_INTERVAL,
                                text.tooltip);
        else
            set_up_popup_slider(slider, juce::Slider::LinearVertical, 0.0, 1.0,
                                control == SUSTAIN ? SUSTAIN_INTERVAL : TIME_INTERVAL, text.tooltip);
        add_edited_control(slider, parameter_of(control), remote_of(control));
        addAndMakeVisible(slider);
        captions[index].setText(text.caption, juce::dontSendNotification);
        // A click on a caption passes through to the popup behind it.
        captions[index].setJustificationType(juce::Justification::centred);
        captions[index].setInterceptsMouseClicks(false, false);
        addAndMakeVisible(captions[index]);
        set_up_value_label(value_labels[index], *this);
        value_labels[index].setTooltip(text.tooltip);
        addAndMakeVisible(value_labels[index]);
    }
    apply_theme();
    refresh();
}

Velkora_Ui_ENVPopup::~Velkora_Ui_ENVPopup()
{
    // Stopped before this class's members are destroyed, so no timer callback meets a
    // half-dismantled popup.
    stopTimer();
}

// Maps a Control to the envelope's parameter; SUSTAIN_TIME is stored in retrigger. SHAPE shares
// the default branch with out-of-range numbers.
Parameter& Velkora_Ui_ENVPopup::parameter_of(int control) const
{
    switch (control)
    {
        case ATTACK: return envelope.attack;
        case DECAY: return envelope.decay;
        case SUSTAIN: return envelope.sustain;
        case SUSTAIN_TIME: return envelope.retrigger;
        case RELEASE: return envelope.release;
        default: return envelope.shape;
    }
}

// Must follow the same mapping as parameter_of(), because the constructor passes both results for
// one slider.
Parameter& Velkora_Ui_ENVPopup::remote_of(int control) const
{
    switch (control)
    {
        case ATTACK: return synth_data.midi_env_attack;
        case DECAY: return synth_data.midi_env_decay;
        case SUSTAIN: return synth_data.midi_env_sustain;
        case SUSTAIN_TIME: return synth_data.midi_env_sustain_time;
        case RELEASE: return synth_data.midi_env_release;
        default: return synth_data.midi_env_shape;
    }
}

// The two words are tested before the unit: a decay of 0 reads OFF and a retrigger time of 1 reads
// UNLTD, while an attack of 0 still gets a time in ms.
juce::String Velkora_Ui_ENVPopup::value_text(int control, float value)
{
    if (control == DECAY && value <= 0.0f)
        return "OFF";
    if (control == SUSTAIN_TIME && value >= SUSTAIN_TIME_UNLIMITED)
        return "UNLTD";
    if (is_time(control))
        return config_texts::exp_time_text(value) + "ms";
    return config_texts::percent(value);
}

// Reverses value_text() for numbers: 50 typed for the sustain becomes 0.5. Nothing is clamped
// here; 150 becomes 1.5 and the slider's range cuts it to 1.
float Velkora_Ui_ENVPopup::value_from_text(int control, const juce::String& text)
{
    const auto typed = static_cast<float>(number_from_text(text));
    return is_time(control) ? config_texts::exp_time_value(typed) : typed / PERCENT;
}

// The options are brought up to date on every call, the value labels only if
// refresh_edited_controls() returns true.
void Velkora_Ui_ENVPopup::refresh()
{
    refresh_options();
    if (!refresh_edited_controls())
        return;
    for (int control = 0; control < CONTROL_COUNT; ++control)
        value_labels[static_cast<std::size_t>(control)].setText(value_text(control, parameter_of(control).get_value()),
                                                                juce::dontSendNotification);
}

// Finds the control by the label's address and hands the value to its slider. The synchronous
// notification lets the slider's listeners run before the parameter is read back for the label.
void Velkora_Ui_ENVPopup::labelTextChanged(juce::Label* label)
{
    for (int control = 0; control < CONTROL_COUNT; ++control)
        if (&value_labels[static_cast<std::size_t>(control)] == label)
        {
            sliders[static_cast<std::size_t>(control)].setValue(value_from_text(control, label->getText()),
                                                                  juce::sendNotificationSync);
            // The label shows the value taken, not the text typed.
            label->setText(value_text(control, parameter_of(control).get_value()), juce::dontSendNotification);
            return;
        }
}

// The target is shared and not a member, so the copied values survive this popup.
void Velkora_Ui_ENVPopup::copy_to_clipboard()
{
    copy_values(envelope.get_parameters(), ENVData::get_shared().get_parameters());
    envelope_clipboard_filled = true;
}

void Velkora_Ui_ENVPopup::paste_from_clipboard()
{
    // Before the first copy the shared data holds nothing the user chose, so it must not overwrite
    // the envelope.
    if (!envelope_clipboard_filled)
        return;
    copy_values(ENVData::get_shared().get_parameters(), envelope.get_parameters());
    refresh();
}

// Runs a complete note through a generator and stores its output, unless the six values are the
// ones already drawn.
void Velkora_Ui_ENVPopup::update_curve()
{
    std::array<float, CONTROL_COUNT> values{};
    for (int control = 0; control < CONTROL_COUNT; ++control)
        values[static_cast<std::size_t>(control)] = parameter_of(control).get_value();
    // The flag is needed because curve_values starts as zeros: an envelope with six zeros would
    // otherwise match at once and leave the curve empty.
    if (curve_valid && values == curve_values)
        return;
    curve_values = values;
    curve_valid = true;

    preview_data.attack.set_value(values[ATTACK]);
    preview_data.decay.set_value(values[DECAY]);
    preview_data.sustain.set_value(values[SUSTAIN]);
    preview_data.retrigger.set_value(values[SUSTAIN_TIME]);
    preview_data.release.set_value(values[RELEASE]);
    preview_data.shape.set_value(values[SHAPE]);

    // A new generator for each simulation starts without state from the previous curve, and is
    // freed on return.
    const auto generator = std::make_unique<ENV>(&preview_runtime, preview_data, synth_data.get_sine_table().data(),
                                                 synth_data.get_cosine_table().data(),
                                                 synth_data.get_exp_table().data());
    curve.clear();
    float value = 0.0f;
    const auto push = [this, &generator, &value]()
    {
        generator->process(&value, 1);
        curve.push_back(value);
    };
    generator->trigger();
    // Stops at 75008 - 4000 = 71008 samples at the latest, which leaves room for the sustain and
    // ends the loop even if the stage is not reached.
    while (generator->get_stage() != ENV::SUSTAIN && curve.size() < CURVE_CAPACITY - PREVIEW_SUSTAIN_SAMPLES)
        push();
    // The held part has a fixed length, since the note ends only when release() is called below.
    for (int i = 0; i < PREVIEW_SUSTAIN_SAMPLES; ++i)
        push();
    generator->release();
    // Ends with the envelope, or when the buffer is full.
    while (!generator->is_idle() && curve.size() < CURVE_CAPACITY)
        push();
}

juce::Rectangle<int> Velkora_Ui_ENVPopup::get_curve_area() const
{
    return scaled(CURVE_VIEW);
}

void Velkora_Ui_ENVPopup::paint(juce::Graphics& g)
{
    Velkora_Ui_PopupFrame::paint(g);
    auto* look = dynamic_cast<UiLookAndFeel*>(&getLookAndFeel());
    if (look == nullptr)
        return;

    const juce::Rectangle<float> view = get_curve_area().toFloat();
    paint_preview_frame(g, view);

    // The curve is computed here on demand, so changes between two paints cost one simulation.
    update_curve();
    if (curve.empty())
        return;
    g.setColour(juce::Colour(look->theme_of(*this).colours[SectionTheme::VALUE_SLIDER_TRACK_COLOUR]));
    // One bar per pixel column from the lowest to the highest value it covers,
    // joined to the column before.
    const int columns = juce::jmax(1, static_cast<int>(view.getWidth()));
    const std::size_t count = curve.size();
    float previous = curve.front();
    for (int column = 0; column < columns; ++column)
    {
        // Splits the samples evenly: 20000 samples on 240 columns give 0 to 82 for the first and
        // 83 to 165 for the second. With fewer samples than columns, last is still first + 1, so a
        // column has a sample to show.
        const std::size_t first = count * static_cast<std::size_t>(column) / static_cast<std::size_t>(columns);
        const std::size_t last =
            std::max(first + 1, count * static_cast<std::size_t>(column + 1) / static_cast<std::size_t>(columns));
        // Starting from the previous column's end closes the gap on steep edges: after 0.2,
        // samples from 0.5 to 0.6 give a bar from 0.2 to 0.6.
        float low = previous;
        float high = previous;
        for (std::size_t i = first; i < last && i < count; ++i)
        {
            low = std::min(low, curve[i]);
            high = std::max(high, curve[i]);
        }
        // The index is valid because count is at least 1 after the empty check and last is at
        // least 1.
        previous = curve[std::min(last, count) - 1];
        paint_column_bar(g, view, static_cast<int>(column), low, high);
    }
}

// Turns the design rectangles into bounds, including those of the frame's own buttons.
void Velkora_Ui_ENVPopup::resized()
{
    for (int control = 0; control < CONTROL_COUNT; ++control)
    {
        const std::size_t index = static_cast<std::size_t>(control);
        const bool knob = control == SHAPE;
        const int x = knob ? KNOB_X : FADER_X + control * FADER_STEP;
        const int width = knob ? KNOB_WIDTH : FADER_WIDTH;
        place(captions[index], {x, CAPTION_Y, width, CAPTION_HEIGHT});
        place(sliders[index], {x, FADER_Y, width, knob ? KNOB_HEIGHT : FADER_HEIGHT});
        place(value_labels[index], {x, VALUE_Y, width, VALUE_HEIGHT});
    }
    place(get_close_button(), CLOSE_BUTTON);
    place(get_auto_switch_button(), AUTO_SWITCH_BUTTON);
    place(get_auto_close_button(), AUTO_CLOSE_BUTTON);
    place(get_copy_button(), COPY_BUTTON);
    place(get_paste_button(), PASTE_BUTTON);
}
}  // namespace velkora
