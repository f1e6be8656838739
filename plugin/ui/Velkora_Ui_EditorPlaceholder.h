#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velkora
{
// Stands in for a window that is opened and closed like the real one but has
// nothing in it yet: its title in the colours of the section it belongs to.
class Velkora_Ui_EditorPlaceholder : public juce::Component
{
public:
    Velkora_Ui_EditorPlaceholder(const juce::String& title, int theme_index);

    void paint(juce::Graphics& g) override;
    void resized() override;

    // A panel in its section's colours with an outline, as the editor's windows are drawn.
    static void paint_panel(juce::Graphics& g, juce::Component& panel);

private:
    juce::Label title_label;
};
}  // namespace velkora
