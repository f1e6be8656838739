#pragma once

#include "ButtonFlasher.h"
#include "ChorusCleaner.h"
#include "UiLookAndFeel.h"
#include "Velkora_Ui_DualSlider.h"
#include "Velkora_Ui_GlobalSettings.h"
#include "Velkora_Ui_PopupFrame.h"
#include "Velkora_Ui_ProgramBar.h"
#include "Velkora_Ui_Refreshable.h"
#include "Velkora_Ui_SegmentedMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>
#include <vector>

namespace velkora
{
class ENVData;
class LFOData;
class Parameter;
class VelkoraAudioProcessor;
class CreditsPoper;
class Velkora_Ui_MainwindowPopup;
class Velkora_Ui_OptionPopup;
class Velkora_Ui_PlaybackPanel;
class Velkora_Ui_Refresher;

// The editor: every section of the synthesizer in one window, scaled as a
// whole from its design space. It follows the synth state only on the
// refresher's tick, and writes the sound only through parameter setters.
class Velkora_Ui_Mainwindow : public juce::AudioProcessorEditor,
                              public Velkora_Ui_Refreshable,
                              public juce::AsyncUpdater,
                              public juce::Button::Listener,
                              public SliderHandlingListener,
                              public DualSliderHost,
                              public PopupHost,
                              public SetupHost,
                              public ProgramBarHost,
                              public EventButton::HoldHandler,
                              public ButtonFlasherOwner
{
public:
    static constexpr float SCALE_STEP = 0.1f;
    // The window never grows past this share of the display's user area.
    static constexpr float MAX_SCREEN_SHARE = 0.9f;
    static constexpr int DUAL_SLIDER_COUNT = 103;

    // The filter types in the order of their buttons.
    enum FilterTypeButton
    {
        LOW_PASS = 0,
        HIGH_PASS,
        BAND_PASS,
        PASS,
        FILTER_TYPE_COUNT
    };

    // The windows that open in the editor area.
    enum EditorKind
    {
        EDITOR_OSCILLOSCOPE = 0,
        EDITOR_SETUP,
        EDITOR_MORPH,
        EDITOR_INFO,
        EDITOR_COUNT
    };

    Velkora_Ui_Mainwindow(VelkoraAudioProcessor& processor, Velkora_Ui_Refresher& refresher);
    ~Velkora_Ui_Mainwindow() override;

    void refresh() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool) override { return false; }
    void modifierKeysChanged(const juce::ModifierKeys& modifiers) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

    void buttonClicked(juce::Button* button) override;
    void handleAsyncUpdate() override;

    void slider_handling_changed() override { apply_slider_handling(*this); }

    // The numbers MIDI_0_env_popup and MIDI_0_lfo_popup choose a popup by.
    static constexpr int FIRST_INPUT_POPUP = 1;  // nine filter inputs
    static constexpr int FIRST_BAND_POPUP = 11;  // seven EQ bands
    static constexpr int FIRST_MFO_POPUP = 1;    // four morph oscillators
    static constexpr int FIRST_LFO_POPUP = 6;    // three filter LFOs

    // DualSliderHost and PopupHost
    void show_midi_learn_popup(MIDIControl& control, juce::Component& near) override;
    void show_option_popup(Velkora_Ui_DualSlider& slider) override;
    void close_option_popup(Velkora_Ui_DualSlider& slider) override;
    void close_popup(juce::Component& popup) override;

    // SetupHost
    void colours_changed() override;
    void update_tooltip_window() override { update_tooltip_window(false); }
    void settings_reloaded() override;
    void close_setup() override;

    // ProgramBarHost
    void program_changed() override { triggerAsyncUpdate(); }
    bool is_clearing_countdown_running() const override;
    void cancel_clearing_countdown() override;
    void start_forced_clearing() override;

    void flasher_finished(ButtonFlasher& finished) override;

    // EventButton::HoldHandler: the looper's "FILL".
    void hold_started(EventButton& button) override;
    bool hold_released(EventButton& button) override;
    // Starts the clearing countdown on the button, or stops a running one.
    void toggle_modulation_slider_top_button(juce::Button& button, bool forced);

    // The size for the stored scale factor, kept within the display.
    void update_size();
    void apply_slider_handling(juce::Component& component);
    void update_tooltip_window(bool fast);
    void close_all_editors();
    void place_popups();
    // The shift state to every control at once.
    void apply_shift(bool state);

    // The popups' pointer: this far from the popup's left end, or its right end.
    static constexpr float POPUP_LEFT_OFFSET = 10.0f;
    static constexpr float POPUP_RIGHT_OFFSET = 70.0f;
    // This window's size over its design size.
    float scale_x() const;
    float scale_y() const;

    // Design-space rectangle to this window's pixels.
    juce::Rectangle<int> scaled(juce::Rectangle<int> design) const;
    juce::Rectangle<float> scaled(juce::Rectangle<float> design) const;

    Velkora_Ui_SegmentedMeter& get_meter() { return *meter; }
    juce::MidiKeyboardComponent& get_keyboard() { return *keyboard; }
    juce::TooltipWindow* get_tooltip_window() const { return tooltip_window.get(); }
    juce::ComponentBoundsConstrainer& get_constrainer() { return constrainer; }
    Velkora_Ui_ProgramBar& get_program_bar() { return *program_bar; }
    const std::vector<Velkora_Ui_DualSlider*>& get_dual_sliders() const { return dual_sliders; }
    // The control whose front knob edits this parameter, or null.
    Velkora_Ui_DualSlider* find_dual_slider(const Parameter& front) const;
    // A button of the window by its caption (the first one), or null.
    juce::TextButton* find_button(const juce::String& caption) const;
    juce::TextButton* get_switch_button(const Parameter& parameter) const;
    juce::TextButton* get_filter_type_button(int filter, int type) const;
    juce::TextButton* get_envelope_popup_button(const ENVData& envelope) const;
    juce::TextButton* get_mfo_popup_button(const LFOData& modulator) const;
    juce::TextButton* get_editor_button(int kind) const { return editor_buttons[static_cast<std::size_t>(kind)]; }
    juce::Component* get_open_editor() const { return open_editor.get(); }
    int get_open_editor_kind() const { return open_editor_kind; }
    Velkora_Ui_PopupFrame* get_envelope_popup() const { return envelope_popup.window.get(); }
    Velkora_Ui_PopupFrame* get_mfo_popup() const { return mfo_popup.window.get(); }
    Velkora_Ui_OptionPopup* get_option_popup() const { return option_popup.get(); }
    Velkora_Ui_MainwindowPopup* get_midi_learn_popup() const { return midi_learn_popup.get(); }
    Velkora_Ui_PlaybackPanel* get_playback_panel() const { return playback_panel.get(); }
    bool is_eq_shown() const { return eq_shown; }
    void show_eq(bool state);
    juce::Component* get_overlay() const { return overlay.get(); }
    juce::Component* get_credits() const { return credits.get(); }
    ChorusCleaner* get_chorus_cleaner() const { return chorus_cleaner.get(); }

private:
    struct Placed
    {
        juce::Component* component;
        juce::Rectangle<int> design;
    };
    struct SwitchButton
    {
        juce::TextButton* button;
        Parameter* parameter;
    };
    struct TypeButton
    {
        juce::TextButton* button;
        int filter;
        int type;
    };
    // A button that opens the popup of an envelope or a modulator, next to it.
    struct PopupButton
    {
        juce::TextButton* button;
        void* data;  // the ENVData or LFOData the popup edits
        Velkora_Ui_DualSlider* control;
        int number;  // chosen by this number of the popup's MIDI control
    };
    // One popup of a kind: open or not, the button it belongs to, and where its
    // remote choice stood at the last tick.
    struct Popup
    {
        std::vector<PopupButton>& buttons;
        Parameter& remote_choice;
        std::unique_ptr<Velkora_Ui_PopupFrame> window;
        const PopupButton* opener = nullptr;
        int seen_choice = 0;
        bool left = true;
    };
    // Mouse actions anywhere in the window may switch or close the popups.
    class PopupMouseWatcher : public juce::MouseListener
    {
    public:
        explicit PopupMouseWatcher(Velkora_Ui_Mainwindow& window) : owner(window) {}
        void mouseDown(const juce::MouseEvent& event) override { owner.mouse_action_for_popups(event); }
        void mouseDrag(const juce::MouseEvent& event) override { owner.mouse_action_for_popups(event); }
        void mouseDoubleClick(const juce::MouseEvent& event) override { owner.mouse_action_for_popups(event); }
        void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails&) override
        {
            owner.mouse_action_for_popups(event);
        }

    private:
        Velkora_Ui_Mainwindow& owner;
    };

    Velkora_Ui_DualSlider& add_dual_slider(ModulationSliderConfigBase* configuration, juce::Rectangle<int> design);
    juce::TextButton& add_button(const juce::String& caption, const juce::String& tooltip, int theme,
                                 juce::Rectangle<int> design);
    juce::Label& add_label(const juce::String& text, int theme, juce::Rectangle<int> design);
    void place(juce::Component& component, juce::Rectangle<int> design);

    void build_oscillator_sections();
    void build_filter_sections();
    void build_output_and_amp_sections();
    void build_eq_and_effect_sections();
    void build_morph_section();
    void build_arpeggiator_section();
    void build_mode_buttons();

    void refresh_button_states();
    void refresh_shift_state();
    // The click on a button that edits a switch: learn target while learning, else a toggle.
    void click_switch(juce::TextButton& button, Parameter& parameter);
    void open_close_popup(Popup& popup, const PopupButton& opener);
    void close_popup_of(Popup& popup);
    void follow_remote_popup_choice(Popup& popup);
    void mouse_action_for_popups(const juce::MouseEvent& event);
    bool is_in_popup(const juce::Component* component) const;
    void open_close_editor(int kind);
    std::unique_ptr<juce::Component> make_editor(int kind);
    void reset_arpeggiator();
    void change_scale(float step);
    void place_keyboard();
    void update_return_values();

    VelkoraAudioProcessor& audio_processor;
    juce::ComponentBoundsConstrainer constrainer;
    // The colours last drawn: a theme loaded or edited since shows on the next tick.
    SectionThemes drawn_themes;

    std::vector<std::unique_ptr<juce::Component>> owned_children;
    std::vector<Placed> placed;
    std::vector<Velkora_Ui_DualSlider*> dual_sliders;
    std::vector<SwitchButton> switch_buttons;
    std::vector<TypeButton> type_buttons;
    std::vector<PopupButton> envelope_popup_buttons;
    std::vector<PopupButton> mfo_popup_buttons;
    std::vector<juce::Component*> eq_components;
    std::vector<juce::Component*> effect_components;
    juce::TextButton* eq_button = nullptr;
    juce::TextButton* fx_button = nullptr;
    juce::TextButton* reset_button = nullptr;
    juce::TextButton* speed_multi_reset_button = nullptr;
    juce::TextButton* midi_button = nullptr;
    juce::TextButton* ctrl_button = nullptr;
    juce::TextButton* shift_button = nullptr;
    juce::TextButton* poly_button = nullptr;
    std::array<juce::TextButton*, EDITOR_COUNT> editor_buttons{};
    EventButton* fill_button = nullptr;

    std::unique_ptr<Velkora_Ui_ProgramBar> program_bar;
    std::unique_ptr<juce::Label> logo;
    std::unique_ptr<Velkora_Ui_SegmentedMeter> meter;
    std::unique_ptr<juce::MidiKeyboardComponent> keyboard;
    std::unique_ptr<juce::ResizableCornerComponent> corner;
    std::unique_ptr<juce::TooltipWindow> tooltip_window;

    // At most one of a kind, owned.
    Popup envelope_popup;
    Popup mfo_popup;
    std::unique_ptr<Velkora_Ui_OptionPopup> option_popup;
    std::unique_ptr<Velkora_Ui_MainwindowPopup> midi_learn_popup;
    PopupMouseWatcher popup_mouse_watcher{*this};
    juce::Component::SafePointer<juce::Component> midi_learn_anchor;
    std::unique_ptr<juce::Component> open_editor;
    int open_editor_kind = -1;
    std::unique_ptr<Velkora_Ui_PlaybackPanel> playback_panel;
    std::unique_ptr<juce::Component> overlay;
    std::unique_ptr<juce::Component> credits;
    std::unique_ptr<CreditsPoper> credits_poper;
    std::unique_ptr<ChorusCleaner> chorus_cleaner;
    std::unique_ptr<ButtonFlasher> flasher;

    bool eq_shown = false;
    bool pointer_inside = false;
    bool last_shift = false;
    int last_program_info = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Velkora_Ui_Mainwindow)
};
}  // namespace velkora
