#pragma once

#include "ButtonFlasher.h"
#include "UiLookAndFeel.h"
#include "Velkora_Ui_Refreshable.h"

#include "data/SectionTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <memory>
#include <optional>

namespace velkora
{
class VelkoraAudioProcessor;

// What the setup needs of the window it opens in.
class SetupHost
{
public:
    virtual ~SetupHost() = default;

    // The colour sets changed: the whole editor repaints now.
    virtual void colours_changed() = 0;
    // SD_2_show_tooltips changed: the tooltip window is made (3000 ms) or deleted to match.
    virtual void update_tooltip_window() = 0;
    // The settings file was read back: slider handling, tooltips and colours follow it.
    virtual void settings_reloaded() = 0;
    // May delete the setup; the setup touches nothing of itself afterwards.
    virtual void close_setup() = 0;
};

// The setup: the colours of every section, the colour themes, the editor's
// switches and slider handling, and the settings file. It lays itself out in
// any bounds, proportionally to its design size (the editor area).
class Velkora_Ui_GlobalSettings : public juce::Component,
                                  public Velkora_Ui_Refreshable,
                                  public juce::ComboBox::Listener,
                                  public juce::Button::Listener,
                                  public juce::Label::Listener,
                                  public ButtonFlasherOwner,
                                  private juce::ChangeListener
{
public:
    static constexpr int DESIGN_WIDTH = 1449;
    static constexpr int DESIGN_HEIGHT = 524;
    static constexpr int THEME = SectionThemes::SECTION_BACKGROUND;
    // The sets the user edits; the unassigned one only follows "FOR ALL".
    static constexpr int EDITABLE_SECTIONS = SectionThemes::SECTION_UNASSIGNED;
    static constexpr int ACTION_FLASHES = 2;
    // The theme box's first entry: the embedded default theme, never a file.
    static constexpr const char* DEFAULT_THEME = "DEFAULT";
    static constexpr int DEFAULT_THEME_ID = 1;

    enum Switch
    {
        SWITCH_ANIMATE_ENVS = 0,
        SWITCH_ANIMATE_SLIDERS,
        SWITCH_TOOLTIPS,
        SWITCH_COUNT
    };

    Velkora_Ui_GlobalSettings(VelkoraAudioProcessor& processor, Velkora_Ui_Refresher& refresher, SetupHost& host);
    ~Velkora_Ui_GlobalSettings() override;

    // Follows the settings and colour sets: switches, element colours, labels, the settings sliders.
    void refresh() override;

    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void labelTextChanged(juce::Label* label) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    void select_section(int section);
    void select_element(SectionTheme::Slot slot);
    int get_section() const { return section; }
    SectionTheme::Slot get_element() const { return element; }

    // "FFFFFFFF" (also with "#" or "0x", or six digits for an opaque colour); anything else is no colour.
    static std::optional<juce::Colour> parse_colour_text(const juce::String& text);
    static juce::String colour_text(juce::Colour colour);
    // The section clipboard is shared by every setup of the process; this forgets it.
    static void forget_section_clipboard();
    static bool has_section_clipboard();

    juce::TextButton& get_section_button(int index) { return *section_buttons[static_cast<std::size_t>(index)]; }
    juce::TextButton& get_element_button(SectionTheme::Slot slot)
    {
        return *element_buttons[static_cast<std::size_t>(slot)];
    }
    juce::TextButton& get_switch_button(Switch which) { return *switch_buttons[static_cast<std::size_t>(which)]; }
    juce::ColourSelector& get_colour_selector() { return colour_selector; }
    juce::Label& get_hex_label() { return hex_label; }
    juce::Label& get_section_label() { return section_label; }
    juce::Label& get_element_label() { return element_label; }
    juce::ComboBox& get_theme_box() { return theme_box; }
    juce::TextButton& get_for_all_button() { return for_all_button; }
    juce::TextButton& get_copy_colour_button() { return copy_colour_button; }
    juce::TextButton& get_paste_colour_button() { return paste_colour_button; }
    juce::TextButton& get_copy_section_button() { return copy_section_button; }
    juce::TextButton& get_paste_section_button() { return paste_section_button; }
    juce::TextButton& get_save_theme_button() { return save_theme_button; }
    juce::TextButton& get_save_as_theme_button() { return save_as_theme_button; }
    juce::TextButton& get_delete_theme_button() { return delete_theme_button; }
    juce::TextButton& get_load_settings_button() { return load_settings_button; }
    juce::TextButton& get_save_settings_button() { return save_settings_button; }
    juce::TextButton& get_close_button() { return close_button; }
    const ButtonFlasher* get_flasher() const { return flasher.get(); }

    void flasher_finished(ButtonFlasher& finished) override;

private:
    struct Placed
    {
        juce::Component* component;
        juce::Rectangle<int> design;
    };

    juce::TextButton& add_button(juce::TextButton& button, juce::Rectangle<int> design);
    juce::Label& add_label(juce::Label& label, juce::Rectangle<int> design);
    void place(juce::Component& component, juce::Rectangle<int> design);
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    // Writes the colour into the chosen element of the chosen section, or of every set with "FOR ALL".
    void apply_colour(juce::Colour colour);
    void apply_colour_text(const juce::String& text);
    void copy_section();
    void paste_section();
    void colours_loaded();
    juce::Colour chosen_colour() const;
    void show_chosen_colour();
    void refresh_colour_state();

    void refill_theme_box();
    void show_current_theme();
    void theme_chosen();
    void save_as_theme(const juce::String& name);
    void save_theme();
    void delete_theme();
    juce::String selected_theme() const;
    void report(juce::Button& button, bool success);

    static void set_colour_code(juce::Component& component, float code);

    SetupHost& host;
    int section = SectionThemes::SECTION_OSCILLATORS;
    SectionTheme::Slot element = SectionTheme::AREA_COLOUR;
    bool for_all = false;
    std::vector<Placed> placed;
    // The colours shown last, to repaint only after a change.
    SectionThemes shown_themes;

    std::array<std::unique_ptr<juce::TextButton>, EDITABLE_SECTIONS> section_buttons;
    std::array<int, EDITABLE_SECTIONS> section_of_button{};
    std::array<std::unique_ptr<juce::TextButton>, SectionTheme::SLOT_COUNT> element_buttons;
    std::array<std::unique_ptr<juce::TextButton>, SWITCH_COUNT> switch_buttons;
    std::array<std::unique_ptr<juce::Label>, UiLookAndFeel::SETTINGS_SLIDER_COUNT> slider_captions;
    juce::Label section_label;
    juce::Label element_label;
    juce::ColourSelector colour_selector;
    juce::Label hex_label;
    juce::TextButton copy_colour_button;
    juce::TextButton paste_colour_button;
    juce::Label section_colours_caption;
    juce::TextButton copy_section_button;
    juce::TextButton paste_section_button;
    juce::TextButton for_all_button;
    juce::Label themes_caption;
    juce::ComboBox theme_box;
    juce::TextButton save_theme_button;
    juce::TextButton save_as_theme_button;
    juce::TextButton delete_theme_button;
    juce::Label misc_caption;
    juce::Label audio_caption;
    juce::TextButton load_settings_button;
    juce::TextButton save_settings_button;
    juce::Label motto_label;
    juce::Label credit_label;
    juce::TextButton close_button;
    std::array<juce::Slider*, UiLookAndFeel::SETTINGS_SLIDER_COUNT> settings_sliders{};
    // Last: it hands its button back before the button goes.
    std::unique_ptr<ButtonFlasher> flasher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Velkora_Ui_GlobalSettings)
};
}  // namespace velkora
