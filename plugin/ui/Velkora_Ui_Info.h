#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velkora
{
// The version the editor shows (setup caption, build info, credits).
inline constexpr const char* VELKORA_VERSION = "1.1";

// The editor's windows: a rounded panel in the colours of the component's set.
void paint_editor_panel(juce::Graphics& g, juce::Component& panel);

// How this plug-in was built: version and build machine, date, time and
// compiler, one line each, with "COPY" to the clipboard. Lays itself out in
// any bounds, proportionally to its design size (the editor area).
class Velkora_Ui_Info : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int DESIGN_WIDTH = 1449;
    static constexpr int DESIGN_HEIGHT = 524;
    static constexpr int THEME = 7;  // the background set

    Velkora_Ui_Info();
    ~Velkora_Ui_Info() override;

    // "1.1 on Linux x86_64", "<date> at <time> using GCC 12.2.0".
    static juce::StringArray build_info();
    // The build date and time as the compiler saw them.
    static juce::String build_date();
    static juce::String build_time();

    void buttonClicked(juce::Button* button) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::TextButton& get_copy_button() { return copy_button; }
    const juce::OwnedArray<juce::Label>& get_lines() const { return lines; }

private:
    juce::Label title;
    juce::OwnedArray<juce::Label> lines;
    juce::TextButton copy_button;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Velkora_Ui_Info)
};
}  // namespace velkora
