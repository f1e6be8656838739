#pragma once

#include "UiLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velkora
{
// Writes a button's colour code and toggle state, repainting only on a change.
inline void show_state(juce::Button& button, float code, bool on)
{
    juce::NamedValueSet& properties = button.getProperties();
    bool changed = false;
    if (const juce::var* current = properties.getVarPointer(UiLookAndFeel::COLOUR_CODE);
        current == nullptr || static_cast<float>(*current) != code)
    {
        properties.set(UiLookAndFeel::COLOUR_CODE, code);
        changed = true;
    }
    if (button.getToggleState() != on)
    {
        button.setToggleState(on, juce::dontSendNotification);
        changed = true;
    }
    if (changed)
        button.repaint();
}

// The theme index on a component and everything inside it.
inline void set_theme_index_deep(juce::Component& component, int theme_index)
{
    component.getProperties().set(UiLookAndFeel::THEME_INDEX, theme_index);
    for (juce::Component* child : component.getChildren())
        set_theme_index_deep(*child, theme_index);
}
}  // namespace velkora
