#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

// Drawing checks: render into a software ARGB image and read its pixels.
namespace velkora::ui_test
{
inline juce::Image blank_image(int width, int height)
{
    // The true flag clears the image to transparent, so any alpha found later came from drawing.
    return juce::Image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

inline juce::Image render(juce::Component& component)
{
    juce::Image image = blank_image(component.getWidth(), component.getHeight());
    juce::Graphics g(image);
    // Paints child components too; true ignores the component's own alpha level, so a faded
    // component still renders at full strength.
    component.paintEntireComponent(g, true);
    return image;
}

// Largest difference of any channel, alpha included.
inline int colour_distance(juce::Colour a, juce::Colour b)
{
    // The 8-bit channels promote to int before subtracting, so 10 - 12 gives -2 and a distance of
    // 2, not a wrapped 254.
    return std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                     std::abs(a.getBlue() - b.getBlue()), std::abs(a.getAlpha() - b.getAlpha())});
}

// Reading back a premultiplied pixel rounds each channel by a step or two.
constexpr int PIXEL_TOLERANCE = 2;

inline ::testing::AssertionResult colour_near(juce::Colour actual, juce::Colour expected,
                                              int tolerance = PIXEL_TOLERANCE)
{
    if (colour_distance(actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.toDisplayString(true) << ", expected "
                                         << expected.toDisplayString(true);
}

// The most opaque pixel of a drawing on a transparent image: the inside of a glyph stroke.
inline juce::Colour most_opaque_pixel(const juce::Image& image)
{
    // Stays the result when no pixel has alpha above 0; on ties the first pixel in row order wins.
    juce::Colour best = juce::Colours::transparentBlack;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const juce::Colour pixel = image.getPixelAt(x, y); pixel.getAlpha() > best.getAlpha())
                best = pixel;
    return best;
}

inline int count_pixels_near(const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area,
                             int tolerance = PIXEL_TOLERANCE)
{
    // Clipping keeps out-of-range coordinates from being counted as transparent matches.
    area = area.getIntersection(image.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (colour_distance(image.getPixelAt(x, y), colour) <= tolerance)
                ++count;
    return count;
}

inline int count_visible_pixels(const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection(image.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 0)
                ++count;
    return count;
}

// The editor's tests run the message loop on their own thread, for timers and async updates.
inline void run_message_loop(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Dispatches messages until done answers true or the time is up; answers done.
inline bool run_message_loop_until(const std::function<bool()>& done, int timeout_ms)
{
    constexpr int slice_ms = 5;
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeout_ms);
    while (!done() && juce::Time::getMillisecondCounter() < deadline)
        run_message_loop(slice_ms);
    return done();
}

#ifdef UI_SNAPSHOT_DIR
inline juce::File write_snapshot(const juce::Image& image, const juce::String& name)
{
    const juce::File folder(UI_SNAPSHOT_DIR);
    folder.createDirectory();
    const juce::File file = folder.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat().writeImageToStream(image, stream);
    return file;
}
#endif
}  // namespace velkora::ui_test
