/*
 * Draws a themed rounded panel with a centred title in its upper part. The constructor stores the
 * theme index on both the panel and its label, and paint_panel() is static so that other
 * components can draw the same background.
 */
#include "Velkora_Ui_EditorPlaceholder.h"

#include "UiLookAndFeel.h"

namespace velkora
{
namespace
{
constexpr float CORNER = 10.0f;
constexpr float OUTLINE = 2.0f;
constexpr float TITLE_SHARE = 0.3f;
}  // namespace

Velkora_Ui_EditorPlaceholder::Velkora_Ui_EditorPlaceholder(const juce::String& title, int theme_index)
    : title_label(title, title)
{
    setOpaque(false);
    getProperties().set(UiLookAndFeel::THEME_INDEX, theme_index);
    title_label.getProperties().set(UiLookAndFeel::THEME_INDEX, theme_index);
    title_label.setJustificationType(juce::Justification::centred);
    title_label.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(title_label);
}

void Velkora_Ui_EditorPlaceholder::paint(juce::Graphics& g)
{
    paint_panel(g, *this);
}

void Velkora_Ui_EditorPlaceholder::paint_panel(juce::Graphics& g, juce::Component& panel)
{
    // Without a UiLookAndFeel there are no section colours, so nothing is drawn.
    auto* look = dynamic_cast<UiLookAndFeel*>(&panel.getLookAndFeel());
    if (look == nullptr)
        return;
    const SectionTheme& theme = look->theme_of(panel);
    // Inset by half the 2 pixel outline, so the stroke stays inside the bounds.
    const juce::Rectangle<float> area = panel.getLocalBounds().toFloat().reduced(OUTLINE * 0.5f);
    g.setColour(juce::Colour(theme.colours[SectionTheme::AREA_COLOUR]));
    g.fillRoundedRectangle(area, CORNER);
    g.setColour(juce::Colour(theme.colours[SectionTheme::AREA_FONT_COLOUR]));
    g.drawRoundedRectangle(area, CORNER, OUTLINE);
}

void Velkora_Ui_EditorPlaceholder::resized()
{
    // The title takes the top 30 percent: 60 of 200 pixels.
    title_label.setBounds(getLocalBounds().withHeight(juce::roundToInt(getHeight() * TITLE_SHARE)));
}
}  // namespace velkora
