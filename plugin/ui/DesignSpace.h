#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velkora
{
// Every editor window is laid out at its own design size and scaled as a
// whole: these turn its design units into the component's pixels.
inline juce::AffineTransform design_scale(const juce::Component& component, int design_width, int design_height)
{
    return juce::AffineTransform::scale(static_cast<float>(component.getWidth()) / static_cast<float>(design_width),
                                        static_cast<float>(component.getHeight()) / static_cast<float>(design_height));
}

inline juce::Rectangle<float> design_to_pixels(const juce::Component& component, int design_width, int design_height,
                                               juce::Rectangle<float> design)
{
    return design.transformedBy(design_scale(component, design_width, design_height));
}

// Whole pixels covering the scaled rectangle.
inline juce::Rectangle<int> design_to_pixels(const juce::Component& component, int design_width, int design_height,
                                             juce::Rectangle<int> design)
{
    return design_to_pixels(component, design_width, design_height, design.toFloat()).getSmallestIntegerContainer();
}
}  // namespace velkora
