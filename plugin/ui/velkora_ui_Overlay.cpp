/*
 * Turns embedded SVG data into a drawable and paints it, scaled, over a translucent fill. Decoding
 * parses the XML, builds the drawable and then walks its component tree to replace the font of
 * each text. The overlay does this once in its constructor, while the target rectangle is worked
 * out from the current size at each paint, so resizing needs no new decode.
 */
#include "velkora_ui_Overlay.h"

#include "VelkoraUiResources.h"

namespace velkora
{
namespace
{
void set_face(juce::Component& component, const juce::Typeface::Ptr& face)
{
    if (auto* text = dynamic_cast<juce::DrawableText*>(&component))
    {
        // A picture's font size is the face's em size, as the parser read it.
        const juce::Font font = juce::Font(face).withPointHeight(text->getFont().getHeightInPoints());
        // Keeping the centre means a box at x 100, 80 wide, becomes x 110 when the new face needs
        // only 60.
        const juce::Rectangle<float> box = text->getBoundingBox().getBoundingBox();
        const float width = font.getStringWidthFloat(text->getText());
        // The box was measured in whatever face the system offered.
        text->setFont(font, false);
        text->setBoundingBox(juce::Parallelogram<float>(
            juce::Rectangle<float>(box.getCentreX() - width * 0.5f, box.getY(), width, box.getHeight())));
    }
    for (juce::Component* child : component.getChildren())
        set_face(*child, face);
}
}  // namespace

juce::Typeface::Ptr embedded_editor_face()
{
    return juce::Typeface::createSystemTypefaceFor(VelkoraUiResources::LatoSemibold_ttf,
                                                   static_cast<std::size_t>(VelkoraUiResources::LatoSemibold_ttfSize));
}

std::unique_ptr<juce::Drawable> decode_picture(const char* data, int size, juce::Typeface::Ptr face)
{
    const auto document = juce::parseXML(juce::String::fromUTF8(data, size));
    if (document == nullptr)
        return nullptr;
    std::unique_ptr<juce::Drawable> drawable = juce::Drawable::createFromSVG(*document);
    // A null face leaves the texts in the fonts the parser chose.
    if (drawable != nullptr && face != nullptr)
        set_face(*drawable, face);
    return drawable;
}

juce::Rectangle<float> fit_picture(juce::Rectangle<float> design, juce::Rectangle<float> area)
{
    // The smaller ratio wins: 1465 x 1235 into 1000 x 1000 scales by about 0.683, giving 1000 x
    // 843 with about 78 free above and below.
    return juce::RectanglePlacement(juce::RectanglePlacement::centred).appliedTo(design, area);
}

void draw_picture(juce::Graphics& g, const juce::Drawable& picture, juce::Rectangle<float> design,
                  juce::Rectangle<float> area)
{
    // Must use the same placement as fit_picture, or fitted_picture_area would no longer report
    // where the picture is drawn.
    const auto transform = juce::RectanglePlacement(juce::RectanglePlacement::centred).getTransformToFit(design, area);
    picture.draw(g, 1.0f, transform);
}

velkora_ui_Overlay::velkora_ui_Overlay()
    : picture(decode_picture(VelkoraUiResources::editor_map_svg, VelkoraUiResources::editor_map_svgSize,
                             embedded_editor_face()))
{
    // The fill has alpha 0xbc, about 74 percent, so what lies behind must still be painted.
    setOpaque(false);
    setInterceptsMouseClicks(false, false);
    setVisible(false);
}

juce::Rectangle<float> velkora_ui_Overlay::picture_area() const
{
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    return {PICTURE_LEFT * width, PICTURE_TOP * height, PICTURE_WIDTH_SHARE * width, PICTURE_HEIGHT_SHARE * height};
}

juce::Rectangle<float> velkora_ui_Overlay::fitted_picture_area() const
{
    return fit_picture(design_area(), picture_area());
}

juce::Rectangle<float> velkora_ui_Overlay::design_area()
{
    return {0.0f, 0.0f, static_cast<float>(PICTURE_WIDTH), static_cast<float>(PICTURE_HEIGHT)};
}

void velkora_ui_Overlay::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(FILL_COLOUR));
    // If decoding failed, only the fill appears.
    if (picture != nullptr)
        draw_picture(g, *picture, design_area(), picture_area());
}
}  // namespace velkora
