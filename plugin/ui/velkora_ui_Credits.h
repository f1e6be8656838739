#pragma once

#include "Velkora_Ui_Refreshable.h"

#include "data/SectionTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace velkora
{
class VelkoraAudioProcessor;

// What Velkora is made of and under which licences, below our logo. Shown
// over the window from the logo's hover trigger or the shortcuts; it never
// takes the mouse, so it cannot hide the trigger from itself. Starts hidden.
class velkora_ui_Credits : public juce::Component, public Velkora_Ui_Refreshable
{
public:
    // The main window centres it at this size, scaled like everything else.
    static constexpr int DESIGN_WIDTH = 560;
    static constexpr int DESIGN_HEIGHT = 640;
    static constexpr int THEME = SectionThemes::SECTION_BACKGROUND;
    static constexpr int LOGO_WIDTH = 640;
    static constexpr int LOGO_HEIGHT = 220;

    struct Entry
    {
        const char* name;
        const char* role;
    };
    static constexpr std::array<Entry, 5> ENTRIES{{
        {"Velkora", "synthesizer, sounds, themes and pictures: the Velkora project"},
        {"JUCE 7", "application framework, under its licence (GPLv3 or commercial)"},
        {"CLAP headers", "plug-in interface, under the MIT licence"},
        {"Lato Semibold", "editor face, under the SIL Open Font License 1.1"},
        {"Source Code Pro Medium", "tooltip face, under the SIL Open Font License 1.1"},
    }};
    static constexpr const char* THANKS_CAPTION = "SPECIAL THANKS TO";
    static constexpr const char* THANKS = "everyone who plays it, tests it and shares sounds";

    // The processor has made its refresher (it makes it with the first editor).
    explicit velkora_ui_Credits(VelkoraAudioProcessor& processor);
    ~velkora_ui_Credits() override;

    // Repaints when the colours changed while shown.
    void refresh() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // "Version: 1.1 Built: <date> <time>".
    static juce::String version_line();
    const juce::Drawable* get_logo() const { return logo.get(); }
    juce::Rectangle<float> logo_area() const;
    const juce::OwnedArray<juce::Label>& get_labels() const { return labels; }

private:
    juce::OwnedArray<juce::Label> labels;
    std::vector<juce::Rectangle<int>> label_designs;
    std::unique_ptr<juce::Drawable> logo;
    SectionTheme shown_theme;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(velkora_ui_Credits)
};

// Lies over the logo of the main window: hovering it shows the credits while
// tooltips are on (or always when forced); leaving it hides them.
class CreditsPoper : public juce::Component
{
public:
    CreditsPoper(velkora_ui_Credits& credits, std::function<bool()> tooltips_on);

    void set_forced(bool state) { forced = state; }
    bool is_forced() const { return forced; }

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

private:
    velkora_ui_Credits& credits;
    std::function<bool()> tooltips_on;
    bool forced = false;
};
}  // namespace velkora
