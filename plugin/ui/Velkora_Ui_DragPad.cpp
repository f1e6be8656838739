/*
 * Turns a pointer position on the pad into targets for the four morph parameters and shows that
 * position as a ball. DragPad takes the mouse, starts the ramps and then reports the position to
 * its owner, which stores it and repaints. The ball jumps to the pointer at once, while the
 * parameters are ramped over the motor time.
 */
#include "Velkora_Ui_DragPad.h"

#include "data/SectionTheme.h"
#include "data/VelkoraSynthData.h"
#include "parameters/ChangeParamOverTime.h"

#include <algorithm>

namespace velkora
{
namespace
{
constexpr float BALL_DIAMETER = 15.0f;
constexpr float BALL_OUTLINE = 0.3f;
// The ball's travel leaves a pixel at each edge.
constexpr float BALL_INSET = 1.0f;
// The ball's 15 pixels plus an inset on both sides. On a pad 80 wide the left edge travels from 1
// to 64, so the ball ends at 79.
constexpr float BALL_TRAVEL_MARGIN = 17.0f;

float clamped(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// Pixels outside the pad stick to the nearer edge, and an empty pad gives 0 instead of a division
// by zero. On a width of 80, pixel 20 gives 0.25 and pixel 95 gives 1.
float position_on(float pixel, float size)
{
    if (pixel < 0.0f || size <= 0.0f)
        return 0.0f;
    return pixel > size ? 1.0f : pixel / size;
}
}  // namespace

DragPad::DragPad(VelkoraSynthData& data, Velkora_Ui_DragPad& owner)
    : synth_data(data)
    , pad(owner)
{
    setWantsKeyboardFocus(false);
}

// Top left gives {1, 0, 0, 0}, top right {0, 1, 0, 0}, bottom right {0, 0, 1, 0} and bottom left
// {0, 0, 0, 1}. The middle of the top edge gives {0.5, 0.5, 0, 0}. Opposite corners have opposite
// signs before clamping, so at most two targets are above zero.
std::array<float, 4> DragPad::targets_at(float x, float y)
{
    // The centre is every group's left side; each corner one group's right side.
    return {clamped(1.0f - x - y), clamped(x - y), clamped(x + y - 1.0f), clamped(y - x)};
}

// The order of the targets is the index into morph_state. The motor time is read on each call, so
// a change applies from the next drag event.
void DragPad::ramp_to(const std::array<float, 4>& targets)
{
    const int duration = synth_data.morph_motor_time.get_value_as_int();
    for (std::size_t group = 0; group < targets.size(); ++group)
        ChangeParamOverTime::start_ramp(synth_data.morph_state[static_cast<int>(group)], targets[group], duration);
}

// JUCE keeps sending drags after the pointer leaves the pad; position_on then holds the mix at the
// edge.
void DragPad::mouseDrag(const juce::MouseEvent& event)
{
    const float x = position_on(event.position.x, static_cast<float>(getWidth()));
    const float y = position_on(event.position.y, static_cast<float>(getHeight()));
    ramp_to(targets_at(x, y));
    pad.set_position(x, y);
}

// The same targets that targets_at gives for the centre, so ball and parameters agree.
void DragPad::mouseDoubleClick(const juce::MouseEvent&)
{
    ramp_to({0.0f, 0.0f, 0.0f, 0.0f});
    pad.set_position(Velkora_Ui_DragPad::CENTRE, Velkora_Ui_DragPad::CENTRE);
}

// The child receives a reference to an owner still under construction, so its constructor may
// store it but not use it.
Velkora_Ui_DragPad::Velkora_Ui_DragPad(VelkoraSynthData& synth_data, const SectionThemes& colour_sets)
    : themes(colour_sets)
    , drag_pad(synth_data, *this)
{
    setWantsKeyboardFocus(false);
    addAndMakeVisible(drag_pad);
}

// Expects 0 to 1 on both axes and does not clamp; it starts no ramps.
void Velkora_Ui_DragPad::set_position(float x, float y)
{
    position = {x, y};
    repaint();
}

void Velkora_Ui_DragPad::resized()
{
    drag_pad.setBounds(0, 0, DESIGN_WIDTH * getWidth() / DESIGN_WIDTH, DESIGN_HEIGHT * getHeight() / DESIGN_HEIGHT);
}

void Velkora_Ui_DragPad::paint(juce::Graphics& g)
{
    const juce::Rectangle<float> area = drag_pad.getBounds().toFloat();
    const float left = area.getX() + BALL_INSET + (area.getWidth() - BALL_TRAVEL_MARGIN) * position.x;
    const float top = area.getY() + BALL_INSET + (area.getHeight() - BALL_TRAVEL_MARGIN) * position.y;
    const SectionTheme& morph = themes[SectionThemes::SECTION_MORPH];
    juce::LookAndFeel_V2::drawGlassSphere(g, left, top, BALL_DIAMETER,
                                          juce::Colour(morph.colours[SectionTheme::VALUE_SLIDER_TRACK_COLOUR]),
                                          BALL_OUTLINE);
}
}  // namespace velkora
