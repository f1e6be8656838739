#pragma once

#include "ModulationSliderConfigBase.h"
#include "Velkora_Ui_Refreshable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace velkora
{
class Parameter;
class Velkora_Ui_DualSlider;

// The parts of a dual slider: their base's behaviour, plus hovering any of
// them counts as hovering the whole control.
template <typename Base> class DualSliderPart : public Base
{
public:
    explicit DualSliderPart(Velkora_Ui_DualSlider& slider_owner)
        : owner(slider_owner)
    {
    }
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

protected:
    Velkora_Ui_DualSlider& owner;
};

class SnapSlider : public DualSliderPart<juce::Slider>
{
public:
    explicit SnapSlider(Velkora_Ui_DualSlider& owner);
};

class Left2MiddleSlider : public DualSliderPart<juce::Slider>
{
public:
    explicit Left2MiddleSlider(Velkora_Ui_DualSlider& owner);
};

// The top button. With a hold handler attached (the looper's "FILL") a press
// starts the clearing countdown and a short press still toggles, as a click.
class EventButton : public DualSliderPart<juce::TextButton>
{
public:
    class HoldHandler
    {
    public:
        virtual ~HoldHandler() = default;
        virtual void hold_started(EventButton& button) = 0;
        // Answers whether a countdown was still running (it is then cancelled).
        virtual bool hold_released(EventButton& button) = 0;
    };

    using DualSliderPart::DualSliderPart;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    // From this button's own pointer events, so a press held and dragged off counts as off.
    bool is_pointer_over() const { return pointer_over; }
    void set_hold_handler(HoldHandler* handler) { hold_handler = handler; }
    bool has_hold_handler() const { return hold_handler != nullptr; }

private:
    HoldHandler* hold_handler = nullptr;
    bool pointer_over = false;
};

class BottomButton : public DualSliderPart<juce::TextButton>
{
public:
    using DualSliderPart::DualSliderPart;
};

class Labels : public DualSliderPart<juce::Label>
{
public:
    using DualSliderPart::DualSliderPart;
};

// What the control asks of the window it sits in: the popups it opens. The
// main window answers; a control without one opens nothing.
class DualSliderHost
{
public:
    virtual ~DualSliderHost() = default;
    // After every edit: the MIDI-learn popup follows the edited control.
    virtual void show_midi_learn_popup(MIDIControl& control, juce::Component& near) = 0;
    virtual void show_option_popup(Velkora_Ui_DualSlider& slider) = 0;
    virtual void close_option_popup(Velkora_Ui_DualSlider& slider) = 0;
};

// The control behind nearly every setting: a front knob for a parameter's
// value and, stacked behind it, a back knob for its modulation amount or a
// second parameter; a switch above and a caption or swap button below. All it
// shows and edits comes from its configuration.
class Velkora_Ui_DualSlider : public juce::Component,
                              public Velkora_Ui_Refreshable,
                              public juce::Button::Listener,
                              public juce::Slider::Listener,
                              public juce::Label::Listener
{
public:
    static constexpr int DESIGN_WIDTH = 60;
    static constexpr int DESIGN_HEIGHT = 130;

    // Takes ownership of the configuration.
    Velkora_Ui_DualSlider(Velkora_Ui_Refresher& refresher, ModulationSliderConfigBase* configuration);
    ~Velkora_Ui_DualSlider() override;

    void refresh() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent&) override {}

    void buttonClicked(juce::Button* button) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void labelTextChanged(juce::Label* label) override;

    void show_back_slider(bool state);
    bool is_back_slider_shown() const;
    // Re-applies the front/back arrangement after the stored choice changed (shift).
    void arrange_front_and_back();
    // The knobs' return values ("FRV", "PRV", "URV") from the parameters.
    void update_return_values();
    void set_needs_relayout() { needs_relayout = true; }
    // The window the popups open in; null leaves them closed.
    void set_host(DualSliderHost* window) { host = window; }

    ModulationSliderConfigBase& get_config() const { return *config; }
    const SectionTheme& get_theme() const { return theme; }
    // Parts that the configuration did not need are null.
    juce::Slider* get_front_slider() const { return front_slider.get(); }
    juce::Slider* get_back_slider() const { return back_slider.get(); }
    EventButton* get_top_button() const { return top_button.get(); }
    juce::TextButton* get_bottom_button() const { return bottom_button.get(); }
    juce::Label* get_bottom_label() const { return bottom_label.get(); }
    juce::Label* get_value_label() const { return value_label.get(); }
    Parameter* get_front_parameter() const { return front_parameter; }
    Parameter* get_back_parameter() const { return back_parameter; }
    bool edits_modulation() const { return modulation_parameter != nullptr; }

    // Hover of the control or any part (the parts forward theirs here).
    void part_entered(juce::Component& part);
    void part_exited(juce::Component& part);

    // Return value properties of the knobs.
    static const juce::Identifier FACTORY_RETURN_VALUE;
    static const juce::Identifier PROGRAM_RETURN_VALUE;
    static const juce::Identifier USER_RETURN_VALUE;
    static constexpr float USER_RETURN_UNSET = -999.0f;

private:
    void set_up();
    void set_up_knob(juce::Slider& knob, Parameter& parameter);
    void refresh_top_button();
    void refresh_values();
    void refresh_value_texts();
    bool is_user_on_control() const;
    juce::Slider* knob_in_front() const;
    juce::Slider* knob_behind() const;
    void send_gesture(juce::Slider& slider, bool begin);
    void after_edit(juce::Slider* moved);

    std::unique_ptr<ModulationSliderConfigBase> config;
    const SectionTheme& theme;
    DualSliderHost* host = nullptr;

    std::unique_ptr<SnapSlider> front_slider;
    std::unique_ptr<Left2MiddleSlider> back_slider;
    std::unique_ptr<EventButton> top_button;
    std::unique_ptr<Labels> value_label;
    std::unique_ptr<BottomButton> bottom_button;
    std::unique_ptr<Labels> bottom_label;

    Parameter* front_parameter = nullptr;
    Parameter* back_parameter = nullptr;  // a second parameter, not the front one
    Parameter* modulation_parameter = nullptr;  // the front one, when the back knob edits its amount
    Parameter* top_button_parameter = nullptr;
    Parameter* option_a_parameter = nullptr;
    Parameter* option_b_parameter = nullptr;
    int top_button_mode = ModulationSliderConfigBase::TOP_BUTTON_FIXED;

    bool show_value = false;
    bool shown_last_refresh = false;
    bool needs_relayout = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Velkora_Ui_DualSlider)
};
template <typename Base> void DualSliderPart<Base>::mouseEnter(const juce::MouseEvent& event)
{
    Base::mouseEnter(event);
    owner.part_entered(*this);
}

template <typename Base> void DualSliderPart<Base>::mouseExit(const juce::MouseEvent& event)
{
    Base::mouseExit(event);
    owner.part_exited(*this);
}
}  // namespace velkora
