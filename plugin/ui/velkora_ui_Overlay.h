#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace velkora
{
// Decodes an embedded SVG picture. Its texts are set in the embedded editor
// face (kept centred where they were), so the picture looks the same whether
// or not the system has that face. Null when the data is no picture.
std::unique_ptr<juce::Drawable> decode_picture(const char* data, int size, juce::Typeface::Ptr face);

// The embedded editor face, for decode_picture.
juce::Typeface::Ptr embedded_editor_face();

// The picture's design area fitted into the area, centred, proportions kept.
juce::Rectangle<float> fit_picture(juce::Rectangle<float> design, juce::Rectangle<float> area);
// Draws the picture's design area (not whatever its contents cover) into the area that way.
void draw_picture(juce::Graphics& g, const juce::Drawable& picture, juce::Rectangle<float> design,
                  juce::Rectangle<float> area);

// The map of the editor's sections and keys, shown over the whole window
// (ctrl + W). Decoded once; starts hidden and never takes the mouse.
class velkora_ui_Overlay : public juce::Component
{
public:
    static constexpr int PICTURE_WIDTH = 1465;
    static constexpr int PICTURE_HEIGHT = 1235;
    static constexpr juce::uint32 FILL_COLOUR = 0xbc292929;
    // Where the picture goes, as shares of the window.
    static constexpr float PICTURE_LEFT = 0.0075f;
    static constexpr float PICTURE_TOP = 0.0567f;
    static constexpr float PICTURE_WIDTH_SHARE = 0.9911f;
    static constexpr float PICTURE_HEIGHT_SHARE = 0.7668f;

    velkora_ui_Overlay();

    void paint(juce::Graphics& g) override;

    // The rectangle the picture is fitted into, and where its design area lands in it.
    juce::Rectangle<float> picture_area() const;
    juce::Rectangle<float> fitted_picture_area() const;
    const juce::Drawable* get_picture() const { return picture.get(); }

private:
    static juce::Rectangle<float> design_area();

    std::unique_ptr<juce::Drawable> picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(velkora_ui_Overlay)
};
}  // namespace velkora
