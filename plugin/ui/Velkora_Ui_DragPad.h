#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace velkora
{
class SectionThemes;
class VelkoraSynthData;
class Velkora_Ui_DragPad;

// The pad's mouse: a drag sends all four morph sliders towards the mix under
// the pointer, a double click back to their left sides, each over the global
// morph motor time.
class DragPad : public juce::Component
{
public:
    DragPad(VelkoraSynthData& synth_data, Velkora_Ui_DragPad& pad);

    // The four morph slider targets for a pad position (0 to 1 each, clamped).
    static std::array<float, 4> targets_at(float x, float y);

    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

private:
    void ramp_to(const std::array<float, 4>& targets);

    VelkoraSynthData& synth_data;
    Velkora_Ui_DragPad& pad;
};

// Draws the pad's ball; its child takes the mouse.
class Velkora_Ui_DragPad : public juce::Component
{
public:
    static constexpr int DESIGN_WIDTH = 80;
    static constexpr int DESIGN_HEIGHT = 130;
    static constexpr float CENTRE = 0.5f;

    Velkora_Ui_DragPad(VelkoraSynthData& synth_data, const SectionThemes& themes);

    void set_position(float x, float y);
    juce::Point<float> get_position() const { return position; }
    DragPad& get_drag_pad() { return drag_pad; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    const SectionThemes& themes;
    juce::Point<float> position{CENTRE, CENTRE};
    DragPad drag_pad;
};
}  // namespace velkora
