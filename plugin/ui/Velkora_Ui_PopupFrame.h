#pragma once

#include "Velkora_Ui_Refreshable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace velkora
{
class MIDIControl;
class Parameter;

// What a popup asks of the window that owns it.
class PopupHost
{
public:
    virtual ~PopupHost() = default;
    // Deletes the popup later on the message thread, never inside its own call.
    virtual void close_popup(juce::Component& popup) = 0;
    virtual void show_midi_learn_popup(MIDIControl& control, juce::Component& near) = 0;
};

// A small window over the main window, next to what it belongs to: its own
// design space scaled with the window, a panel with a pointer triangle on its
// top edge, and the section colours of the control it belongs to.
class Velkora_Ui_PopupPanel : public juce::Component
{
public:
    // The panel starts this far below the top; the pointer fills the gap.
    static constexpr int POINTER_HEIGHT = 10;
    static constexpr float CORNER = 10.0f;

    Velkora_Ui_PopupPanel(int design_width, int design_height, int theme_index, bool has_pointer = true);

    int get_design_width() const { return design_width; }
    int get_design_height() const { return design_height; }
    // Where the pointer's tip is, in design units from the left.
    void set_pointer(float design_x);
    float get_pointer() const { return pointer_x; }

    void paint(juce::Graphics& g) override;

    // Design rectangle to this popup's pixels.
    juce::Rectangle<int> scaled(juce::Rectangle<int> design) const;
    void place(juce::Component& child, juce::Rectangle<int> design) { child.setBounds(scaled(design)); }
    // The theme index to every child (call after adding them).
    void apply_theme();

protected:
    const int theme_index;

private:
    const int design_width;
    const int design_height;
    const bool has_pointer;
    float pointer_x;
    juce::DropShadower shadower;
};

// The envelope and modulator popups: the panel with close, auto-switch,
// auto-close, copy and paste, and the short repaint run that lets the picture
// follow a parameter glide.
class Velkora_Ui_PopupFrame : public Velkora_Ui_PopupPanel,
                              public Velkora_Ui_Refreshable,
                              public juce::Timer,
                              public juce::Button::Listener,
                              public juce::Slider::Listener
{
public:
    // Repaints after a change, long enough to follow a smooth-motor glide.
    static constexpr int FOLLOW_TICKS = 10;
    static constexpr int FOLLOW_INTERVAL_DIVISOR = 10;
    static constexpr int FOLLOW_INTERVAL_OFFSET_MS = 5;

    Velkora_Ui_PopupFrame(Velkora_Ui_Refresher& refresher, PopupHost& host, juce::Component& related_control,
                          int design_width, int design_height, int theme_index, const juce::String& copy_tooltip,
                          const juce::String& paste_tooltip);
    ~Velkora_Ui_PopupFrame() override;

    juce::Component& get_related_control() const { return related_control; }

    void buttonClicked(juce::Button* button) override;
    void timerCallback() override;
    // A knob or fader moved: while learning its remote control becomes the
    // learn target, else it edits its parameter and the remote control alike.
    void sliderValueChanged(juce::Slider* slider) override;

    juce::TextButton& get_close_button() { return close_button; }
    juce::TextButton& get_auto_switch_button() { return auto_switch_button; }
    juce::TextButton& get_auto_close_button() { return auto_close_button; }
    juce::TextButton& get_copy_button() { return copy_button; }
    juce::TextButton& get_paste_button() { return paste_button; }

protected:
    virtual void copy_to_clipboard() = 0;
    virtual void paste_from_clipboard() = 0;
    virtual void other_button_clicked(juce::Button&) {}

    // The two option buttons in step with their settings.
    void refresh_options();
    // Starts (or restarts) the repaint run.
    void follow_changes();
    // A knob or fader with the parameter it edits and the remote control (the
    // MIDI_0_* parameter MIDI and the host drive the popup with) that mirrors it.
    void add_edited_control(juce::Slider& slider, Parameter& parameter, Parameter& remote);
    // Copies remote changes into the data and puts changed values on the
    // controls; true when anything changed since the last call (and at first).
    bool refresh_edited_controls();

    PopupHost& host;

private:
    struct EditedControl
    {
        juce::Slider* slider;
        Parameter* parameter;
        Parameter* remote;
        float shown;
        float remote_seen;
    };
    std::vector<EditedControl> edited_controls;
    bool shown_once = false;

    juce::Component& related_control;
    juce::TextButton close_button{"X"};
    juce::TextButton auto_switch_button{"AUTO SWITCH"};
    juce::TextButton auto_close_button{"AUTO CLOSE"};
    juce::TextButton copy_button{"COPY"};
    juce::TextButton paste_button{"PASTE"};
    int ticks_left = 0;
};

// A data group's values into another of the same layout (the popups' clipboards).
void copy_values(const std::vector<Parameter*>& from, const std::vector<Parameter*>& to);

// The dark view the envelope curve and the modulator wave are drawn on.
void paint_preview_frame(juce::Graphics& g, juce::Rectangle<float> view);
// One pixel column of such a view, a bar from low to high (0 at the bottom, 1 at the top).
void paint_column_bar(juce::Graphics& g, juce::Rectangle<float> view, int column, float low, float high);

// The value labels of the popups: editable, in the popup's colours.
void set_up_value_label(juce::Label& label, juce::Label::Listener& listener);
// The popups' knobs and faders: no text box, in the popups' text colours.
void set_up_popup_slider(juce::Slider& slider, juce::Slider::SliderStyle style, double minimum, double maximum,
                         double interval, const juce::String& tooltip, juce::Slider::Listener* listener = nullptr);
}  // namespace velkora
