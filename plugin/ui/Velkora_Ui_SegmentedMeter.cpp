/*
 * Turns a stream of samples into a row of lit and unlit segments. Sample peaks are gathered in
 * runs and raise a shared atomic level, which each refresh converts to a segment count and then
 * lets fall. Painting combines two strips rendered beforehand, one fully lit and one fully unlit,
 * and renders them again when the size or the theme colours change.
 */
#include "Velkora_Ui_SegmentedMeter.h"

#include "UiLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace velkora
{
namespace
{
constexpr float DECIBELS_PER_SEGMENT = 3.0f;
constexpr float SEGMENT_AT_ZERO_DB = 7.0f;
// Applied to the linear level, so each tick lowers the display by about 1.9 dB.
constexpr float FALL_BACK_PER_TICK = 0.8f;
// Segments 1-4, 5-7 and 8-9 take the three signal colours.
constexpr int LAST_LOW_SEGMENT = 4;
constexpr int LAST_MIDDLE_SEGMENT = 7;
constexpr float LIT_KEEP = 0.8f;         // a lit segment keeps 80 % of its distance to white
constexpr float UNLIT_HALF = 0.5f;      // unlit segments start from half brightness
constexpr float UNLIT_FILL = 0.7692308f;
constexpr float UNLIT_OUTLINE = 0.625f;
constexpr int SEGMENT_GAP = 2;

juce::Colour scaled(juce::Colour colour, float factor)
{
    // Factors from 0 to 1 keep the product within a byte; the cast drops the fraction.
    const auto channel = [factor](juce::uint8 c) { return static_cast<juce::uint8>(static_cast<float>(c) * factor); };
    return juce::Colour(channel(colour.getRed()), channel(colour.getGreen()), channel(colour.getBlue()),
                        colour.getAlpha());
}

juce::Colour brightened(juce::Colour colour)
{
    // Works on the distance to white: channel 100 is 155 away, keeps 124 of that and becomes 131,
    // while 0 becomes 51.
    const auto channel = [](juce::uint8 c)
    { return static_cast<juce::uint8>(255.0f - (255.0f - static_cast<float>(c)) * LIT_KEEP); };
    return juce::Colour(channel(colour.getRed()), channel(colour.getGreen()), channel(colour.getBlue()),
                        colour.getAlpha());
}
}  // namespace

Velkora_Ui_SegmentedMeter::Velkora_Ui_SegmentedMeter(Velkora_Ui_Refresher& owner)
    : Velkora_Ui_Refreshable(owner)
{
    // An opaque component has to cover its whole area itself, which the fillAll in paint does.
    setOpaque(true);
    getProperties().set(UiLookAndFeel::THEME_INDEX, SectionThemes::SECTION_MASTER_OUT);
}

void Velkora_Ui_SegmentedMeter::process_samples(const float* samples, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // The peak and the counter outlive the call, so a run of RUN_LENGTH samples may span
        // several blocks, and one block may complete several runs.
        running_peak = std::max(running_peak, std::abs(samples[i]));
        if (++sample_counter >= RUN_LENGTH)
        {
            // A quieter run leaves the level alone; falling is left to refresh().
            if (running_peak > level.load(std::memory_order_relaxed))
                level.store(running_peak, std::memory_order_relaxed);
            running_peak = 0.0f;
            sample_counter = 0;
        }
    }
}

int Velkora_Ui_SegmentedMeter::segments_for_level(float value)
{
    // The negated comparison sends NaN here too, along with zero and negative values, before the
    // logarithm is taken.
    if (!(value > 0.0f))
        return 0;
    // Level 1.0 gives 7; level 0.5 is about -6 dB, so -2 + 7 gives 5. The clamp comes before the
    // integer cast, so even an infinite level ends at 9.
    const float segments = std::nearbyint(std::log10(value) * 20.0f / DECIBELS_PER_SEGMENT + SEGMENT_AT_ZERO_DB);
    return static_cast<int>(std::clamp(segments, 0.0f, static_cast<float>(SEGMENTS)));
}

void Velkora_Ui_SegmentedMeter::refresh()
{
    const float current = level.load(std::memory_order_relaxed);
    lit_segments = segments_for_level(current);
    // The count above uses the level before this decay, so a new peak is shown at full height for
    // its first tick.
    level.store(current * FALL_BACK_PER_TICK, std::memory_order_relaxed);
    if (lit_segments != painted_segments || force_repaint)
    {
        painted_segments = lit_segments;
        repaint();
    }
}

std::array<juce::Colour, Velkora_Ui_SegmentedMeter::IMAGE_COLOUR_COUNT>
Velkora_Ui_SegmentedMeter::current_colours() const
{
    const SectionTheme& master = look_and_feel.get_themes()[SectionThemes::SECTION_MASTER_OUT];
    return {juce::Colour(master.colours[SectionTheme::OSZI_1]), juce::Colour(master.colours[SectionTheme::OSZI_2]),
            juce::Colour(master.colours[SectionTheme::OSZI_3]),
            juce::Colour(master.colours[SectionTheme::BUTTON_OFF_COLOUR])};
}

void Velkora_Ui_SegmentedMeter::rebuild_images()
{
    // Stored before the size check, so that paint has a background colour even without strips and
    // does not find a colour difference on each call.
    image_colours = current_colours();
    force_repaint = true;
    const int width = getWidth();
    const int height = getHeight();
    if (width <= 0 || height <= 0)
    {
        on_image = {};
        off_image = {};
        return;
    }
    on_image = juce::Image(juce::Image::ARGB, width, height, true);
    off_image = juce::Image(juce::Image::ARGB, width, height, true);
    juce::Graphics on(on_image);
    juce::Graphics off(off_image);
    // At width 100 the step is 11 pixels: segment 1 starts at x = 89, segment 9 at x = 1, and each
    // is 9 wide after the gap.
    const float step = static_cast<float>(width - 1) / SEGMENTS;
    for (int segment = 1; segment <= SEGMENTS; ++segment)
    {
        const juce::Colour colour = segment <= LAST_LOW_SEGMENT      ? image_colours[LOW]
                                    : segment <= LAST_MIDDLE_SEGMENT ? image_colours[MIDDLE]
                                                                     : image_colours[HIGH];
        // Segment 1 at the right end: painting turns the strip round.
        const juce::Rectangle<float> area(static_cast<float>(width) - static_cast<float>(segment) * step, 1.0f,
                                          step - SEGMENT_GAP, static_cast<float>(height - SEGMENT_GAP));
        on.setColour(brightened(colour));
        on.fillRect(area);
        // Both unlit shades derive from this half value: channel 200 becomes 100, then 76 for the
        // fill and 62 for the darker outline.
        const juce::Colour half = scaled(colour, UNLIT_HALF);
        off.setColour(scaled(half, UNLIT_FILL));
        off.fillRect(area);
        off.setColour(scaled(half, UNLIT_OUTLINE));
        off.drawRect(area, 1.0f);
    }
}

void Velkora_Ui_SegmentedMeter::resized()
{
    rebuild_images();
}

void Velkora_Ui_SegmentedMeter::moved()
{
    // Lets the next tick repaint although the segment count may be the same.
    force_repaint = true;
}

void Velkora_Ui_SegmentedMeter::paint(juce::Graphics& g)
{
    if (current_colours() != image_colours)
        rebuild_images();
    // Cleared after the possible rebuild, which sets the flag again; in the other order the next
    // tick would repaint needlessly.
    force_repaint = false;
    g.fillAll(image_colours[BACKGROUND]);
    if (!on_image.isValid())
        return;
    const int width = getWidth();
    // Five of nine segments at width 100 give 55.6, rounded to 56 lit columns and leaving 44 dark
    // ones.
    const int lit_width = juce::roundToInt(static_cast<float>(lit_segments) / SEGMENTS
                                           * static_cast<float>(on_image.getWidth()));
    const juce::Graphics::ScopedSaveState state(g);
    // Half a turn about the centre maps x to width - x, so segment 1 appears at the left and the
    // strips' left columns at the right.
    g.addTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::pi, static_cast<float>(width) * 0.5f,
                                                   static_cast<float>(getHeight()) * 0.5f));
    g.drawImageAt(on_image, 0, 0);
    const int dark_width = width - std::min(lit_width, width);
    // The unlit strip goes over the lit one from column 0, which after the turn is the right end,
    // where the highest segments are.
    if (dark_width > 0)
        g.drawImage(off_image, 0, 0, dark_width, getHeight(), 0, 0, dark_width, getHeight());
}
}  // namespace velkora
