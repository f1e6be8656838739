/*
 * Draws buttons, labels, sliders, tooltips, menus and window buttons into images and compares
 * single pixels or pixel counts with expected colours. One look and feel and its data serve the
 * whole suite; SetUp puts a known palette, the learn colour and an empty highlight back before
 * each test. A test sets properties such as colour code, theme index or slider kind on a
 * component, then calls one draw method directly or renders the whole component, which covers the
 * way from property to theme set to pixel. Other tests check fonts and the settings sliders, and
 * the last one writes a gallery picture for viewing.
 */
#include "UiLookAndFeel.h"
#include "UiTestSupport.h"

#include "data/LookAndFeelSettings.h"
#include "data/VelkoraSynthData.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace velkora
{
namespace
{
using ui_test::colour_near;
using LF = UiLookAndFeel;

// Every role of the test palette has its own colour, so a wrong role shows.
constexpr std::uint32_t AREA = 0xff203040;
constexpr std::uint32_t AREA_FONT = 0xffe0d0c0;
constexpr std::uint32_t VALUE_TRACK = 0xff10f0f0;
constexpr std::uint32_t VALUE_2_TRACK = 0xff1080a0;
constexpr std::uint32_t MOD_TRACK = 0xfff0a010;
constexpr std::uint32_t DISABLED_TRACK = 0xff908070;
constexpr std::uint32_t SLIDER_BG = 0xff101010;
constexpr std::uint32_t ON_FONT = 0xff000040;
constexpr std::uint32_t ON = 0xffc8c864;
constexpr std::uint32_t OFF_FONT = 0xffa0ffa0;
constexpr std::uint32_t OFF = 0xff000000;
constexpr std::uint32_t OSZI_1 = 0xffff0080;
constexpr std::uint32_t OSZI_2 = 0xff80ff00;
constexpr std::uint32_t OSZI_3 = 0xff8000ff;
// The entries are positional: colours are looked up by SectionTheme::Slot, so the order here has
// to follow that enumeration. A swapped pair would make the role checks below fail or test the
// wrong role.
constexpr std::array<std::uint32_t, SectionTheme::SLOT_COUNT> PALETTE{
    AREA,    AREA_FONT, VALUE_TRACK, VALUE_2_TRACK, MOD_TRACK, DISABLED_TRACK, SLIDER_BG,
    ON_FONT, ON,        OFF_FONT,    OFF,           OSZI_1,    OSZI_2,         OSZI_3};
// Set 0, set 1 and the background set share the palette except for their on colour, so a pixel in
// that colour tells which set was used.
constexpr std::uint32_t SET_1_ON = 0xff3366cc;
constexpr std::uint32_t BACKGROUND_SET_ON = 0xff66cc33;
constexpr std::uint32_t MAGENTA = 0xffff00ff;
// 64, 128, 192: lightened to 102, 153, 204 (255 - (255 - x) x 0.8), pressed 45, 91, 137 (x 0.7143).
constexpr std::uint32_t LEARN = 0xff4080c0;
constexpr std::uint32_t LEARN_LIGHTENED = 0xff6699cc;
// Pressing darkens the plain learn colour, not the lightened one: red 64 becomes 45, whereas 102
// would become 72.
constexpr std::uint32_t LEARN_PRESSED = 0xff2d5b89;

class UiLookAndFeelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The look and feel is built on the data object, so the data is created first and, in
        // TearDownTestSuite, released last.
        data = std::make_unique<VelkoraSynthData>(MASTER_DATA_ID);
        look_and_feel = std::make_unique<UiLookAndFeel>(*data);
    }

    static void TearDownTestSuite()
    {
        look_and_feel.reset();
        data.reset();
    }

    void SetUp() override
    {
        // The suite shares these themes and the gallery test replaces them, so they are written
        // again before each test. Only sets 0, 1, background and unassigned are restored; a test
        // that relies on another set has to fill it itself.
        SectionThemes& themes = look_and_feel->get_themes();
        themes[0].colours = PALETTE;
        themes[1].colours = PALETTE;
        themes[1].colours[SectionTheme::BUTTON_ON_COLOUR] = SET_1_ON;
        themes[SectionThemes::SECTION_BACKGROUND].colours = PALETTE;
        themes[SectionThemes::SECTION_BACKGROUND].colours[SectionTheme::BUTTON_ON_COLOUR] = BACKGROUND_SET_ON;
        // Taken from a newly constructed SectionThemes, so this set shows its built-in colours and
        // not the test palette.
        themes[SectionThemes::SECTION_UNASSIGNED] = SectionThemes()[SectionThemes::SECTION_UNASSIGNED];
        themes.midi_learn_colour = LEARN;
        // The highlight is shared state as well; one left by an earlier test could refer to a
        // component that no longer exists.
        look_and_feel->set_highlighted_component(nullptr);
    }

    template <typename ComponentType> void adopt(ComponentType& component, int width, int height)
    {
        // The component only refers to the shared look and feel, so it must be gone before the
        // suite is torn down. Local variables in a test meet this.
        component.setLookAndFeel(look_and_feel.get());
        component.setBounds(0, 0, width, height);
    }

    juce::Colour background_pixel(juce::TextButton& button, bool down = false)
    {
        juce::Image image = ui_test::blank_image(button.getWidth(), button.getHeight());
        juce::Graphics g(image);
        // Draws the background alone, without text, so the middle pixel is pure fill. The colour
        // argument is left empty on purpose: the expected colour has to come from the button's
        // properties and the theme, not from what the caller passes.
        look_and_feel->drawButtonBackground(g, button, juce::Colour(), false, down);
        return image.getPixelAt(button.getWidth() / 2, button.getHeight() / 2);
    }

    juce::Colour text_pixel(juce::TextButton& button)
    {
        juce::Image image = ui_test::blank_image(button.getWidth(), button.getHeight());
        juce::Graphics g(image);
        look_and_feel->drawButtonText(g, button, false, false);
        // Glyph edges are blended with the transparent image, so the text colour is read from the
        // pixel with the highest alpha.
        return ui_test::most_opaque_pixel(image);
    }

    static inline std::unique_ptr<VelkoraSynthData> data;
    static inline std::unique_ptr<UiLookAndFeel> look_and_feel;
};

struct CodeCase
{
    // A float, because values between the whole codes count too: 0.5 gives a dimmed on colour. For
    // red, 200 / 1.5 is 133, and halfway to black is 66, or 0x42.
    float code;
    std::uint32_t background;
    std::uint32_t button_text;
    // From code 7 on, a label's text takes the colour that fills a button with the same code.
    // Codes 0.5 to 6 give the area colour, and code 0 the area font colour.
    std::uint32_t label_text;
};

// Code 2: black 20 % towards red; 3: 200, 200, 100 90 % towards red; 5: area at half alpha;
// 0.5: the on colour x 1 / 1.5 and then halfway to black.
const CodeCase CODE_CASES[] = {
    {0.0f, OFF, OFF_FONT, AREA_FONT},
    {0.5f, 0xff424221, ON_FONT, AREA},
    {1.0f, ON, ON_FONT, AREA},
    {2.0f, 0xff330000, ON_FONT, AREA},
    {3.0f, 0xfff9140a, ON_FONT, AREA},
    {4.0f, AREA, AREA_FONT, AREA},
    {5.0f, 0x80203040, AREA_FONT, AREA},
    {6.0f, AREA, AREA_FONT, AREA},
    {7.0f, AREA_FONT, AREA, AREA_FONT},
    {8.0f, VALUE_TRACK, SLIDER_BG, VALUE_TRACK},
    {9.0f, VALUE_2_TRACK, SLIDER_BG, VALUE_2_TRACK},
    {10.0f, MOD_TRACK, SLIDER_BG, MOD_TRACK},
    {11.0f, DISABLED_TRACK, SLIDER_BG, DISABLED_TRACK},
    {12.0f, SLIDER_BG, VALUE_TRACK, SLIDER_BG},
    {13.0f, ON, ON_FONT, ON},
    {14.0f, ON_FONT, ON, ON_FONT},
    {15.0f, OFF, OFF_FONT, OFF},
    {16.0f, OFF_FONT, OFF, OFF_FONT},
    {17.0f, OSZI_1, ON_FONT, OSZI_1},
    {18.0f, OSZI_2, ON_FONT, OSZI_2},
    {19.0f, OSZI_3, ON_FONT, OSZI_3},
};

TEST_F(UiLookAndFeelTest, ColourCodesPickTheRoleColourOfButtonsAndLabels)
{
    for (const CodeCase& c : CODE_CASES)
    {
        SCOPED_TRACE(testing::Message() << "colour_code " << c.code);
        // Wide letters with thick strokes make it likely that some pixel is fully covered, which
        // text_pixel depends on.
        juce::TextButton button("MMMM");
        adopt(button, 120, 40);
        button.getProperties().set(LF::COLOUR_CODE, c.code);
        EXPECT_TRUE(colour_near(background_pixel(button), juce::Colour(c.background)));
        EXPECT_TRUE(colour_near(text_pixel(button), juce::Colour(c.button_text)));

        juce::Label label({}, "MMMM");
        adopt(label, 160, 40);
        // The label is not set opaque here, unlike in the inverted label test, so its text is what
        // the most opaque pixel should find.
        label.getProperties().set(LF::COLOUR_CODE, c.code);
        EXPECT_TRUE(colour_near(ui_test::most_opaque_pixel(ui_test::render(label)), juce::Colour(c.label_text)));
    }
}

TEST_F(UiLookAndFeelTest, ButtonStatesChangeTheBackground)
{
    struct StateCase
    {
        const char* name;
        float code;
        // The toggle state alone must not change the fill: at code 0 a button that is toggled on
        // still shows the off colour.
        bool toggled;
        // Handed to the draw method as an argument; the button itself is not put into the pressed
        // state.
        bool down;
        bool enabled;
        bool highlighted;
        // When set, this colour replaces the one chosen by the colour code, and pressing darkens
        // it in the same way: 112, 160, 224 becomes 80, 114, 160.
        std::optional<std::uint32_t> own_colour;
        std::uint32_t expected;
    };
    // Pressed: 200, 200, 100 x 0.7143. Disabled: 30 % towards 0x55333333 in premultiplied form
    // (alpha 0.7 x 255 + 0.3 x 85 = 204; red (0.7 x 200 + 0.3 x 17) / 0.8 = 181).
    const StateCase cases[] = {
        {"toggled on at code 0", 0.0f, true, false, true, false, {}, OFF},
        {"pressed", 1.0f, false, true, true, false, {}, 0xff8e8e47},
        {"disabled", 1.0f, false, false, false, false, {}, 0xccb4b45c},
        {"highlighted", 1.0f, false, false, true, true, {}, LEARN_LIGHTENED},
        {"highlighted and pressed", 1.0f, false, true, true, true, {}, LEARN_PRESSED},
        {"own colour", 1.0f, false, false, true, false, 0xff123456, 0xff123456},
        {"own colour pressed", 1.0f, false, true, true, false, 0xff70a0e0, 0xff5072a0},
    };
    for (const StateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::TextButton button;
        adopt(button, 60, 30);
        button.getProperties().set(LF::COLOUR_CODE, c.code);
        button.setToggleState(c.toggled, juce::dontSendNotification);
        button.setEnabled(c.enabled);
        if (c.own_colour)
        {
            // An own colour takes two steps: the property switches it on, and the button colour id
            // carries the value.
            button.getProperties().set(LF::USE_OWN_COLOUR, true);
            button.setColour(juce::TextButton::buttonColourId, juce::Colour(*c.own_colour));
        }
        if (c.highlighted)
            look_and_feel->set_highlighted_component(&button);
        EXPECT_TRUE(colour_near(background_pixel(button, c.down), juce::Colour(c.expected)));
    }
}

// Code 1 normally gives the on font colour, but on this light own colour the text turns black.
// Code 7 does name its text colour, so the area colour from the code table stays in force even
// with an own colour.
TEST_F(UiLookAndFeelTest, OwnColourButtonsUseContrastingTextUnlessTheCodeNamesIt)
{
    juce::TextButton button("MMMM");
    adopt(button, 120, 40);
    button.getProperties().set(LF::USE_OWN_COLOUR, true);
    button.setColour(juce::TextButton::buttonColourId, juce::Colour(0xfff0f0f0));
    button.getProperties().set(LF::COLOUR_CODE, 1.0f);
    EXPECT_TRUE(colour_near(text_pixel(button), juce::Colours::black));
    button.getProperties().set(LF::COLOUR_CODE, 7.0f);
    EXPECT_TRUE(colour_near(text_pixel(button), juce::Colour(AREA)));
}

TEST_F(UiLookAndFeelTest, ThemeIndexSelectsTheColourSet)
{
    struct IndexCase
    {
        // Empty means that the property is not set at all, which must act like index 0. The
        // background set has a different on colour, so a fallback to that set would show.
        std::optional<int> index;
        std::uint32_t expected;
    };
    // Indices 8 and 42 are expected in magenta instead of borrowing the colours of another set, so
    // a wrong index is plain to see.
    const IndexCase cases[] = {{{}, ON}, {0, ON}, {1, SET_1_ON}, {8, MAGENTA}, {42, MAGENTA}};
    for (const IndexCase& c : cases)
    {
        SCOPED_TRACE(c.index ? c.index.value() : -1);
        juce::TextButton button;
        adopt(button, 60, 30);
        button.getProperties().set(LF::COLOUR_CODE, 1.0f);
        if (c.index)
            button.getProperties().set(LF::THEME_INDEX, *c.index);
        EXPECT_TRUE(colour_near(background_pixel(button), juce::Colour(c.expected)));
    }
}

TEST_F(UiLookAndFeelTest, InvertedLabelSwapsAreaAndFontColour)
{
    juce::Label label({}, "MMMM");
    adopt(label, 160, 40);
    // The area is filled only for an opaque label, and the corner pixel at 1, 1 reads that fill
    // clear of the text.
    label.setOpaque(true);
    label.getProperties().set(LF::COLOUR_CODE, 8.0f);

    const juce::Image plain = ui_test::render(label);
    EXPECT_TRUE(colour_near(plain.getPixelAt(1, 1), juce::Colour(AREA)));
    EXPECT_GT(ui_test::count_pixels_near(plain, juce::Colour(VALUE_TRACK), plain.getBounds()), 0);

    label.getProperties().set(LF::INVERTED_LABEL, true);
    const juce::Image inverted = ui_test::render(label);
    EXPECT_TRUE(colour_near(inverted.getPixelAt(1, 1), juce::Colour(AREA_FONT)));
    EXPECT_GT(ui_test::count_pixels_near(inverted, juce::Colour(AREA), inverted.getBounds()), 0);
    // Inverting overrides the colour code: code 8 would draw the text in the value track colour,
    // and none of it may remain.
    EXPECT_EQ(ui_test::count_pixels_near(inverted, juce::Colour(VALUE_TRACK), inverted.getBounds()), 0);
}

struct RingCase
{
    const char* name;
    // Kind 0 draws the front ring in the value colour, 2 the back ring in the second value colour,
    // and 1 and 3 the back ring in the modulation colour. The cases use 3 with a signed range.
    int kind;
    double minimum;
    double maximum;
    double value;
    // Where the ring must be (track colour) and where it must not be (transparent), as
    // angles clockwise from 12 o'clock and radii as a share of the knob radius.
    float inside_angle;
    float outside_angle;
    // Selects the ring to probe, FRONT_RING or BACK_RING; both angles are sampled at this same
    // distance from the centre.
    float radius_share;
    std::uint32_t colour;
};

constexpr float KNOB_SIZE = 100.0f;
// With a radius of 48, the front ring covers about 37.9 to 48 pixels from the centre and the back
// ring about 28.4 to 36. The probes at 43.2 and 32.4 therefore hit one ring and miss the other.
constexpr float KNOB_RADIUS = KNOB_SIZE / 2.0f - 2.0f;
constexpr float FRONT_RING = 0.9f;  // inside 0.79 .. 1 of the radius
constexpr float BACK_RING = 0.75f * 0.9f;  // inside 0.79 .. 1 of 0.75 x the radius

juce::Point<int> ring_point(float angle, float radius_share)
{
    const float centre = KNOB_SIZE / 2.0f;
    const float distance = KNOB_RADIUS * radius_share;
    // Angle 0 points up and y grows downwards, so sine moves x and cosine is subtracted from y. On
    // the front ring, angle 0 gives 50, 7 and pi gives 50, 93.
    return {juce::roundToInt(centre + distance * std::sin(angle)),
            juce::roundToInt(centre - distance * std::cos(angle))};
}

TEST_F(UiLookAndFeelTest, RotaryRingsFollowKindAndSign)
{
    // Unsigned ranges sweep JUCE's 1.2 pi .. 2.8 pi; signed ones grow from 12 o'clock (0).
    const RingCase cases[] = {
        {"front, value at maximum", 0, 0.0, 1.0, 1.0, 0.0f, juce::MathConstants<float>::pi, FRONT_RING, VALUE_TRACK},
        {"front, half way", 0, 0.0, 1.0, 0.5, -0.5f, 0.5f, FRONT_RING, VALUE_TRACK},
        {"back", 2, 0.0, 1.0, 1.0, 0.0f, juce::MathConstants<float>::pi, BACK_RING, VALUE_2_TRACK},
        {"modulation", 1, 0.0, 1.0, 1.0, 0.0f, juce::MathConstants<float>::pi, BACK_RING, MOD_TRACK},
        {"bipolar positive", 3, -1.0, 1.0, 0.5, 0.6f, -0.6f, BACK_RING, MOD_TRACK},
        {"bipolar negative", 3, -1.0, 1.0, -0.5, -0.6f, 0.6f, BACK_RING, MOD_TRACK},
        {"signed front positive", 0, -10.0, 10.0, 5.0, 0.6f, -0.6f, FRONT_RING, VALUE_TRACK},
        {"signed front negative", 0, -10.0, 10.0, -5.0, -0.6f, 0.6f, FRONT_RING, VALUE_TRACK},
    };
    // Half of an unsigned range ends at 2 pi, which is 12 o'clock, so the ring is filled at -0.5
    // and empty at 0.5. At the maximum it ends at 2.8 pi, and the gap around pi stays open. A
    // signed range at half its extent reaches 0.4 pi, about 1.26, beyond the probe at 0.6.
    for (const RingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::Slider slider(juce::Slider::Rotary, juce::Slider::NoTextBox);
        adopt(slider, static_cast<int>(KNOB_SIZE), static_cast<int>(KNOB_SIZE));
        slider.getProperties().set(LF::SLIDER_KIND, c.kind);
        // The range has to be set before the value: a slider clamps its value to the current
        // range, and the default one would turn -0.5 into 0.
        slider.setRange(c.minimum, c.maximum);
        slider.setValue(c.value, juce::dontSendNotification);
        const juce::Image image = ui_test::render(slider);

        const auto inside = ring_point(c.inside_angle, c.radius_share);
        const auto outside = ring_point(c.outside_angle, c.radius_share);
        EXPECT_TRUE(colour_near(image.getPixelAt(inside.x, inside.y), juce::Colour(c.colour)));
        // The slider is not opaque, so no background ring is drawn and the probe outside the track
        // must stay fully transparent.
        EXPECT_EQ(image.getPixelAt(outside.x, outside.y).getAlpha(), 0);
    }
}

TEST_F(UiLookAndFeelTest, OpaqueKnobShowsTheFullBackgroundRing)
{
    juce::Slider slider(juce::Slider::Rotary, juce::Slider::NoTextBox);
    adopt(slider, static_cast<int>(KNOB_SIZE), static_cast<int>(KNOB_SIZE));
    // Being opaque is what brings in the area fill and the background ring. The value is at the
    // minimum, so no track covers the ring.
    slider.setOpaque(true);
    slider.setValue(0.0, juce::dontSendNotification);
    const juce::Image image = ui_test::render(slider);
    const auto bottom = ring_point(juce::MathConstants<float>::pi, FRONT_RING);
    // The bottom lies in the gap that the value track leaves open, which shows that the background
    // ring goes all the way round.
    EXPECT_TRUE(colour_near(image.getPixelAt(bottom.x, bottom.y), juce::Colour(SLIDER_BG)));
    EXPECT_TRUE(colour_near(image.getPixelAt(1, 1), juce::Colour(AREA)));
}

TEST_F(UiLookAndFeelTest, DisabledAndHighlightedKnobsChangeTheTrack)
{
    juce::Slider slider(juce::Slider::Rotary, juce::Slider::NoTextBox);
    adopt(slider, static_cast<int>(KNOB_SIZE), static_cast<int>(KNOB_SIZE));
    slider.setRange(0.0, 1.0);
    slider.setValue(1.0, juce::dontSendNotification);
    const auto top = ring_point(0.0f, FRONT_RING);

    look_and_feel->set_highlighted_component(&slider);
    // A highlighted knob uses the learn colour as it is, whereas a highlighted button lightens it.
    EXPECT_TRUE(colour_near(ui_test::render(slider).getPixelAt(top.x, top.y), juce::Colour(LEARN)));

    // Clearing takes effect only for the component that holds the highlight. Null and an unrelated
    // slider leave it alone, so a component can clear itself without taking the highlight from
    // another one.
    look_and_feel->clear_highlighted_component(nullptr);
    juce::Slider other;
    look_and_feel->clear_highlighted_component(&other);
    EXPECT_EQ(look_and_feel->get_highlighted_component(), &slider);
    look_and_feel->clear_highlighted_component(&slider);
    EXPECT_EQ(look_and_feel->get_highlighted_component(), nullptr);

    // The highlight is gone by now, so the track colour can only come from the disabled state.
    slider.setEnabled(false);
    // 144, 128, 112 moved 30 % towards 0x55333333 (premultiplied, as for buttons).
    EXPECT_TRUE(colour_near(ui_test::render(slider).getPixelAt(top.x, top.y), juce::Colour(0xcc837566)));
}

TEST_F(UiLookAndFeelTest, KnobTextIsDrawnOnlyInTextMode)
{
    struct TextCase
    {
        const char* name;
        // Only mode 1 draws text; 0 and 2 must leave the middle of the knob empty even when a text
        // is set.
        int mode;
        // Null leaves the text property unset, and the knob then has to show its own value, 42. In
        // the other texts, '@' separates the value from its unit.
        const char* text;
        bool expect_text;
    };
    const TextCase cases[] = {
        {"value and unit", 1, "12@ms", true},      {"waveform", 1, "1.5@wav", true},
        {"value of the slider", 1, nullptr, true}, {"text mode off", 0, "12@ms", false},
        {"text mode 2", 2, "12@ms", false},
    };
    // Inside the back ring, where only the knob text can draw.
    const juce::Rectangle<int> inner(30, 30, 40, 40);
    for (const TextCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::Slider slider(juce::Slider::Rotary, juce::Slider::NoTextBox);
        adopt(slider, static_cast<int>(KNOB_SIZE), static_cast<int>(KNOB_SIZE));
        slider.setRange(0.0, 100.0);
        slider.setValue(42.0, juce::dontSendNotification);
        slider.getProperties().set(LF::KNOB_TEXT_MODE, c.mode);
        if (c.text != nullptr)
            slider.getProperties().set(LF::KNOB_TEXT, juce::String(c.text));
        // The corners of the cut-out are about 28.3 pixels from the centre, just short of the back
        // ring, which starts at about 28.4. A larger square would count ring pixels as text.
        const juce::Image image = ui_test::render(slider).getClippedImage(inner);
        const int pixels = ui_test::count_visible_pixels(image, image.getBounds());
        EXPECT_EQ(pixels > 0, c.expect_text) << pixels;
        if (c.expect_text)
        {
            // Small text may have no fully covered pixel, so the alpha is forced to 1 and only the
            // colour is compared, with a wider tolerance.
            EXPECT_TRUE(colour_near(ui_test::most_opaque_pixel(image).withAlpha(1.0f), juce::Colour(VALUE_TRACK), 8));
        }
    }
}

TEST_F(UiLookAndFeelTest, LinearTrackIsFilledUpToTheValueProportion)
{
    struct LinearCase
    {
        const char* name;
        juce::Slider::SliderStyle style;
        double value;
        juce::Point<int> filled;
        juce::Point<int> unfilled;
    };
    // Horizontal: 200 x 20, track x 7 .. 193 around y 10. Vertical: 20 x 200, filled from the bottom.
    const LinearCase cases[] = {
        {"horizontal half", juce::Slider::LinearHorizontal, 0.5, {80, 10}, {120, 10}},
        {"horizontal tiny value still shows", juce::Slider::LinearHorizontal, 0.001, {9, 10}, {40, 10}},
        {"vertical quarter", juce::Slider::LinearVertical, 0.25, {10, 180}, {10, 130}},
    };
    // The horizontal track is 186 pixels long, so 0.5 ends at x 100, between the probes at 80 and
    // 120. A value of 0.001 would be 0.2 pixels, yet x 9 has to be filled, so small values get a
    // minimum visible length. A quarter from the bottom ends near y 150, between 180 and 130.
    for (const LinearCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::Slider slider(c.style, juce::Slider::NoTextBox);
        const bool horizontal = c.style == juce::Slider::LinearHorizontal;
        adopt(slider, horizontal ? 200 : 20, horizontal ? 20 : 200);
        slider.setRange(0.0, 1.0);
        slider.setValue(c.value, juce::dontSendNotification);
        const juce::Image image = ui_test::render(slider);
        EXPECT_TRUE(colour_near(image.getPixelAt(c.filled.x, c.filled.y), juce::Colour(VALUE_TRACK)));
        // The unfilled part is drawn although the slider is not opaque; rotary knobs leave it out
        // in that case.
        EXPECT_TRUE(colour_near(image.getPixelAt(c.unfilled.x, c.unfilled.y), juce::Colour(SLIDER_BG)));
    }
}

TEST_F(UiLookAndFeelTest, TooltipOpensAwayFromTheNearerEdgesAndCarriesTheHint)
{
    const juce::Rectangle<int> parent(0, 0, 1600, 1200);
    // The size must depend only on the text, not on the pointer, so this one result supplies the
    // width and height for all four placements.
    const auto size = look_and_feel->getTooltipBounds("Tip", {100, 100}, parent);
    // The hint adds several lines of 15-pixel text under a one-line tip.
    EXPECT_GT(size.getHeight(), 8 * 15);
    EXPECT_LE(size.getWidth(), 530 + 30);

    struct PlacementCase
    {
        juce::Point<int> mouse;
        juce::Point<int> expected_top_left;
    };
    const int w = size.getWidth();
    const int h = size.getHeight();
    // The tip opens to the right of and below the pointer, 24 and 6 pixels away. Where the pointer
    // is nearer to the right or bottom edge, it flips and keeps 12 pixels to the left or 6 above:
    // at y 1100 its bottom edge lies at 1094.
    const PlacementCase cases[] = {
        {{100, 100}, {124, 106}},
        {{1500, 100}, {1500 - w - 12, 106}},
        {{100, 1100}, {124, 1100 - h - 6}},
        {{1500, 1100}, {1500 - w - 12, 1100 - h - 6}},
    };
    for (const PlacementCase& c : cases)
    {
        SCOPED_TRACE(c.mouse.toString());
        const auto bounds = look_and_feel->getTooltipBounds("Tip", c.mouse, parent);
        EXPECT_EQ(bounds.getTopLeft(), c.expected_top_left);
        EXPECT_EQ(bounds.getWidth(), w);
        EXPECT_EQ(bounds.getHeight(), h);
    }

    // The hint is drawn: text colour in the lower half, below the tip's line.
    juce::Image image = ui_test::blank_image(w, h);
    {
        juce::Graphics g(image);
        look_and_feel->drawTooltip(g, "Tip", w, h);
    }
    const juce::Colour text = look_and_feel->findColour(juce::TooltipWindow::textColourId);
    // The region stays 2 pixels inside the edges so that a border is not counted as text. The wide
    // tolerance lets blended glyph edges count too.
    EXPECT_GT(ui_test::count_pixels_near(image, text, {2, h / 2, w - 4, h / 2 - 2}, 40), 50);
    EXPECT_TRUE(
        colour_near(image.getPixelAt(w / 2, 3), look_and_feel->findColour(juce::TooltipWindow::backgroundColourId)));
}

TEST_F(UiLookAndFeelTest, EmbeddedFacesAreUsedAndRender)
{
    const juce::Font editor = look_and_feel->editor_font(15.0f);
    const juce::Font tooltip = look_and_feel->tooltip_font(15.0f);
    EXPECT_TRUE(editor.getTypefaceName().startsWith("Lato")) << editor.getTypefaceName();
    EXPECT_TRUE(editor.getTypefaceStyle().contains("Semibold")) << editor.getTypefaceStyle();
    EXPECT_TRUE(tooltip.getTypefaceName().startsWith("Source Code Pro")) << tooltip.getTypefaceName();
    // An ordinary JUCE font must resolve to the very same typeface object as the editor font, so
    // text drawn without naming a face also uses the embedded one.
    EXPECT_EQ(look_and_feel->getTypefaceForFont(juce::Font(15.0f)).get(), editor.getTypefacePtr().get());

    // The tooltip face is monospaced, the editor face is not.
    EXPECT_EQ(tooltip.getStringWidth("iiii"), tooltip.getStringWidth("MMMM"));
    EXPECT_LT(editor.getStringWidth("iiii"), editor.getStringWidth("MMMM"));

    for (const juce::Font& font : {editor, tooltip})
    {
        juce::Image image = ui_test::blank_image(200, 30);
        {
            juce::Graphics g(image);
            g.setColour(juce::Colours::white);
            g.setFont(font);
            g.drawText("Velkora 123", image.getBounds(), juce::Justification::centred, false);
        }
        // The name checks above would pass even for a face that draws nothing, so this makes sure
        // that glyphs really reach the image.
        EXPECT_GT(ui_test::count_visible_pixels(image, image.getBounds()), 100);
    }
}

TEST_F(UiLookAndFeelTest, PopupMenusUseTheBackgroundSet)
{
    juce::Image image = ui_test::blank_image(200, 24);
    {
        juce::Graphics g(image);
        // The flags make this an active, highlighted item that is neither a separator nor ticked
        // and has no sub menu. The pixel checked below is near the right edge, away from the text,
        // and so shows the highlight fill.
        look_and_feel->drawPopupMenuItem(g, image.getBounds(), false, true, true, false, false, "ITEM", {}, nullptr,
                                         nullptr);
    }
    EXPECT_TRUE(colour_near(image.getPixelAt(195, 3), juce::Colour(BACKGROUND_SET_ON)));
}

TEST_F(UiLookAndFeelTest, WindowButtonsAreGreyDiscsWithTheirShape)
{
    struct WindowButtonCase
    {
        int type;
        const char* name;
        std::uint32_t colour;
    };
    const WindowButtonCase cases[] = {{juce::DocumentWindow::closeButton, "close", 0xff991100},
                                      {juce::DocumentWindow::minimiseButton, "minimise", 0xffdfce89},
                                      {juce::DocumentWindow::maximiseButton, "maximise", 0xffdfce89}};
    for (const WindowButtonCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The factory hands over a raw pointer, so the unique_ptr takes ownership; the cast below
        // only looks at the same object.
        std::unique_ptr<juce::Button> button(look_and_feel->createDocumentWindowButton(c.type));
        auto* glass = dynamic_cast<LF::GlassWindowButton*>(button.get());
        ASSERT_NE(glass, nullptr);
        EXPECT_EQ(glass->getName(), c.name);
        // The button stores its own colour, but painted without hover or press it shows a grey
        // disc, as the pixel check below confirms.
        EXPECT_EQ(glass->get_colour(), juce::Colour(c.colour));

        glass->setBounds(0, 0, 40, 40);
        juce::Image image = ui_test::blank_image(40, 40);
        {
            juce::Graphics g(image);
            glass->paintButton(g, false, false);
        }
        // Inside the disc, outside the shape: grey 0x999999 at alpha 0.55.
        EXPECT_TRUE(colour_near(image.getPixelAt(20, 34), juce::Colour(0x8c999999)));
        // The shape darkens the disc.
        int shape_pixels = 0;
        // The disc alone has a brightness of 0.6, since 0x99 is 153 of 255. Counting visible
        // pixels below 0.45 therefore finds the shape and not the disc.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const juce::Colour pixel = image.getPixelAt(x, y);
                    pixel.getAlpha() > 0 && pixel.getBrightness() < 0.45f)
                    ++shape_pixels;
        EXPECT_GT(shape_pixels, 10);
    }
}

TEST_F(UiLookAndFeelTest, SettingsSlidersShowAndWriteTheGlobalSettings)
{
    struct Window : SliderHandlingListener
    {
        // Counts the notifications, so the test can tell that one arrives for each slider change
        // made while a window is set.
        void slider_handling_changed() override { ++calls; }
        int calls = 0;
    };

    // Stored before the look and feel below is built, so its sliders can show these numbers only
    // by reading them from the data.
    data->slider_sensi_linear.set_value(1234.0f);
    data->midi_pickup_offset.set_value(0.25f);
    UiLookAndFeel fresh(*data);
    const auto sliders = fresh.settings_sliders();
    EXPECT_EQ(sliders[LF::SMOOTH_MOTOR_TIME_SLIDER]->getValue(), data->smooth_motor_time.get_value());
    EXPECT_EQ(sliders[LF::SENSI_LINEAR_SLIDER]->getValue(), 1234.0);
    EXPECT_EQ(sliders[LF::SENSI_ROTARY_SLIDER]->getValue(), data->slider_sensi_rotary.get_value());
    EXPECT_NEAR(sliders[LF::PICKUP_OFFSET_SLIDER]->getValue(), 0.25, 1e-6);

    // No editor open: the value is still stored.
    sliders[LF::SENSI_ROTARY_SLIDER]->setValue(777.0, juce::sendNotificationSync);
    // Synchronous notification runs the slider's listeners before setValue returns, so the stored
    // value can be checked without a message loop.
    EXPECT_EQ(data->slider_sensi_rotary.get_value(), 777.0f);

    Window window;
    fresh.set_main_window(&window);
    sliders[LF::SMOOTH_MOTOR_TIME_SLIDER]->setValue(321.0, juce::sendNotificationSync);
    sliders[LF::PICKUP_OFFSET_SLIDER]->setValue(0.5, juce::sendNotificationSync);
    EXPECT_EQ(data->smooth_motor_time.get_value(), 321.0f);
    EXPECT_NEAR(data->midi_pickup_offset.get_value(), 0.5f, 1e-6f);
    // The two changes made since the window was set count; the earlier one, made without a window,
    // does not.
    EXPECT_EQ(window.calls, 2);
    // The window is declared after the look and feel and so is destroyed first. Taking it off here
    // keeps the look and feel from holding a pointer to a dead object.
    fresh.set_main_window(nullptr);
}

// A gallery of the default theme for looking at, not for comparing.
TEST_F(UiLookAndFeelTest, GallerySnapshot)
{
    // Replaces the test palette in the shared look and feel, starting from fresh sets so that
    // nothing of it is left. The next SetUp would write its own sets again.
    LookAndFeelSettings& settings = look_and_feel->get_settings();
    settings.themes = SectionThemes();
    settings.load_default_theme();

    constexpr int WIDTH = 1000;
    constexpr int HEIGHT = 600;
    juce::Component gallery;
    // Set on the parent only; the children have none of their own and inherit it.
    gallery.setLookAndFeel(look_and_feel.get());
    gallery.setBounds(0, 0, WIDTH, HEIGHT);
    std::vector<std::unique_ptr<juce::Component>> children;
    // Takes over a component made with new: the gallery only refers to its children, and the
    // vector owns them. Since the newest one is at the back, callers set further properties
    // through children.back() straight after adding.
    const auto add = [&](juce::Component* child, juce::Rectangle<int> bounds, int theme)
    {
        child->getProperties().set(LF::THEME_INDEX, theme);
        child->setBounds(bounds);
        gallery.addAndMakeVisible(child);
        children.emplace_back(child);
    };

    for (int code = 0; code < 20; ++code)
    {
        // Ten buttons per row: code 13 lands in column 3 of the second row, at x 304 and y 46.
        add(new juce::TextButton("CODE " + juce::String(code)), {10 + (code % 10) * 98, 10 + (code / 10) * 36, 92, 30},
            SectionThemes::SECTION_ARPEGGIATOR);
        children.back()->getProperties().set(LF::COLOUR_CODE, static_cast<float>(code));
    }
    add(new juce::TextButton("HALF"), {10, 90, 92, 30}, SectionThemes::SECTION_ARPEGGIATOR);
    children.back()->getProperties().set(LF::COLOUR_CODE, 0.5f);
    add(new juce::TextButton("DISABLED"), {108, 90, 92, 30}, SectionThemes::SECTION_ARPEGGIATOR);
    children.back()->getProperties().set(LF::COLOUR_CODE, 1.0f);
    children.back()->setEnabled(false);
    add(new juce::TextButton("LEARN"), {206, 90, 92, 30}, SectionThemes::SECTION_ARPEGGIATOR);
    // The look and feel has a single highlighted component, so this is the one button in the
    // picture drawn as waiting for a controller.
    look_and_feel->set_highlighted_component(children.back().get());
    add(new juce::TextButton("NO SET"), {304, 90, 92, 30}, SectionThemes::SECTION_UNASSIGNED);

    // One column per theme set, with a normal label above an inverted one, so that the area and
    // font colours of a set can be compared directly.
    for (int theme = 0; theme < SectionThemes::SECTION_COUNT; ++theme)
    {
        auto* label = new juce::Label({}, "SET " + juce::String(theme));
        label->setOpaque(true);
        add(label, {10 + theme * 108, 135, 100, 28}, theme);
        auto* inverted = new juce::Label({}, "INVERTED");
        inverted->setOpaque(true);
        inverted->getProperties().set(LF::INVERTED_LABEL, true);
        add(inverted, {10 + theme * 108, 168, 100, 28}, theme);
    }

    struct KnobSpec
    {
        int kind;
        double minimum;
        double value;
        const char* text;
    };
    // Covers the ring kinds, both signs and the texts. The texts ending in "wav" differ only in
    // their number, to show how the drawing changes with it.
    const KnobSpec knobs[] = {{0, 0.0, 0.7, "70@%"},    {2, 0.0, 0.4, nullptr},   {1, 0.0, 0.9, nullptr},
                              {3, -1.0, 0.6, "60@%"},   {3, -1.0, -0.6, "-60@%"}, {0, 0.0, 0.0, "0.5@wav"},
                              {0, 0.0, 0.3, "1.5@wav"}, {0, 0.0, 0.5, "2.5@wav"}, {0, 0.0, 1.0, "16@#"}};
    int column = 0;
    for (const KnobSpec& spec : knobs)
    {
        auto* knob = new juce::Slider(juce::Slider::Rotary, juce::Slider::NoTextBox);
        // Front and signed knobs are opaque and show the full background ring; the unsigned back
        // and modulation knobs show their track alone.
        knob->setOpaque(spec.kind == 0 || spec.minimum < 0.0);
        knob->setRange(spec.minimum, 1.0);
        knob->setValue(spec.value, juce::dontSendNotification);
        knob->getProperties().set(LF::SLIDER_KIND, spec.kind);
        if (spec.text != nullptr)
        {
            knob->getProperties().set(LF::KNOB_TEXT_MODE, 1);
            knob->getProperties().set(LF::KNOB_TEXT, juce::String(spec.text));
        }
        add(knob, {10 + column++ * 108, 210, 90, 90}, SectionThemes::SECTION_FILTERS);
    }

    // Includes both ends of the range and 0.001, whose track has to stay visible although it is
    // far shorter than a pixel.
    const double linear_values[] = {0.0, 0.001, 0.35, 1.0};
    for (std::size_t index = 0; index < std::size(linear_values); ++index)
    {
        auto* linear = new juce::Slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        linear->setRange(0.0, 1.0);
        linear->setValue(linear_values[index], juce::dontSendNotification);
        add(linear, {10, 315 + static_cast<int>(index) * 24, 300, 20}, SectionThemes::SECTION_FX_EQ_AMP);
        auto* vertical = new juce::Slider(juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        vertical->setRange(0.0, 1.0);
        vertical->setValue(linear_values[index], juce::dontSendNotification);
        vertical->getProperties().set(LF::SLIDER_KIND, 2);
        add(vertical, {330 + static_cast<int>(index) * 30, 315, 24, 100}, SectionThemes::SECTION_FX_EQ_AMP);
    }
    auto* box = new juce::ComboBox();
    box->addItem("PROGRAM", 1);
    box->setSelectedId(1, juce::dontSendNotification);
    add(box, {10, 420, 300, 26}, SectionThemes::SECTION_ARPEGGIATOR);
    auto* toggle = new juce::ToggleButton("TOGGLE");
    toggle->setToggleState(true, juce::dontSendNotification);
    add(toggle, {10, 455, 150, 24}, SectionThemes::SECTION_MORPH);

    juce::Image image = ui_test::blank_image(WIDTH, HEIGHT);
    {
        juce::Graphics g(image);
        // The gallery component paints no background of its own, so the area colour of the
        // background set is filled in first.
        g.fillAll(juce::Colour(
            look_and_feel->get_themes()[SectionThemes::SECTION_BACKGROUND].colours[SectionTheme::AREA_COLOUR]));
        gallery.paintEntireComponent(g, true);

        const juce::String tip = "Sets the cutoff of filter 1.";
        // Only the size of these bounds is used. The origin is moved so that the tip sits 10
        // pixels from the right and bottom edges.
        const auto bounds = look_and_feel->getTooltipBounds(tip, {0, 0}, {0, 0, WIDTH, HEIGHT});
        g.saveState();
        g.setOrigin({WIDTH - bounds.getWidth() - 10, HEIGHT - bounds.getHeight() - 10});
        // Coordinates are relative to the moved origin by now, so the clip region starts at 0, 0.
        // The saved state brings back the old origin and clip afterwards.
        g.reduceClipRegion(bounds.withPosition(0, 0));
        look_and_feel->drawTooltip(g, tip, bounds.getWidth(), bounds.getHeight());
        g.restoreState();

        g.saveState();
        g.setOrigin({10, 490});
        g.reduceClipRegion(0, 0, 200, 100);
        // The menu is put together by hand from its draw methods, without opening one. The rows
        // follow each other downwards: 4 to 28, a separator to 38, then to 62 and 86 within the
        // height of 100.
        look_and_feel->drawPopupMenuBackground(g, 200, 100);
        look_and_feel->drawPopupMenuItem(g, {0, 4, 200, 24}, false, true, true, true, false, "HIGHLIGHTED", {}, nullptr,
                                         nullptr);
        look_and_feel->drawPopupMenuItem(g, {0, 28, 200, 10}, true, true, false, false, false, {}, {}, nullptr,
                                         nullptr);
        look_and_feel->drawPopupMenuItem(g, {0, 38, 200, 24}, false, true, false, false, true, "SUB MENU", {}, nullptr,
                                         nullptr);
        look_and_feel->drawPopupMenuItem(g, {0, 62, 200, 24}, false, false, false, false, false, "INACTIVE", {},
                                         nullptr, nullptr);
        g.restoreState();
    }
    // The highlighted button dies with this test while the look and feel serves the whole suite,
    // so the highlight is taken off first.
    look_and_feel->set_highlighted_component(nullptr);
    const juce::File file = ui_test::write_snapshot(image, "look_and_feel_gallery");
    // Only the writing of the file is checked; no pixel of the gallery is compared, so a changed
    // default theme does not fail the test.
    EXPECT_TRUE(file.existsAsFile());
    // Detaches the children before the vector deletes them, and then the gallery from the shared
    // look and feel.
    gallery.removeAllChildren();
    gallery.setLookAndFeel(nullptr);
}
}  // namespace
}  // namespace velkora
