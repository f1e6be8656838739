/*
 * Shows twelve signal tracks as curves on one plot, each with a switch, above a slider for the
 * length of time drawn. The SIGNALS table and the list of switch parameters are both indexed by
 * the Signal enum, and that shared index ties a curve to its caption, colour, switch and
 * parameter. The parameters hold the state: clicks and slider moves write them, and a timer reads
 * them back into the controls and repaints the plot. Painting turns the range into a number of
 * samples, finds one start position for all curves and draws those switched on. Positions are
 * given in a fixed design space and scaled to the component's size.
 */
#include "Velkora_Ui_AmpPainter.h"

#include "DesignSpace.h"

#include "UiLookAndFeel.h"
#include "VelkoraAudioProcessor.h"

#include "common/ScopeBuffers.h"
#include "data/SectionTheme.h"
#include "data/VelkoraSynthData.h"

#include <algorithm>
#include <cmath>

namespace velkora
{
namespace
{
// Design units, in a space of DESIGN_WIDTH by DESIGN_HEIGHT. The curve area lies 10 units inside
// the plot on the left and right (120 to 1345 within 110 to 1355), which leaves the strips the
// centre marks are drawn in. The marks' tips sit at y 85, the middle of the plot's 20 to 150.
const juce::Rectangle<float> FRAME_AREA{10.0f, 2.0f, 1440.0f, 198.0f};
const juce::Rectangle<float> PLOT_AREA{110.0f, 20.0f, 1245.0f, 130.0f};
const juce::Rectangle<float> CURVE_AREA{120.0f, 20.0f, 1225.0f, 130.0f};
const juce::Rectangle<float> RANGE_SLIDER_AREA{120.0f, 158.0f, 1225.0f, 30.0f};
constexpr float CORNER = 10.0f;
// The centre-line marks: a triangle pointing inwards at each end of the plot.
constexpr std::array<juce::Point<float>, 3> LEFT_MARK{{{110.0f, 75.0f}, {120.0f, 85.0f}, {110.0f, 95.0f}}};
constexpr std::array<juce::Point<float>, 3> RIGHT_MARK{{{1355.0f, 75.0f}, {1345.0f, 85.0f}, {1355.0f, 95.0f}}};

// Six switches beside the plot on each side.
constexpr float SWITCH_ROWS = 6.0f;
constexpr float SWITCH_GAP = 2.0f;
constexpr float LEFT_SWITCH_X = 18.0f;
constexpr float RIGHT_SWITCH_X = 1362.0f;
constexpr float SWITCH_WIDTH = 84.0f;

// The window is half a second at the top of the range.
constexpr double SECONDS_PER_RANGE = 0.5;
// Also sets the tolerance in timerCallback, so the slider and its comparison with the parameter
// stay matched.
constexpr double RANGE_STEP = 0.01;
// The curve's first and last 2 % fade in and out.
constexpr double FADE_SHARE = 0.02;
constexpr float SILENCE = 1e-8f;
constexpr float BAR_ALPHA = 0.2f;
// A point is more opaque the more room a sample has, up to a limit.
constexpr float POINT_ALPHA_BASE = 0.4f;
constexpr float POINT_ALPHA_PER_PIXEL = 0.8f;
constexpr float POINT_ALPHA_LIMIT = 0.6f;
// The top and bottom line of the curve area stay free.
constexpr int CURVE_MARGIN = 3;

// A switch on shows its curve colour: codes 17 to 19 name the three scope slots.
constexpr float FIRST_SCOPE_COLOUR_CODE = 17.0f;
constexpr float SWITCH_OFF_CODE = 0.0f;

// One entry of the SIGNALS table: the switch's words and place, and the section and slot that give
// the curve its colour.
struct SignalLook
{
    const char* caption;
    const char* tooltip;
    int section;
    int scope_slot;  // 0 to 2: oszi_1 to oszi_3 of the section's set
    int column;  // 0 left of the plot, 1 right of it
    int row;
};

// The order must be that of the Signal enum, since look_of indexes with it. The place on screen
// comes from column and row instead, so F1 X-MOD, sixth in the table, sits in the fourth row on
// the right. Each column and row pair is used once. A filter's output and its mod mix share a
// colour slot.
constexpr std::array<SignalLook, Velkora_Ui_AmpPainter::SIGNAL_COUNT> SIGNALS{{
    {"OSC1", "Turns visualisation for OSC 1 on or off.", SectionThemes::SECTION_OSCILLATORS, 0, 0, 0},
    {"OSC2", "Turns visualisation for OSC 2 on or off.", SectionThemes::SECTION_OSCILLATORS, 1, 0, 1},
    {"OSC3", "Turns visualisation for OSC 3 on or off.", SectionThemes::SECTION_OSCILLATORS, 2, 0, 2},
    {"EQ OUT", "Turns visualisation for the EQ BANK output on or off.", SectionThemes::SECTION_FX_EQ_AMP, 0, 0, 3},
    {"F1 OUT", "Turns visualisation for FILTER 1 OUTPUT on or off.", SectionThemes::SECTION_FILTERS, 0, 1, 0},
    {"F1 X-MOD", "Turns visualisation for the FILTER 1 MOD MIX on or off.", SectionThemes::SECTION_FILTERS, 0, 1, 3},
    {"F2 OUT", "Turns visualisation for FILTER 2 OUTPUT on or off.", SectionThemes::SECTION_FILTERS, 1, 1, 1},
    {"F2 X-MOD", "Turns visualisation for the FILTER 2 MOD MIX on or off.", SectionThemes::SECTION_FILTERS, 1, 1, 4},
    {"F3 OUT", "Turns visualisation for FILTER 3 OUTPUT on or off.", SectionThemes::SECTION_FILTERS, 2, 1, 2},
    {"F3 X-MOD", "Turns visualisation for the FILTER 3 MOD MIX on or off.", SectionThemes::SECTION_FILTERS, 2, 1, 5},
    {"MAIN OUT", "Turns visualisation for the MAIN output on or off.", SectionThemes::SECTION_MASTER_OUT, 0, 0, 4},
    {"AMP ENV", "Turns visualisation for the AMP envelope on or off.", SectionThemes::SECTION_MASTER_OUT, 1, 0, 5},
}};

// The index is not checked, so it must be from 0 to SIGNAL_COUNT - 1.
const SignalLook& look_of(int signal)
{
    return SIGNALS[static_cast<std::size_t>(signal)];
}

// A row is 130 / 6, about 21.67 units high, and the switch leaves SWITCH_GAP of it free at the
// bottom. Row 3 therefore starts at 20 + 65 = 85 and is about 19.67 high.
juce::Rectangle<float> switch_design_area(const SignalLook& look)
{
    const float row_height = PLOT_AREA.getHeight() / SWITCH_ROWS;
    return {look.column == 0 ? LEFT_SWITCH_X : RIGHT_SWITCH_X,
            PLOT_AREA.getY() + static_cast<float>(look.row) * row_height, SWITCH_WIDTH, row_height - SWITCH_GAP};
}

// Relies on the three scope slots having consecutive values in SectionTheme.
SectionTheme::Slot scope_slot(int index)
{
    return static_cast<SectionTheme::Slot>(SectionTheme::OSZI_1 + index);
}

// Writes a property only when it changes; answers whether it did.
bool set_property(juce::Component& component, const juce::Identifier& key, const juce::var& value)
{
    auto& properties = component.getProperties();
    if (properties.contains(key) && properties[key] == value)
        return false;
    properties.set(key, value);
    return true;
}
}  // namespace

// The synth data and the look and feel are dereferenced here, so the processor must already have
// both. The tracks are registered near the end, when the parts and the parameter pointers are in
// place.
Velkora_Ui_AmpPainter::Velkora_Ui_AmpPainter(VelkoraAudioProcessor& owner)
    : processor(owner)
    , synth_data(*owner.get_synth_data())
    , look_and_feel(*owner.get_look_and_feel())
    , buffers(std::make_unique<ScopeBuffers>())
{
    // Holds because paint fills the whole component first; JUCE then need not draw what lies
    // behind it.
    setOpaque(true);
    setLookAndFeel(&look_and_feel);
    getProperties().set(UiLookAndFeel::THEME_INDEX, SectionThemes::SECTION_ARPEGGIATOR);

    // Same order as the Signal enum, each filter followed by its mod mix. A parameter inserted out
    // of order would make a switch control another signal's curve.
    switch_parameters = {
        &synth_data.osci_show_osc_1,     &synth_data.osci_show_osc_2,     &synth_data.osci_show_osc_3,
        &synth_data.osci_show_eq,        &synth_data.osci_show_flt_1,     &synth_data.osci_show_flt_env_1,
        &synth_data.osci_show_flt_2,     &synth_data.osci_show_flt_env_2, &synth_data.osci_show_flt_3,
        &synth_data.osci_show_flt_env_3, &synth_data.osci_show_out,       &synth_data.osci_show_out_env};
    for (int signal = 0; signal < SIGNAL_COUNT; ++signal)
    {
        juce::TextButton& button = switches[static_cast<std::size_t>(signal)];
        button.setButtonText(look_of(signal).caption);
        button.setTooltip(look_of(signal).tooltip);
        button.getProperties().set(UiLookAndFeel::THEME_INDEX, SectionThemes::SECTION_ARPEGGIATOR);
        button.addListener(this);
        addAndMakeVisible(button);
    }

    range_slider.setSliderStyle(juce::Slider::LinearHorizontal);
    range_slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    range_slider.setRange(synth_data.osci_show_range.get_info().min_value,
                          synth_data.osci_show_range.get_info().max_value, RANGE_STEP);
    // Without a notification, so that setting up the slider does not write its stepped value back
    // to the parameter.
    range_slider.setValue(synth_data.osci_show_range.get_value(), juce::dontSendNotification);
    range_slider.setTooltip("Define the drawn time (max = 1 second).");
    range_slider.getProperties().set(UiLookAndFeel::THEME_INDEX, SectionThemes::SECTION_ARPEGGIATOR);
    range_slider.getProperties().set(UiLookAndFeel::SLIDER_KIND, UiLookAndFeel::SLIDER_KIND_FRONT);
    range_slider.addListener(this);
    addAndMakeVisible(range_slider);

    update_switch_looks();
    // Calls resized(), which places the switches and the slider.
    setSize(DESIGN_WIDTH, DESIGN_HEIGHT);
    processor.set_oscilloscope(buffers.get());
    startTimer(TIMER_MS);
}

Velkora_Ui_AmpPainter::~Velkora_Ui_AmpPainter()
{
    // First, so that no timer callback runs while the rest is being taken apart.
    stopTimer();
    // Waits for a block that may be writing the tracks; none starts afterwards.
    processor.remove_oscilloscope(buffers.get());
    for (auto& button : switches)
        button.removeListener(this);
    range_slider.removeListener(this);
    // The look and feel belongs to the processor's side; JUCE requires that a component lets go of
    // it before either is destroyed.
    setLookAndFeel(nullptr);
}

juce::Rectangle<int> Velkora_Ui_AmpPainter::scaled(juce::Rectangle<float> design) const
{
    return design_to_pixels(*this, DESIGN_WIDTH, DESIGN_HEIGHT, design).toNearestInt();
}

// Scales each axis on its own and keeps fractions, unlike the rectangle version, since the
// triangles' corners need not lie on whole pixels. At twice the design width and the design
// height, (120, 85) becomes (240, 85).
juce::Point<float> Velkora_Ui_AmpPainter::scaled(juce::Point<float> design) const
{
    return {design.x * static_cast<float>(getWidth()) / DESIGN_WIDTH,
            design.y * static_cast<float>(getHeight()) / DESIGN_HEIGHT};
}

juce::Rectangle<int> Velkora_Ui_AmpPainter::get_plot_area() const
{
    return scaled(PLOT_AREA);
}

juce::Rectangle<int> Velkora_Ui_AmpPainter::get_curve_area() const
{
    return scaled(CURVE_AREA);
}

// Starts from the design rectangles each time, so rounding errors do not add up over repeated
// resizing.
void Velkora_Ui_AmpPainter::resized()
{
    for (int signal = 0; signal < SIGNAL_COUNT; ++signal)
        switches[static_cast<std::size_t>(signal)].setBounds(scaled(switch_design_area(look_of(signal))));
    range_slider.setBounds(scaled(RANGE_SLIDER_AREA));
}

juce::Colour Velkora_Ui_AmpPainter::signal_colour(Signal signal) const
{
    const SignalLook& look = look_of(signal);
    return UiLookAndFeel::colour_of(look_and_feel.get_themes()[look.section], scope_slot(look.scope_slot));
}

// Reads the parameters, not the buttons, so it also picks up changes that did not come from a
// click. With AMP ENV on, its button gets the master section's theme and code 17 + 1 = 18; off, it
// gets the arpeggiator theme and code 0.
void Velkora_Ui_AmpPainter::update_switch_looks()
{
    for (int signal = 0; signal < SIGNAL_COUNT; ++signal)
    {
        const SignalLook& look = look_of(signal);
        const bool on = switch_parameters[static_cast<std::size_t>(signal)]->get_value_as_bool();
        juce::TextButton& button = switches[static_cast<std::size_t>(signal)];
        const int section = on ? look.section : SectionThemes::SECTION_ARPEGGIATOR;
        const float code = on ? FIRST_SCOPE_COLOUR_CODE + static_cast<float>(look.scope_slot) : SWITCH_OFF_CODE;
        // Two separate calls on purpose: joined directly by ||, the second would be skipped
        // whenever the first reported a change.
        const bool theme_changed = set_property(button, UiLookAndFeel::THEME_INDEX, section);
        const bool code_changed = set_property(button, UiLookAndFeel::COLOUR_CODE, code);
        if (theme_changed || code_changed)
            button.repaint();
    }
}

void Velkora_Ui_AmpPainter::timerCallback()
{
    update_switch_looks();
    // The slider is left alone while the user holds it. Otherwise it moves only when it is off by
    // more than half a step: with steps counted from 0, a parameter at 0.503 rests on 0.50, and
    // the difference of 0.003 is below 0.005, so it is not set again on every tick.
    const double range = synth_data.osci_show_range.get_value();
    // The slider holds the value on its steps.
    if (!range_slider.isMouseButtonDown() && std::abs(range_slider.getValue() - range) > RANGE_STEP * 0.5)
        range_slider.setValue(range, juce::dontSendNotification);
    // The plot is enough: the switches and the slider repaint themselves when they change.
    repaint(get_plot_area());
}

// The other places that set the slider send no notification, so the timer's corrections do not
// come back through here.
void Velkora_Ui_AmpPainter::sliderValueChanged(juce::Slider* slider)
{
    if (slider == &range_slider)
        synth_data.osci_show_range.set_value(static_cast<float>(range_slider.getValue()));
}

// Flips the parameter and not the button's own toggle state, then updates the looks at once
// instead of waiting for the next timer tick.
void Velkora_Ui_AmpPainter::buttonClicked(juce::Button* button)
{
    for (int signal = 0; signal < SIGNAL_COUNT; ++signal)
        if (button == &switches[static_cast<std::size_t>(signal)])
        {
            Parameter& parameter = *switch_parameters[static_cast<std::size_t>(signal)];
            parameter.set_value(parameter.get_value_as_bool() ? 0.0f : 1.0f);
        }
    update_switch_looks();
}

// Oscillator 1 is the master track, which also carries the cycle marks find_start reads; the other
// signals are taps. AMP_ENV leaves the switch to reach the final return, so there is a result on
// every path.
const EndlessBuffer& Velkora_Ui_AmpPainter::track_of(Signal signal) const
{
    switch (signal)
    {
    case OSC_1:
        return buffers->master();
    case OSC_2:
        return buffers->tap(ScopeBuffers::OSC_2);
    case OSC_3:
        return buffers->tap(ScopeBuffers::OSC_3);
    case EQ_OUT:
        return buffers->tap(ScopeBuffers::EQ_OUT);
    case FLT_1:
        return buffers->tap(ScopeBuffers::FILTER_1);
    case FLT_MOD_1:
        return buffers->tap(ScopeBuffers::FILTER_MOD_1);
    case FLT_2:
        return buffers->tap(ScopeBuffers::FILTER_2);
    case FLT_MOD_2:
        return buffers->tap(ScopeBuffers::FILTER_MOD_2);
    case FLT_3:
        return buffers->tap(ScopeBuffers::FILTER_3);
    case FLT_MOD_3:
        return buffers->tap(ScopeBuffers::FILTER_MOD_3);
    case MAIN_OUT:
        return buffers->tap(ScopeBuffers::MAIN_OUT);
    case AMP_ENV:
    case SIGNAL_COUNT:
        break;
    }
    return buffers->tap(ScopeBuffers::AMP_ENV);
}

// Goes back by the window's length from the write position, then on backwards to a mark. With
// length 1000, write position 100 and 300 samples, the window starts at -200, which wraps to 800;
// a mark at 750 then gives 750, and the curve runs over 750 to 999 and 0 to 49. Samples must be
// less than the length, as paint ensures, so that adding the length once is enough to wrap.
int Velkora_Ui_AmpPainter::find_start(int samples) const
{
    // Read whether or not oscillator 1's own curve is switched on, so the other curves stand still
    // without it.
    const EndlessSwitchBuffer& reference = buffers->master();
    const int length = reference.get_length();
    int window_start = reference.get_write_position() - samples;
    if (window_start < 0)
        window_start += length;
    // Marks exist only in the written part; once round the buffer at most.
    const int searched = std::min(length, reference.get_filled());
    for (int back = 0, index = window_start; back < searched; ++back)
    {
        if (reference.read_mark(index) != 0.0f)
            return index;
        if (--index < 0)
            index += length;
    }
    return window_start;
}

void Velkora_Ui_AmpPainter::paint(juce::Graphics& g)
{
    // A paint that starts while another is still running on this component returns at once; the
    // setter below clears the flag on leaving.
    if (painting)
        return;
    const juce::ScopedValueSetter<bool> guard(painting, true);

    const SectionThemes& themes = look_and_feel.get_themes();
    const SectionTheme& background = themes[SectionThemes::SECTION_BACKGROUND];
    // Takes the smaller of the two scales, so corners stay circular when the component is
    // stretched one way.
    const float corner = CORNER
                         * std::min(static_cast<float>(getWidth()) / DESIGN_WIDTH,
                                    static_cast<float>(getHeight()) / DESIGN_HEIGHT);
    g.fillAll(UiLookAndFeel::colour_of(background, SectionTheme::AREA_COLOUR));
    g.setColour(UiLookAndFeel::colour_of(themes[SectionThemes::SECTION_ARPEGGIATOR], SectionTheme::AREA_COLOUR));
    g.fillRoundedRectangle(scaled(FRAME_AREA).toFloat(), corner);
    g.setColour(UiLookAndFeel::colour_of(background, SectionTheme::OSZI_1));
    g.fillRoundedRectangle(get_plot_area().toFloat(), corner);

    const double rate = buffers->get_sample_rate();
    const int length = buffers->master().get_length();
    // A range value of 1 at 48000 Hz gives 24000 samples. The cap of length - 1 keeps the window
    // inside the buffer; a sample rate of zero or an empty buffer leaves nothing above zero, and
    // the curves are left out.
    const int samples = std::min(length - 1,
                                 static_cast<int>(synth_data.osci_show_range.get_value() * rate * SECONDS_PER_RANGE));
    if (samples > 0)
    {
        // One start for all curves, so their timing relative to each other can be read off the
        // plot.
        const int start = find_start(samples);
        for (int signal = 0; signal < SIGNAL_COUNT; ++signal)
            if (switch_parameters[static_cast<std::size_t>(signal)]->get_value_as_bool())
                draw_curve(g, track_of(static_cast<Signal>(signal)), start, samples,
                           signal_colour(static_cast<Signal>(signal)));
    }
    // Drawn last, in the frame's colour, so the marks look like notches cut into the plot.
    draw_centre_marks(g);
}

// One bar and one point per pixel column at most, whatever the window: a
// column that covers many samples shows the first of them, a sample that
// covers several columns fills them. The column of a
// sample depends only on its distance from the start, so a curve that starts
// at a cycle mark draws the same pixels frame after frame.
void Velkora_Ui_AmpPainter::draw_curve(juce::Graphics& g, const EndlessBuffer& track, int start, int samples,
                                       juce::Colour colour) const
{
    const juce::Rectangle<int> area = get_curve_area();
    const int width = area.getWidth();
    const int length = track.get_length();
    if (width <= 0 || samples <= 0 || length <= 0)
        return;
    // Pixels per sample: 1225 columns give 12.25 for 100 samples and about 0.05 for 24000. The
    // early return above rules out dividing by zero.
    const double step = static_cast<double>(width) / samples;
    // At design size the area starts at 20 and is 130 high, so the centre is 20 + 1 + 127 / 2 =
    // 84.5 and full scale reaches from 21 to 148, inside the area.
    const float centre = static_cast<float>(area.getY()) + 1.0f
                         + static_cast<float>(area.getHeight() - CURVE_MARGIN) * 0.5f;
    const float full_height = static_cast<float>(area.getHeight() - CURVE_MARGIN);
    const int centre_row = juce::roundToInt(centre);
    // At 0.05 pixels per sample this is 0.04 + 0.4 = 0.44; from 0.75 pixels on, the limit applies
    // and points are fully opaque at 0.6 + 0.4 = 1.
    const float point_alpha = std::max(0.0f,
                                       std::min(POINT_ALPHA_PER_PIXEL * static_cast<float>(step), POINT_ALPHA_LIMIT))
                              + POINT_ALPHA_BASE;
    const double fade_length = std::max(1.0, FADE_SHARE * samples);

    // The unfaded middle goes out in two lists; the faded ends column by column.
    juce::RectangleList<int> bars;
    // Each list is filled in one go with one colour. Columns do not overlap, so merging is not
    // needed and no translucent pixel is covered twice by the same list.
    juce::RectangleList<int> points;
    // span: the columns up to the next sample's, so a zoomed-in curve has no gaps.
    const auto draw_column = [&](int column, int span, int i)
    {
        // The start is a position in the master track but is used for whichever track is drawn, so
        // the tracks must have the same length and advance together for the curves to line up.
        float u = track.read((start + i) % length);
        // Tiny values of either sign count as zero, which draws just a point on the centre row.
        if (std::abs(u) <= SILENCE)
            u = 0.0f;
        // Counts from the nearer end, starting at 1. With 1000 samples the fade is 20 long: sample
        // 0 gets 1 / 20 = 0.05 and sample 19 is the first with the full 1. Windows of 50 samples
        // or fewer have a fade length of 1 and so no fade.
        const double edge = static_cast<double>(std::min(i, samples - 1 - i) + 1);
        const float fade = static_cast<float>(std::min(1.0, edge / fade_length));
        // Samples beyond full scale are drawn flat at the limit. The fade shrinks the height here
        // and the opacity further down.
        const float height = std::min(std::abs(u), 1.0f) * full_height * 0.5f * fade;
        const int x = area.getX() + column;
        juce::Rectangle<int> bar;
        juce::Rectangle<int> point;
        if (u >= 0.0f)
        {
            const int top = juce::roundToInt(centre - height);
            bar = {x, top, span, centre_row - top};
            point = {x, top, span, 1};
        }
        else
        {
            // Below the centre the point takes the bar's last row; the max keeps it on the centre
            // row when the height rounds to no rows at all.
            const int rows = juce::roundToInt(centre + height) - centre_row;
            bar = {x, centre_row, span, rows};
            point = {x, centre_row + std::max(0, rows - 1), span, 1};
        }
        if (fade >= 1.0f)
        {
            if (!bar.isEmpty())
                bars.addWithoutMerging(bar);
            points.addWithoutMerging(point);
            return;
        }
        // A faded column has an opacity of its own, so it cannot join the lists and is drawn at
        // once.
        if (!bar.isEmpty())
        {
            g.setColour(colour.withAlpha(BAR_ALPHA * fade));
            g.fillRect(bar);
        }
        g.setColour(colour.withAlpha(point_alpha * fade));
        g.fillRect(point);
    };

    if (step >= 1.0)
    {
        // Fewer samples than columns: each sample has columns of its own.
        const auto column_of = [width, samples](int i)
        {
            // Taking each span as the difference of two such columns leaves no gaps: 4 samples
            // over 10 columns start at 0, 2, 5 and 7 and end at 10, giving spans of 2, 3, 2 and 3.
            // The 64-bit product cannot overflow for large windows.
            return static_cast<int>(static_cast<juce::int64>(i) * width / samples);
        };
        for (int i = 0; i < samples; ++i)
            draw_column(column_of(i), column_of(i + 1) - column_of(i), i);
    }
    else
    {
        // More samples than columns, so the work is bounded by the width. Rounding up finds the
        // first sample of a column: with 4 columns and 10 samples these are 0, 3, 5 and 8.
        for (int column = 0; column < width; ++column)
        {
            // The first sample whose x falls in this column.
            const auto i = static_cast<int>((static_cast<juce::int64>(column) * samples + width - 1) / width);
            if (i >= samples)
                break;
            draw_column(column, 1, i);
        }
    }
    // Bars before points, so that the brighter points stay on top.
    g.setColour(colour.withAlpha(BAR_ALPHA));
    g.fillRectList(bars);
    g.setColour(colour.withAlpha(point_alpha));
    g.fillRectList(points);
}

void Velkora_Ui_AmpPainter::draw_centre_marks(juce::Graphics& g) const
{
    g.setColour(UiLookAndFeel::colour_of(look_and_feel.get_themes()[SectionThemes::SECTION_ARPEGGIATOR],
                                         SectionTheme::AREA_COLOUR));
    for (const auto& mark : {LEFT_MARK, RIGHT_MARK})
    {
        juce::Path triangle;
        triangle.addTriangle(scaled(mark[0]), scaled(mark[1]), scaled(mark[2]));
        g.fillPath(triangle);
    }
}
}  // namespace velkora
