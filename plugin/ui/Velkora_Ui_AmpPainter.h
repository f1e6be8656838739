#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace velkora
{
class EndlessBuffer;
class Parameter;
class ScopeBuffers;
class UiLookAndFeel;
class VelkoraAudioProcessor;
class VelkoraSynthData;

// The oscilloscope: the last moments of up to twelve signals of the voice,
// each in its section's colour, started at a cycle of oscillator 1 so that a
// periodic sound stands still. It owns the tracks the audio thread fills and
// registers them with the processor for as long as it exists.
class Velkora_Ui_AmpPainter : public juce::Component,
                              public juce::Timer,
                              public juce::Slider::Listener,
                              public juce::Button::Listener
{
public:
    static constexpr int DESIGN_WIDTH = 1465;
    static constexpr int DESIGN_HEIGHT = 200;
    static constexpr int TIMER_MS = 50;

    // In drawing order.
    enum Signal
    {
        OSC_1 = 0,
        OSC_2,
        OSC_3,
        EQ_OUT,
        FLT_1,
        FLT_MOD_1,
        FLT_2,
        FLT_MOD_2,
        FLT_3,
        FLT_MOD_3,
        MAIN_OUT,
        AMP_ENV,
        SIGNAL_COUNT
    };

    // Message thread, with the processor's look and feel made (an editor is open).
    explicit Velkora_Ui_AmpPainter(VelkoraAudioProcessor& processor);
    // Takes the tracks away from the processor before they go.
    ~Velkora_Ui_AmpPainter() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void sliderValueChanged(juce::Slider* slider) override;
    void buttonClicked(juce::Button* button) override;

    // Each switch shows its curve colour while on, the arpeggiator set's plain look while off.
    void update_switch_looks();

    ScopeBuffers& get_buffers() const { return *buffers; }
    juce::TextButton& get_switch(Signal signal) { return switches[static_cast<std::size_t>(signal)]; }
    juce::Slider& get_range_slider() { return range_slider; }
    Parameter& get_switch_parameter(Signal signal) const
    {
        return *switch_parameters[static_cast<std::size_t>(signal)];
    }
    juce::Colour signal_colour(Signal signal) const;
    // In the component's own coordinates at its current size.
    juce::Rectangle<int> get_plot_area() const;
    juce::Rectangle<int> get_curve_area() const;

private:
    juce::Rectangle<int> scaled(juce::Rectangle<float> design) const;
    juce::Point<float> scaled(juce::Point<float> design) const;
    const EndlessBuffer& track_of(Signal signal) const;
    // Where every curve starts: the nearest cycle mark at or before the
    // window's start, or the window's start when there is none.
    int find_start(int samples) const;
    void draw_curve(juce::Graphics& g, const EndlessBuffer& track, int start, int samples, juce::Colour colour) const;
    void draw_centre_marks(juce::Graphics& g) const;

    VelkoraAudioProcessor& processor;
    VelkoraSynthData& synth_data;
    UiLookAndFeel& look_and_feel;
    std::unique_ptr<ScopeBuffers> buffers;
    std::array<Parameter*, SIGNAL_COUNT> switch_parameters{};
    std::array<juce::TextButton, SIGNAL_COUNT> switches;
    juce::Slider range_slider;
    bool painting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Velkora_Ui_AmpPainter)
};
}  // namespace velkora
