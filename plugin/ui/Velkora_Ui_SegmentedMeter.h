#pragma once

#include "Velkora_Ui_Refreshable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

namespace velkora
{
// The output level in nine segments of 3 dB, the seventh at 0 dB. The audio
// thread feeds it under the processor's meter lock; the refresher decays and
// draws it. Two pre-rendered strips, so a repaint is two image copies.
class Velkora_Ui_SegmentedMeter : public juce::Component, public Velkora_Ui_Refreshable
{
public:
    static constexpr int SEGMENTS = 9;
    static constexpr int RUN_LENGTH = 2048;

    explicit Velkora_Ui_SegmentedMeter(Velkora_Ui_Refresher& refresher);

    // Audio thread: a block's left channel.
    void process_samples(const float* samples, int count);

    void refresh() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void moved() override;

    float get_level() const { return level.load(std::memory_order_relaxed); }
    int get_lit_segments() const { return lit_segments; }

    // Segments lit by a level: one per 3 dB, rounded half to even, none for silence.
    static int segments_for_level(float level);

private:
    enum ImageColour
    {
        LOW = 0,
        MIDDLE,
        HIGH,
        BACKGROUND,
        IMAGE_COLOUR_COUNT
    };

    std::array<juce::Colour, IMAGE_COLOUR_COUNT> current_colours() const;
    void rebuild_images();

    // Audio thread only.
    float running_peak = 0.0f;
    int sample_counter = 0;
    // Raised by the audio thread, decayed by the message thread: a lost update
    // only costs one frame of display.
    std::atomic<float> level{0.0f};

    int lit_segments = 0;
    int painted_segments = -1;
    juce::Image on_image;
    juce::Image off_image;
    std::array<juce::Colour, IMAGE_COLOUR_COUNT> image_colours{};
    bool force_repaint = true;
};
}  // namespace velkora
