#pragma once

#include "MidiLearnRouter.h"
#include "data/SectionTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace velkora
{
class LookAndFeelSettings;
class VelkoraSynthData;

// The open editor, told when the slider-handling settings change.
class SliderHandlingListener
{
public:
    virtual ~SliderHandlingListener() = default;

    virtual void slider_handling_changed() = 0;
};

// The editor's one drawing style. Every colour comes from the section colour
// sets of the synth data and from a few properties each component carries
// (keys below). It is never installed as the process-wide default: each editor
// and its tooltip window are given it explicitly, so two instances with
// different themes do not paint with each other's colours.
class UiLookAndFeel : public juce::LookAndFeel_V2, public juce::Slider::Listener, public LearnHighlight
{
public:
    // Component property keys.
    static const juce::Identifier THEME_INDEX;  // int, index into the colour sets, absent = 0
    static const juce::Identifier SLIDER_KIND;  // int, 0 front, 2 back, 1 and 3 modulation (3 bipolar)
    static const juce::Identifier USE_OWN_COLOUR;  // bool, a button keeps its own JUCE button colour
    static const juce::Identifier INVERTED_LABEL;  // bool, a label swaps area and font colour
    static const juce::Identifier KNOB_TEXT_MODE;  // int, 1 prints the knob text inside a rotary slider
    static const juce::Identifier COLOUR_CODE;  // float, colour role of a button or label
    static const juce::Identifier KNOB_TEXT;  // string, value part "@" unit part

    static constexpr int SLIDER_KIND_FRONT = 0;
    static constexpr int SLIDER_KIND_MODULATION = 1;
    static constexpr int SLIDER_KIND_BACK = 2;
    static constexpr int SLIDER_KIND_BIPOLAR = 3;
    static constexpr int KNOB_TEXT_INSIDE = 1;

    static constexpr float EDITOR_FONT_HEIGHT = 15.0f;
    static constexpr float TOOLTIP_FONT_HEIGHT = 15.0f;
    static constexpr float TOOLTIP_TEXT_WIDTH = 530.0f;
    // Shown under every tooltip.
    static constexpr const char* TOOLTIP_HINT =
        "\n\n_________________________________________________________________________\n\n"
        "NERVES ARE ON THE EDGE?\n-----------------------\nTool tips you can disable in the setup.";

    static constexpr int ALERT_BOX_WINDOW_FLAGS = juce::ComponentPeer::windowAppearsOnTaskbar
                                                  | juce::ComponentPeer::windowHasDropShadow;
    static constexpr int SLIDER_POPUP_PLACEMENT = juce::BubbleComponent::above | juce::BubbleComponent::below
                                                  | juce::BubbleComponent::left | juce::BubbleComponent::right;

    enum SettingsSlider
    {
        SMOOTH_MOTOR_TIME_SLIDER = 0,
        SENSI_LINEAR_SLIDER,
        SENSI_ROTARY_SLIDER,
        PICKUP_OFFSET_SLIDER,
        SETTINGS_SLIDER_COUNT
    };

    // A title bar button: a grey disc with the button's shape on it.
    class GlassWindowButton : public juce::Button
    {
    public:
        GlassWindowButton(const juce::String& name, juce::Colour colour, const juce::Path& normal_shape,
                          const juce::Path& toggled_shape);

        juce::Colour get_colour() const { return colour; }

        void paintButton(juce::Graphics& g, bool should_draw_highlighted, bool should_draw_down) override;

    private:
        juce::Colour colour;
        juce::Path normal_shape;
        juce::Path toggled_shape;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GlassWindowButton)
    };

    // The synth data holds the colour sets and interface switches it draws from.
    explicit UiLookAndFeel(VelkoraSynthData& synth_data);
    ~UiLookAndFeel() override;

    UiLookAndFeel(const UiLookAndFeel&) = delete;
    UiLookAndFeel& operator=(const UiLookAndFeel&) = delete;

    SectionThemes& get_themes();
    const SectionThemes& get_themes() const;
    // The set named by the component's theme index (0 when absent, the
    // unassigned set when out of range).
    const SectionTheme& theme_of(const juce::Component& component) const;
    // The label text column of the colour codes.
    static juce::Colour colour_by_code(const SectionTheme& theme, float code);
    static juce::Colour colour_of(const SectionTheme& theme, SectionTheme::Slot slot);

    LookAndFeelSettings& get_settings();

    juce::Font editor_font(float height) const;
    juce::Font tooltip_font(float height) const;
    // The tip as the tooltip window shows it: with the hint appended.
    static juce::String tooltip_text(const juce::String& tip);

    // Smooth motor time, linear sensitivity, rotary sensitivity, pickup offset;
    // shown by the global settings window, owned here.
    std::array<juce::Slider*, SETTINGS_SLIDER_COUNT> settings_sliders();
    // Null while no editor is open.
    void set_main_window(SliderHandlingListener* window) { main_window = window; }
    juce::Component* get_highlighted_component() const { return highlighted_component.getComponent(); }

    // The JUCE colour identifiers that follow the theme (the keyboard's and
    // the text editor's); call again after the colour sets changed.
    void apply_theme_colours();

    // LearnHighlight (message thread).
    void set_highlighted_component(juce::Component* component) override;
    void clear_highlighted_component(juce::Component* component) override;

    // Slider::Listener: the four settings sliders.
    void sliderValueChanged(juce::Slider* slider) override;

    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;

    // Button
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background_colour,
                              bool should_draw_highlighted, bool should_draw_down) override;
    juce::Font getTextButtonFont(juce::TextButton& button, int button_height) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool should_draw_highlighted,
                        bool should_draw_down) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool should_draw_highlighted,
                          bool should_draw_down) override;
    void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                     bool is_enabled, bool should_draw_highlighted, bool should_draw_down) override;

    // TextEditor
    void fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    juce::CaretComponent* createCaretComponent(juce::Component* key_focus_owner) override;

    // AlertWindow
    juce::AlertWindow* createAlertWindow(const juce::String& title, const juce::String& message,
                                         const juce::String& button_1, const juce::String& button_2,
                                         const juce::String& button_3, juce::MessageBoxIconType icon_type,
                                         int button_count, juce::Component* associated_component) override;
    void drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& text_area,
                      juce::TextLayout& text_layout) override;
    int getAlertBoxWindowFlags() override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    // PopupMenu
    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool is_separator, bool is_active,
                           bool is_highlighted, bool is_ticked, bool has_sub_menu, const juce::String& text,
                           const juce::String& shortcut_key_text, const juce::Drawable* icon,
                           const juce::Colour* text_colour) override;
    void drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                    const juce::String& section_name) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow(juce::Graphics& g, int width, int height, bool is_scroll_up_arrow) override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool is_separator, int standard_menu_item_height,
                                   int& ideal_width, int& ideal_height) override;

    // ComboBox
    void drawComboBox(juce::Graphics& g, int width, int height, bool is_mouse_button_down, int button_x, int button_y,
                      int button_w, int button_h, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    juce::Label* createComboBoxTextBox(juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;

    // Label
    void drawLabel(juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont(juce::Label& label) override;

    // Slider
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float slider_pos,
                          float min_slider_pos, float max_slider_pos, juce::Slider::SliderStyle style,
                          juce::Slider& slider) override;
    void drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height, float slider_pos,
                                    float min_slider_pos, float max_slider_pos, juce::Slider::SliderStyle style,
                                    juce::Slider& slider) override;
    void drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height, float slider_pos,
                               float min_slider_pos, float max_slider_pos, juce::Slider::SliderStyle style,
                               juce::Slider& slider) override;
    int getSliderThumbRadius(juce::Slider& slider) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float slider_pos,
                          float rotary_start_angle, float rotary_end_angle, juce::Slider& slider) override;
    juce::Font getSliderPopupFont(juce::Slider& slider) override;
    int getSliderPopupPlacement(juce::Slider& slider) override;

    // ResizableWindow
    void drawCornerResizer(juce::Graphics& g, int w, int h, bool is_mouse_over, bool is_mouse_dragging) override;
    void fillResizableWindowBackground(juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border,
                                       juce::ResizableWindow& window) override;
    void drawResizableWindowBorder(juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border,
                                   juce::ResizableWindow& window) override;

    // DocumentWindow
    void drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int title_space_x,
                                    int title_space_w, const juce::Image* icon, bool draw_title_text_on_left) override;
    juce::Button* createDocumentWindowButton(int button_type) override;
    void positionDocumentWindowButtons(juce::DocumentWindow& window, int title_bar_x, int title_bar_y, int title_bar_w,
                                       int title_bar_h, juce::Button* minimise_button, juce::Button* maximise_button,
                                       juce::Button* close_button, bool position_title_bar_buttons_on_left) override;

    // TooltipWindow
    juce::Rectangle<int> getTooltipBounds(const juce::String& tip_text, juce::Point<int> screen_pos,
                                          juce::Rectangle<int> parent_area) override;
    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;

private:
    juce::Colour button_background_colour(const juce::Button& button, bool should_draw_down) const;
    juce::Colour button_text_colour(const juce::Button& button) const;
    juce::Colour label_text_colour(const juce::Label& label) const;
    juce::Colour track_colour(const juce::Slider& slider) const;
    juce::Colour highlight_colour() const;
    bool is_highlighted(const juce::Component& component) const;
    const SectionTheme& background_theme() const;
    void draw_knob_text(juce::Graphics& g, juce::Rectangle<float> knob, juce::Slider& slider, juce::Colour colour);
    void draw_knob_waveform(juce::Graphics& g, juce::Rectangle<float> knob, float shape, juce::Colour colour);
    juce::TextLayout tooltip_layout(const juce::String& tip, juce::Colour colour) const;
    void init_settings_sliders();
    void set_colour_identifiers();

    VelkoraSynthData& synth_data;
    LookAndFeelSettings& settings;
    SliderHandlingListener* main_window = nullptr;
    juce::Component::SafePointer<juce::Component> highlighted_component;
    juce::Typeface::Ptr editor_typeface;
    juce::Typeface::Ptr tooltip_typeface;
    std::array<juce::Slider, SETTINGS_SLIDER_COUNT> settings_slider_array;
};
}  // namespace velkora
