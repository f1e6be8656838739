/*
 * Paints the plugin's buttons, labels, sliders, menus, windows and tooltips for JUCE in the
 * colours of section themes. Components describe themselves through properties such as a section
 * index, a colour code or a slider kind; the paint code reads these, picks a theme slot and then
 * applies the highlight, pressed and disabled adjustments. Menus, alert boxes and title bars use
 * one fixed background set instead. The constructor registers JUCE's own colour identifiers, and
 * apply_theme_colours has to run again after a theme edit to refresh those that depend on it. The
 * object also holds settings sliders whose changes go to synth parameters and then to the main
 * window.
 */
#include "UiLookAndFeel.h"

#include "data/LookAndFeelSettings.h"
#include "data/VelkoraSynthData.h"

#include "VelkoraUiResources.h"

#include <algorithm>
#include <array>
#include <optional>
#include <cmath>
#include <cstdint>
#include <utility>

namespace velkora
{
// These are keys into a component's property set, so each needs its own string. They are read
// while painting, which means that a changed property shows at the component's next repaint.
const juce::Identifier UiLookAndFeel::THEME_INDEX{"0"};
const juce::Identifier UiLookAndFeel::SLIDER_KIND{"1"};
const juce::Identifier UiLookAndFeel::USE_OWN_COLOUR{"2"};
const juce::Identifier UiLookAndFeel::INVERTED_LABEL{"3"};
const juce::Identifier UiLookAndFeel::KNOB_TEXT_MODE{"4"};
const juce::Identifier UiLookAndFeel::COLOUR_CODE{"5"};
const juce::Identifier UiLookAndFeel::KNOB_TEXT{"7"};

namespace
{
using Slot = SectionTheme::Slot;

// Disabled components fade towards this.
constexpr std::uint32_t DISABLED_TARGET = 0x55333333;
// A disabled colour moves 30 percent of the way to DISABLED_TARGET. As that target is translucent,
// opaque colours lose alpha too: 255 falls by 0.3 x (255 - 85) to about 204.
constexpr float DISABLED_BLEND = 0.3f;
// Pressed: each channel x 1 / 1.4 (= 0.71428573); highlighted: 255 - (255 - x) x 0.8.
constexpr float PRESSED_DARKENING = 0.4f;
constexpr float HIGHLIGHT_BRIGHTENING = 0.25f;
constexpr std::uint32_t WARNING_RED = 0xffff0000;
constexpr float OFF_TOWARDS_RED = 0.2f;
constexpr float ON_TOWARDS_RED = 0.9f;
constexpr std::uint8_t HALF_VISIBLE_ALPHA = 0x80;

constexpr float BUTTON_INSET = 1.0f;
constexpr float BUTTON_CORNER = 4.0f;
constexpr float BUTTON_FONT_SHARE = 0.6f;

constexpr float LABEL_FONT_SHARE = 0.55f;
// The shares 0.225 + 0.55 + 0.225 add up to 1, which centres the text band vertically. Changing
// LABEL_FONT_SHARE alone would push label text off centre.
constexpr float LABEL_TOP_SHARE = 0.225f;
constexpr float LABEL_INSET_SIZE_SHARE = 0.2f;
constexpr float LABEL_INSET_FACTOR = 0.25f;

constexpr float KNOB_MARGIN = 2.0f;
// Size of the ring's hole relative to its outer radius. It is larger than BACK_RING_RADIUS, so a
// back ring (outer edge at 0.75) fits inside the hole of a front ring (inner edge at 0.79) when
// two knobs are stacked.
constexpr float RING_INNER_PROPORTION = 0.79f;
constexpr float BACK_RING_RADIUS = 0.75f;
constexpr float FRONT_RING_OUTLINE = 2.5f;
constexpr float BACK_RING_OUTLINE = 1.5f;
// Sliders with a negative minimum sweep 0.8 pi from 12 o'clock.
constexpr float SIGNED_END_ANGLE = 2.5132741f;
constexpr float SIGNED_ANGLE_DIVISOR = 2.5f;
constexpr char KNOB_TEXT_SEPARATOR = '@';
constexpr const char* WAVE_UNIT = "wav";
constexpr const char* COUNT_UNIT = "#";
constexpr float KNOB_TEXT_SIDE_SHARE = 0.25f;
// The height divided by this is cut off at the top and again at the bottom, leaving 1 - 2 / 3.25,
// about 38 percent of the knob's height, for the text.
constexpr float KNOB_TEXT_VERTICAL_DIVISOR = 3.25f;
constexpr float KNOB_WAVE_VERTICAL_DIVISOR = 3.2f;
constexpr float KNOB_UNIT_TOP_SHARE = 0.75f;
constexpr float KNOB_UNIT_FONT_SHARE = 0.3f;
constexpr float KNOB_COUNT_UNIT_FONT_SHARE = 0.4f;
constexpr float WAVE_POINTS_PER_PIXEL = 4.0f;
constexpr float WAVE_STROKE = 1.5f;

constexpr float TRACK_CORNER = 2.0f;
constexpr float TRACK_OUTLINE = 2.5f;
constexpr float HORIZONTAL_TRACK_FACTOR = 1.5f;
constexpr float HORIZONTAL_TRACK_SHRINK = 4.0f;
constexpr float VERTICAL_TRACK_SHARE = 0.16f;
// Smallest part of the track that is filled for a value above zero, so that a tiny value can still
// be told from zero.
constexpr float MIN_VISIBLE_PROPORTION = 0.02f;
constexpr int THUMB_RADIUS_LIMIT = 5;
constexpr int THUMB_RADIUS_EXTRA = 2;

constexpr int TOOLTIP_EXTRA_WIDTH = 30;
constexpr int TOOLTIP_EXTRA_HEIGHT = 20;
constexpr int TOOLTIP_LEFT_GAP = 12;
constexpr int TOOLTIP_RIGHT_GAP = 24;
constexpr int TOOLTIP_VERTICAL_GAP = 6;

constexpr float COMBO_FONT_SHARE = 0.85f;
constexpr std::uint32_t MENU_SEPARATOR_COLOUR = 0x33000000;
constexpr int ALERT_BUTTON_HEIGHT = 28;
constexpr float ALERT_FONT_HEIGHT = 13.0f;

constexpr std::uint32_t CLOSE_BUTTON_COLOUR = 0xff991100;
constexpr std::uint32_t WINDOW_BUTTON_COLOUR = 0xffdfce89;
// The alpha byte is zero, so this colour is invisible until paintButton supplies an alpha.
constexpr std::uint32_t WINDOW_BUTTON_DISC = 0x999999;
constexpr float WINDOW_BUTTON_ALPHA = 0.55f;
constexpr float WINDOW_BUTTON_OVER_ALPHA = 0.8f;
constexpr float WINDOW_BUTTON_SHAPE_ALPHA = 0.6f;

// Section whose colours serve parts that belong to no section of their own: menus, alert boxes,
// title bars and the corner resizer.
constexpr int BACKGROUND_SET = SectionThemes::SECTION_BACKGROUND;
constexpr int KEY_HIGHLIGHT_SET = SectionThemes::SECTION_ARPEGGIATOR;

// JUCE colour identifiers and their fixed colours (the theme-dependent ones
// are set by apply_theme_colours).
constexpr std::pair<int, std::uint32_t> FIXED_COLOURS[] = {
    {0x1000100, 0xff000000}, {0x1000101, 0xff4444ff}, {0x1000103, 0xff000000}, {0x1000102, 0xff000000},
    {0x1006501, 0xff000000}, {0x1000200, 0xffffffff}, {0x1000202, 0x66ff0000}, {0x1000203, 0xffffffff},
    {0x1000205, 0x00000000}, {0x1000206, 0xffbbbbff}, {0x1000207, 0x38000000}, {0x1000204, 0xff000000},
    {0x1000280, 0x00000000}, {0x1000281, 0xffff3b00}, {0x1000282, 0x00000000}, {0x1000300, 0x00000000},
    {0x1000400, 0xffffffff}, {0x1000501, 0x4c000000}, {0x1000500, 0x00000000}, {0x1000502, 0x80ff0000},
    {0x1000503, 0x00000000}, {0x1000700, 0xffffffff}, {0x1000600, 0xff000000}, {0x1000601, 0xff000000},
    {0x1000800, 0xffffffff}, {0x1000900, 0x991111aa}, {0x1000d00, 0xffbbbbff}, {0x1000c00, 0xffff0000},
    {0x1000a00, 0xffff0000}, {0x1000b00, 0xff000000}, {0x1000e00, 0x99000000}, {0x1008300, 0x66ffffff},
    {0x1008301, 0xffff3b00}, {0x100e401, 0xffffffff}, {0x100e402, 0xffffffff}, {0x100e403, 0xb2808080},
    {0x1002800, 0xffffffff}, {0x1002810, 0xb2808080}, {0x1002820, 0xff000000}, {0x1001200, 0x00000000},
    {0x1001300, 0xffbbbbff}, {0x1001310, 0x7fffffff}, {0x1001311, 0x00000000}, {0x1001312, 0x66000000},
    {0x1001400, 0xff9acd32}, {0x1001500, 0xff000000}, {0x1001600, 0x401111ee}, {0x1001700, 0xffff3b00},
    {0x1005700, 0xff777777}, {0x1001800, 0xff161616}, {0x1001810, 0xffffffff}, {0x1001820, 0xffffffff},
    {0x1001900, 0xffeeeeee}, {0x1001a00, 0xffaaaaee}, {0x1001b00, 0xff000000}, {0x1001c00, 0xffffff99},
    {0x1001c10, 0xffffff99}, {0x1005800, 0x00000000}, {0x1005801, 0xff777777}, {0x1005812, 0x80000000},
    {0x1005814, 0x90000000}, {0x1003200, 0xfff6f8f9}, {0x1003210, 0x4c000000}, {0x1003220, 0x4c0000ff},
    {0x1003230, 0x800000ff}, {0x1003240, 0xffff3b00}, {0x1003250, 0xffff0000}, {0x1004010, 0xff000000},
    {0x1004013, 0xff000000}, {0x1004011, 0x00000000}, {0x1004012, 0xaabbbbff}, {0x1001f00, 0xcc1111ee},
    {0x1005400, 0x66000000}, {0x1005410, 0xff000000}, {0x1000af0, 0xeeeeeebb}, {0x1000af1, 0x77000000},
    {0x1000540, 0x401111ee}, {0x1000541, 0xff000000}, {0x1000440, 0x66dddddd}, {0x1000441, 0x99111111},
    {0x1005000, 0xffffffff}, {0x1005001, 0xff000000}, {0x1005005, 0xff000000}, {0x1004500, 0xffffffff},
    {0x1004502, 0x401111ee}, {0x1004503, 0xff000000}, {0x1004504, 0x44999999}, {0x1004505, 0x44000000},
    {0x1007000, 0xff050505}, {0x1007001, 0xff000000}, {0x100ad00, 0x00000000}, {0x100ad01, 0xff000000},
    {0x1004100, 0xffffffff}, {0x1000850, 0xffff3b00}};

// Theme-dependent identifiers: the text editor's text, and the on-screen
// keyboard's separators and shadow (background set) and key highlights.
constexpr int TEXT_EDITOR_TEXT_ID = 0x1000201;
constexpr int KEY_SEPARATOR_ID = 0x1005002;
constexpr int KEY_MOUSE_OVER_ID = 0x1005003;
constexpr int KEY_DOWN_ID = 0x1005004;
constexpr int KEY_SHADOW_ID = 0x1005006;
constexpr int KEY_EXTRA_OVERLAY_ID = 0x1005007;
constexpr int KEY_EXTRA_BACKGROUND_ID = 0x1005008;
constexpr float KEY_OVERLAY_ALPHA = 0.5f;

// Builds the typeface from font data held in memory, so the font need not be installed on the
// user's system.
juce::Typeface::Ptr embedded_typeface(const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor(data, static_cast<std::size_t>(size));
}

// Applied as the last step of a colour choice, after highlight and pressed changes, so that a
// disabled component fades whatever its colour was. An enabled component gets the colour back
// unchanged.
juce::Colour when_disabled(const juce::Component& component, juce::Colour colour)
{
    return component.isEnabled() ? colour : colour.interpolatedWith(juce::Colour(DISABLED_TARGET), DISABLED_BLEND);
}

// The code is kept as a floating-point number because values between 0 and 1 are blends, not just
// rounded selectors. A component without the property has code 0.
float colour_code_of(const juce::Component& component)
{
    return static_cast<float>(
        static_cast<double>(component.getProperties().getWithDefault(UiLookAndFeel::COLOUR_CODE, 0.0)));
}

// Both ends are excluded: exactly 0 and exactly 1 are codes of their own and are handled by the
// callers.
bool is_between_off_and_on(float code)
{
    return code > 0.0f && code < 1.0f;
}

// The on colour darkened by 1 / (2 - v), then moved towards the off colour by 1 - v.
juce::Colour between_off_and_on(const SectionTheme& theme, float v)
{
    const juce::Colour on = UiLookAndFeel::colour_of(theme, SectionTheme::BUTTON_ON_COLOUR);
    const juce::Colour off = UiLookAndFeel::colour_of(theme, SectionTheme::BUTTON_OFF_COLOUR);
    // With v = 0.5, an on channel of 200 is first divided by 1.5 to give 133 and then moved
    // halfway to an off channel of 50, ending near 92. As v nears 1 both steps vanish and the on
    // colour remains; at v = 0 the result is the off colour.
    return on.darker(1.0f - v).interpolatedWith(off, 1.0f - v);
}

// Codes 7 to 19 each name one slot: a button's background and a label's text
// take that slot (a button's text has its own column).
constexpr int FIRST_SLOT_CODE = 7;
// The position is the meaning: entry n belongs to code 7 + n, so code 12 is SLIDER_BG_COLOUR and
// code 17 is OSZI_1. Inserting or reordering entries changes the colours of components that
// already carry a code, and button_text_by_code has to be kept in step.
constexpr std::array<Slot, 13> SLOT_BY_CODE{
    SectionTheme::AREA_FONT_COLOUR,      SectionTheme::VALUE_SLIDER_TRACK_COLOUR, SectionTheme::VALUE_2_SLIDER_TRACK_COLOUR,
    SectionTheme::MOD_SLIDER_TRACK_COLOUR, SectionTheme::DISABLED_TRACK_COLOUR, SectionTheme::SLIDER_BG_COLOUR,
    SectionTheme::BUTTON_ON_COLOUR,      SectionTheme::BUTTON_ON_FONT_COLOUR,     SectionTheme::BUTTON_OFF_COLOUR,
    SectionTheme::BUTTON_OFF_FONT_COLOUR, SectionTheme::OSZI_1,                 SectionTheme::OSZI_2,
    SectionTheme::OSZI_3};

std::optional<Slot> slot_of_code(float code)
{
    if (is_between_off_and_on(code))
        return std::nullopt;
    // The cast drops the fraction, so 8.9 counts as code 8 and gives index 1.
    const int index = static_cast<int>(code) - FIRST_SLOT_CODE;
    // The test is done on a signed index. Codes below 7 give a negative number, which would turn
    // into a huge position if it were cast to size_t first.
    if (index < 0 || index >= static_cast<int>(SLOT_BY_CODE.size()))
        return std::nullopt;
    return SLOT_BY_CODE[static_cast<std::size_t>(index)];
}

// Resolves the code in three stages: blends between 0 and 1, then the slot table for 7 to 19, then
// the switch for what is left. Code 0 and codes outside the known range end up with the off
// colour.
juce::Colour button_background_by_code(const SectionTheme& theme, float code)
{
    const auto colour = [&theme](Slot slot)
    {
        return UiLookAndFeel::colour_of(theme, slot);
    };
    if (is_between_off_and_on(code))
        return between_off_and_on(theme, code);
    if (const auto slot = slot_of_code(code))
        return colour(*slot);
    // Only codes up to 0, from 1 to below 7, and from 20 upwards get here, so the cases need not
    // cover the slot table. The cast also makes 2.5 behave like 2.
    switch (static_cast<int>(code))
    {
    case 1:
        return colour(SectionTheme::BUTTON_ON_COLOUR);
    case 2:
        return colour(SectionTheme::BUTTON_OFF_COLOUR).interpolatedWith(juce::Colour(WARNING_RED), OFF_TOWARDS_RED);
    case 3:
        return colour(SectionTheme::BUTTON_ON_COLOUR).interpolatedWith(juce::Colour(WARNING_RED), ON_TOWARDS_RED);
    case 4:
        return colour(SectionTheme::AREA_COLOUR);
    // Same colour as codes 4 and 6, but at about half alpha, so whatever lies behind the button
    // shows through.
    case 5:
        return colour(SectionTheme::AREA_COLOUR).withAlpha(HALF_VISIBLE_ALPHA);
    case 6:
        return colour(SectionTheme::AREA_COLOUR);
    default:
        return colour(SectionTheme::BUTTON_OFF_COLOUR);
    }
}

// Picks the text that belongs to the background chosen by button_background_by_code for the same
// code. Several pairs are mirrored: code 14 puts the on colour on an on-font background, while
// code 16 puts the off colour on an off-font background. A new code needs an entry in both
// functions.
juce::Colour button_text_by_code(const SectionTheme& theme, float code)
{
    const auto colour = [&theme](Slot slot)
    {
        return UiLookAndFeel::colour_of(theme, slot);
    };
    // Code 0 has to be caught before the switch, because its default is the text of a button that
    // is on, while code 0 has the off background.
    if (code == 0.0f)
        return colour(SectionTheme::BUTTON_OFF_FONT_COLOUR);
    if (is_between_off_and_on(code))
        return colour(SectionTheme::BUTTON_ON_FONT_COLOUR);
    switch (static_cast<int>(code))
    {
    case 4:
    case 5:
    case 6:
        return colour(SectionTheme::AREA_FONT_COLOUR);
    case 7:
        return colour(SectionTheme::AREA_COLOUR);
    case 8:
    case 9:
    case 10:
    case 11:
        return colour(SectionTheme::SLIDER_BG_COLOUR);
    case 12:
        return colour(SectionTheme::VALUE_SLIDER_TRACK_COLOUR);
    case 14:
        return colour(SectionTheme::BUTTON_ON_COLOUR);
    case 15:
        return colour(SectionTheme::BUTTON_OFF_FONT_COLOUR);
    case 16:
        return colour(SectionTheme::BUTTON_OFF_COLOUR);
    // Reached by codes 1 to 3 and 13, and by 17 to 19, whose backgrounds are the on colour, its
    // red variants or an OSZI slot.
    default:
        return colour(SectionTheme::BUTTON_ON_FONT_COLOUR);
    }
}

// Codes 4 to 16 name their text colour themselves; the others follow the
// button's own colour when it has one.
bool text_follows_own_colour(float code)
{
    constexpr float FIRST_FIXED_TEXT = 4.0f;
    constexpr float LAST_FIXED_TEXT = 16.0f;
    // The upper limit is 17 exclusive rather than 16 inclusive, since button_text_by_code drops
    // fractions: 16.5 is still treated as code 16 there and must count as fixed here too.
    return code < FIRST_FIXED_TEXT || code >= LAST_FIXED_TEXT + 1.0f;
}

int int_property(const juce::Component& component, const juce::Identifier& key, int fallback)
{
    return static_cast<int>(component.getProperties().getWithDefault(key, fallback));
}

bool bool_property(const juce::Component& component, const juce::Identifier& key)
{
    return static_cast<bool>(component.getProperties().getWithDefault(key, false));
}

// The value part and the unit part of a knob text.
std::pair<juce::String, juce::String> split_knob_text(const juce::String& text)
{
    // The first separator decides. "440@Hz" gives "440" and "Hz"; a second '@' would stay in the
    // unit part. Text without a separator is a value with an empty unit.
    const int separator = text.indexOfChar(KNOB_TEXT_SEPARATOR);
    if (separator < 0)
        return {text, {}};
    return {text.substring(0, separator), text.substring(separator + 1)};
}

// One period of the knob's waveform picture at phase t (0 to 1).
float wave_sample(float shape, float t, juce::Random& random)
{
    // The shape is a position on a scale: 0 is sine, 1 square, 2 saw and 3 noise, with linear
    // blends between neighbours. Shape 1.5 at t = 0.25 mixes square 1 and saw 0.5 half and half,
    // which gives 0.75. The caller must keep the shape within 0 to 3, or a weight turns negative.
    const float sine = std::sin(juce::MathConstants<float>::twoPi * t);
    const float square = t < 0.5f ? 1.0f : -1.0f;
    const float saw = 1.0f - 2.0f * t;
    if (shape <= 1.0f)
        return sine * (1.0f - shape) + square * shape;
    if (shape <= 2.0f)
        return square * (2.0f - shape) + saw * (shape - 1.0f);
    // A random number is drawn only for shapes above 2, so the plain waveforms look the same at
    // each repaint and leave the shared generator alone.
    const float noise = random.nextFloat() * 2.0f - 1.0f;
    return saw * (3.0f - shape) + noise * (shape - 2.0f);
}

// A caret in the text colour of the editor it belongs to.
class TextColourCaret : public juce::CaretComponent
{
public:
    // The owner is kept as a plain pointer that this class does not delete; paint uses it, so it
    // has to stay valid for as long as the caret is painted.
    explicit TextColourCaret(juce::Component* owner)
        : juce::CaretComponent(owner)
        , owner_component(owner)
    {
    }

    void paint(juce::Graphics& g) override
    {
        // The editor's colour is looked up at each paint, so a text colour changed later reaches
        // the caret without extra calls. An owner that is null or not a TextEditor fails the cast,
        // and the ordinary caret colour is used.
        const auto* editor = dynamic_cast<const juce::TextEditor*>(owner_component);
        g.fillAll(editor != nullptr ? editor->findColour(juce::TextEditor::textColourId)
                                    : findColour(caretColourId, true));
    }

private:
    juce::Component* owner_component;
};
}  // namespace

UiLookAndFeel::GlassWindowButton::GlassWindowButton(const juce::String& name, juce::Colour colour_,
                                                    const juce::Path& normal_shape_, const juce::Path& toggled_shape_)
    : juce::Button(name)
    , colour(colour_)
    , normal_shape(normal_shape_)
    , toggled_shape(toggled_shape_)
{
}

void UiLookAndFeel::GlassWindowButton::paintButton(juce::Graphics& g, bool should_draw_highlighted,
                                                   bool should_draw_down)
{
    // Pressed wins over highlighted. The result is then halved for a disabled button, so the idle
    // 0.55 becomes 0.275.
    float alpha = should_draw_down ? 1.0f : (should_draw_highlighted ? WINDOW_BUTTON_OVER_ALPHA : WINDOW_BUTTON_ALPHA);
    if (!isEnabled())
        alpha *= 0.5f;

    constexpr float DISC_SHARE = 0.9f;
    constexpr float SHAPE_SHARE = 0.4f;
    // The shorter side sets the size, so the disc stays round in a button that is not square. A 20
    // x 24 button gets a disc of 18 and a symbol area of 7.2.
    const float diameter = static_cast<float>(std::min(getWidth(), getHeight())) * DISC_SHARE;
    const auto disc = getLocalBounds().toFloat().withSizeKeepingCentre(diameter, diameter);
    g.setColour(juce::Colour(WINDOW_BUTTON_DISC).withAlpha(alpha));
    g.fillEllipse(disc);

    const juce::Path& shape = getToggleState() ? toggled_shape : normal_shape;
    const auto shape_area = disc.withSizeKeepingCentre(diameter * SHAPE_SHARE, diameter * SHAPE_SHARE);
    g.setColour(juce::Colours::black.withAlpha(alpha * WINDOW_BUTTON_SHAPE_ALPHA));
    // The true argument keeps the symbol's proportions. Without it the flat bar of the minimise
    // button would be stretched into a square.
    g.fillPath(shape, shape.getTransformToScaleToFit(shape_area, true));
}

// The settings pointer is dereferenced without a check, so synth_data_ must already hold its look
// and feel settings when this object is created.
UiLookAndFeel::UiLookAndFeel(VelkoraSynthData& synth_data_)
    : synth_data(synth_data_)
    , settings(*synth_data_.get_look_and_feel_settings())
    , editor_typeface(embedded_typeface(VelkoraUiResources::LatoSemibold_ttf, VelkoraUiResources::LatoSemibold_ttfSize))
    , tooltip_typeface(embedded_typeface(VelkoraUiResources::SourceCodeProMedium_otf,
                                         VelkoraUiResources::SourceCodeProMedium_otfSize))
{
    // Reads the themes through settings, so it can only run once the members are initialised.
    set_colour_identifiers();
    init_settings_sliders();
}

UiLookAndFeel::~UiLookAndFeel()
{
    // The sliders were given this object as their listener, so it is taken off before the object
    // goes away.
    for (auto& slider : settings_slider_array)
        slider.removeListener(this);
}

SectionThemes& UiLookAndFeel::get_themes()
{
    // Gives access to the live themes. An edit shows in code that asks for theme colours while
    // painting, but the registered JUCE colours keep their old values until apply_theme_colours is
    // called.
    return settings.themes;
}

const SectionThemes& UiLookAndFeel::get_themes() const
{
    return settings.themes;
}

const SectionTheme& UiLookAndFeel::theme_of(const juce::Component& component) const
{
    const int index = int_property(component, THEME_INDEX, SectionThemes::SECTION_OSCILLATORS);
    // Two different fallbacks apply: a component without a section index gets the oscillator set
    // from the line above, while an index outside the section range gets the unassigned set. The
    // check also keeps a bad property from reading past the themes.
    if (index < 0 || index >= SectionThemes::SECTION_COUNT)
        return get_themes()[SectionThemes::SECTION_UNASSIGNED];
    return get_themes()[index];
}

juce::Colour UiLookAndFeel::colour_of(const SectionTheme& theme, SectionTheme::Slot slot)
{
    // The slot is used as an index without a range check, so only real slots may be passed, not a
    // count or an arbitrary number.
    return juce::Colour(theme.colours[static_cast<std::size_t>(slot)]);
}

juce::Colour UiLookAndFeel::colour_by_code(const SectionTheme& theme, float code)
{
    // Zero is the default code, so an untagged label gets the normal text colour of its section.
    // Codes 7 to 19 take their slot; anything else, blends between 0 and 1 included, falls through
    // to the area colour.
    if (code == 0.0f)
        return colour_of(theme, SectionTheme::AREA_FONT_COLOUR);
    if (const auto slot = slot_of_code(code))
        return colour_of(theme, *slot);
    return colour_of(theme, SectionTheme::AREA_COLOUR);
}

LookAndFeelSettings& UiLookAndFeel::get_settings()
{
    return settings;
}

juce::Font UiLookAndFeel::editor_font(float height) const
{
    return juce::Font(editor_typeface).withHeight(height);
}

juce::Font UiLookAndFeel::tooltip_font(float height) const
{
    return juce::Font(tooltip_typeface).withHeight(height);
}

juce::String UiLookAndFeel::tooltip_text(const juce::String& tip)
{
    return tip + TOOLTIP_HINT;
}

std::array<juce::Slider*, UiLookAndFeel::SETTINGS_SLIDER_COUNT> UiLookAndFeel::settings_sliders()
{
    // The pointers refer to sliders stored in this object, so the caller must neither delete them
    // nor use them after it is gone.
    return {&settings_slider_array[SMOOTH_MOTOR_TIME_SLIDER], &settings_slider_array[SENSI_LINEAR_SLIDER],
            &settings_slider_array[SENSI_ROTARY_SLIDER], &settings_slider_array[PICKUP_OFFSET_SLIDER]};
}

void UiLookAndFeel::init_settings_sliders()
{
    // The list works by position: entry n sets up settings_slider_array[n]. Its order must
    // therefore agree with the slider constants that sliderValueChanged uses to pick the
    // parameter.
    const std::array<Parameter*, SETTINGS_SLIDER_COUNT> parameters{
        &synth_data.smooth_motor_time, &synth_data.slider_sensi_linear, &synth_data.slider_sensi_rotary,
        &synth_data.midi_pickup_offset};
    for (std::size_t index = 0; index < parameters.size(); ++index)
    {
        const ParameterInfo& info = parameters[index]->get_info();
        const bool whole = info.type == INT_PARAM;
        // Integer parameters move in steps of 1. Others divide their range by the number of steps,
        // so 0 to 1 with 100 steps gives 0.01. The lower limit of 1 avoids a division by zero; a
        // parameter with no steps gets one step as wide as its range.
        const double interval = whole ? 1.0
                                      : static_cast<double>(info.max_value - info.min_value)
                                            / std::max(1, info.num_steps);
        juce::Slider& slider = settings_slider_array[index];
        // The range must be set before the value, because a slider limits the value it is given to
        // its current range.
        slider.setRange(info.min_value, info.max_value, interval);
        slider.setValue(parameters[index]->get_value(), juce::dontSendNotification);
        // The listener is added last, and the value above is set without notification, so filling
        // the sliders does not write back to the parameters or call the main window.
        slider.addListener(this);
    }
}

void UiLookAndFeel::sliderValueChanged(juce::Slider* slider)
{
    const double value = slider->getValue();
    // The slider is recognised by its address. The first three parameters are rounded to whole
    // numbers before they are stored; the pickup offset keeps its fraction. A slider that is not
    // in the array leaves through the final return without a notification.
    if (slider == &settings_slider_array[SMOOTH_MOTOR_TIME_SLIDER])
        synth_data.smooth_motor_time.set_value(static_cast<float>(juce::roundToInt(value)));
    else if (slider == &settings_slider_array[SENSI_LINEAR_SLIDER])
        synth_data.slider_sensi_linear.set_value(static_cast<float>(juce::roundToInt(value)));
    else if (slider == &settings_slider_array[SENSI_ROTARY_SLIDER])
        synth_data.slider_sensi_rotary.set_value(static_cast<float>(juce::roundToInt(value)));
    else if (slider == &settings_slider_array[PICKUP_OFFSET_SLIDER])
        synth_data.midi_pickup_offset.set_value(static_cast<float>(value));
    else
        return;

    // Comes after the parameter has been stored, so the window can read the new value. The pointer
    // may be null, in which case the value is still kept.
    if (main_window != nullptr)
        main_window->slider_handling_changed();
}

void UiLookAndFeel::set_colour_identifiers()
{
    for (const auto& [id, argb] : FIXED_COLOURS)
        setColour(id, juce::Colour(argb));
    // The fixed table and the theme-dependent identifiers do not overlap, so apply_theme_colours
    // can be repeated on its own without undoing any fixed colour.
    apply_theme_colours();
}

void UiLookAndFeel::apply_theme_colours()
{
    const SectionTheme& background = get_themes()[BACKGROUND_SET];
    const juce::Colour area = colour_of(background, SectionTheme::AREA_COLOUR);
    // The keyboard's highlights come from a different section than its separators and shadow, so
    // an edit of either set calls for a new run of this method.
    const juce::Colour key_highlight = colour_of(get_themes()[KEY_HIGHLIGHT_SET], SectionTheme::BUTTON_ON_COLOUR);
    setColour(TEXT_EDITOR_TEXT_ID, colour_of(background, SectionTheme::AREA_FONT_COLOUR));
    setColour(KEY_SEPARATOR_ID, area);
    setColour(KEY_MOUSE_OVER_ID, key_highlight);
    // The pressed colour is half transparent, so the key drawn beneath it remains visible.
    setColour(KEY_DOWN_ID, key_highlight.withAlpha(KEY_OVERLAY_ALPHA));
    setColour(KEY_SHADOW_ID, area);
    setColour(KEY_EXTRA_OVERLAY_ID, key_highlight.withAlpha(KEY_OVERLAY_ALPHA));
    setColour(KEY_EXTRA_BACKGROUND_ID, area);
}

// Only the new component is repainted. When the highlight moves, call clear_highlighted_component
// for the old one so that it loses its highlight on screen. Passing null just drops the highlight.
void UiLookAndFeel::set_highlighted_component(juce::Component* component)
{
    highlighted_component = component;
    if (component != nullptr)
        component->repaint();
}

void UiLookAndFeel::clear_highlighted_component(juce::Component* component)
{
    if (component == nullptr)
        return;
    // The highlight is dropped only if this component still holds it, so a late call for one
    // component cannot take the highlight away from another. The repaint below happens in both
    // cases.
    if (highlighted_component.getComponent() == component)
        highlighted_component = nullptr;
    component->repaint();
}

juce::Colour UiLookAndFeel::highlight_colour() const
{
    return juce::Colour(get_themes().midi_learn_colour);
}

bool UiLookAndFeel::is_highlighted(const juce::Component& component) const
{
    // Compares addresses, not content. While nothing is highlighted the stored pointer is null and
    // matches no component.
    return highlighted_component.getComponent() == &component;
}

const SectionTheme& UiLookAndFeel::background_theme() const
{
    return get_themes()[BACKGROUND_SET];
}

// JUCE asks here which typeface to use for a font. The embedded ones are matched by name, and
// JUCE's default sans-serif name is mapped to the editor typeface, so fonts created without a name
// use it as well. Other names are left to the base class.
juce::Typeface::Ptr UiLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    const juce::String name = font.getTypefaceName();
    if (name == juce::Font::getDefaultSansSerifFontName() || name == editor_typeface->getName())
        return editor_typeface;
    if (name == tooltip_typeface->getName())
        return tooltip_typeface;
    return juce::LookAndFeel_V2::getTypefaceForFont(font);
}

// Buttons ---------------------------------------------------------------------------------------------------------

juce::Colour UiLookAndFeel::button_background_colour(const juce::Button& button, bool should_draw_down) const
{
    juce::Colour colour;
    // The highlight replaces both the button's own colour and its code. It has its own pressed
    // variant, which is why the general darkening below applies only in the other branch.
    if (is_highlighted(button))
    {
        const juce::Colour learn = highlight_colour();
        colour = should_draw_down ? learn.darker(PRESSED_DARKENING) : learn.brighter(HIGHLIGHT_BRIGHTENING);
    }
    else
    {
        // A button with this property takes the colour set on the component itself; its section
        // and code then play no part in the background.
        if (bool_property(button, USE_OWN_COLOUR))
        {
            colour = button.findColour(juce::TextButton::buttonColourId);
        }
        else
        {
            const SectionTheme& theme = theme_of(button);
            const float code = colour_code_of(button);
            colour = code == 0.0f && button.getToggleState() ? between_off_and_on(theme, code)
                                                             : button_background_by_code(theme, code);
        }
        if (should_draw_down)
            colour = colour.darker(PRESSED_DARKENING);
    }
    return when_disabled(button, colour);
}

juce::Colour UiLookAndFeel::button_text_colour(const juce::Button& button) const
{
    const float code = colour_code_of(button);
    // On a background of its own, the button gets a text colour that contrasts with it. Codes 4 to
    // 16 keep their theme text colour even then. The highlight is not considered here; it changes
    // only the background.
    const juce::Colour colour = bool_property(button, USE_OWN_COLOUR) && text_follows_own_colour(code)
                                    ? button.findColour(juce::TextButton::buttonColourId).contrasting()
                                    : button_text_by_code(theme_of(button), code);
    return when_disabled(button, colour);
}

// The colour that JUCE passes in is ignored, as is the hover flag; the background comes from
// button_background_colour.
void UiLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                         bool should_draw_down)
{
    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop();
    const bool bottom = button.isConnectedOnBottom();
    const auto area = button.getLocalBounds().toFloat().reduced(BUTTON_INSET);

    juce::Path shape;
    // A corner is rounded only if neither of the edges that meet there is connected. A button
    // joined on its right keeps round left corners and gets square right ones, so a row of buttons
    // reads as one strip.
    shape.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), BUTTON_CORNER, BUTTON_CORNER,
                              !(left || top), !(right || top), !(left || bottom), !(right || bottom));
    g.setColour(button_background_colour(button, should_draw_down));
    g.fillPath(shape);
}

juce::Font UiLookAndFeel::getTextButtonFont(juce::TextButton&, int button_height)
{
    // The text grows with the button up to the editor font height: a 20 pixel high button asks for
    // 12, and a tall one stops at the limit.
    return editor_font(std::min(EDITOR_FONT_HEIGHT, static_cast<float>(button_height) * BUTTON_FONT_SHARE));
}

void UiLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Small windows make narrow buttons: the caption is squeezed to fit, never cut.
    constexpr int TEXT_MARGIN = 2;
    constexpr float MINIMUM_SQUEEZE = 0.3f;
    g.setFont(getTextButtonFont(button, button.getHeight()));
    g.setColour(button_text_colour(button));
    g.drawFittedText(button.getButtonText(), button.getLocalBounds().reduced(TEXT_MARGIN, 0),
                     juce::Justification::centred, 1, MINIMUM_SQUEEZE);
}

void UiLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool should_draw_highlighted,
                                     bool should_draw_down)
{
    constexpr float TICK_SHARE = 0.75f;
    constexpr float TICK_LEFT = 4.0f;
    constexpr int TEXT_GAP = 5;
    // Font and tick box share one size. At a height of 20 this is 15, if EDITOR_FONT_HEIGHT allows
    // it; the box then sits 2.5 from the top, and the text starts at 4 + 15 + 5 = 24 pixels.
    const float font_height = std::min(EDITOR_FONT_HEIGHT, static_cast<float>(button.getHeight()) * TICK_SHARE);
    const float tick_size = font_height;
    drawTickBox(g, button, TICK_LEFT, (static_cast<float>(button.getHeight()) - tick_size) * 0.5f, tick_size, tick_size,
                button.getToggleState(), button.isEnabled(), should_draw_highlighted, should_draw_down);

    g.setColour(when_disabled(button, colour_of(theme_of(button), SectionTheme::AREA_FONT_COLOUR)));
    g.setFont(editor_font(font_height));
    g.drawText(button.getButtonText(),
               button.getLocalBounds().withTrimmedLeft(juce::roundToInt(TICK_LEFT + tick_size) + TEXT_GAP),
               juce::Justification::centredLeft, false);
}

// Paints the box in the off colour first and, when ticked, a smaller square on top. The enabled
// state is taken from the component through when_disabled, not from the argument.
void UiLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                bool ticked, bool, bool, bool should_draw_down)
{
    constexpr float TICK_INSET_SHARE = 0.25f;
    const SectionTheme& theme = theme_of(component);
    const juce::Rectangle<float> box(x, y, w, h);
    juce::Colour off = colour_of(theme, SectionTheme::BUTTON_OFF_COLOUR);
    // The highlight affects only the inner square, so an unticked box looks the same with and
    // without it.
    juce::Colour on = is_highlighted(component) ? highlight_colour() : colour_of(theme, SectionTheme::BUTTON_ON_COLOUR);
    if (should_draw_down)
    {
        off = off.darker(PRESSED_DARKENING);
        on = on.darker(PRESSED_DARKENING);
    }
    g.setColour(when_disabled(component, off));
    g.fillRoundedRectangle(box, TRACK_CORNER);
    if (ticked)
    {
        g.setColour(when_disabled(component, on));
        // A quarter is taken off each side, which leaves a mark half as wide and half as high as
        // the box.
        g.fillRoundedRectangle(box.reduced(w * TICK_INSET_SHARE, h * TICK_INSET_SHARE), TRACK_CORNER);
    }
}

// Text editors and alert windows ------------------------------------------------------------------------------------

void UiLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    g.fillAll(editor.findColour(juce::TextEditor::backgroundColourId));
}

// The empty body suppresses the outline JUCE would otherwise draw, so an editor shows only its
// background and text.
void UiLookAndFeel::drawTextEditorOutline(juce::Graphics&, int, int, juce::TextEditor&)
{
}

juce::CaretComponent* UiLookAndFeel::createCaretComponent(juce::Component* key_focus_owner)
{
    // Ownership passes to the caller, the text editor, which deletes the caret.
    return new TextColourCaret(key_focus_owner);
}

juce::AlertWindow* UiLookAndFeel::createAlertWindow(const juce::String& title, const juce::String& message,
                                                    const juce::String& button_1, const juce::String& button_2,
                                                    const juce::String& button_3, juce::MessageBoxIconType icon_type,
                                                    int button_count, juce::Component* associated_component)
{
    juce::AlertWindow* window = juce::LookAndFeel_V2::createAlertWindow(title, message, button_1, button_2, button_3,
                                                                        icon_type, button_count, associated_component);
    // The window keeps a pointer to this object for its painting, so the look and feel must
    // outlive it or be detached from it first.
    window->setLookAndFeel(this);
    // Its buttons match the box, which is drawn in the background set.
    for (juce::Component* child : window->getChildren())
        if (dynamic_cast<juce::Button*>(child) != nullptr)
            child->getProperties().set(THEME_INDEX, BACKGROUND_SET);
    return window;
}

void UiLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& text_area,
                                 juce::TextLayout& text_layout)
{
    const SectionTheme& theme = background_theme();
    g.fillAll(colour_of(theme, SectionTheme::AREA_COLOUR));
    g.setColour(colour_of(theme, SectionTheme::AREA_FONT_COLOUR));
    text_layout.draw(g, text_area.toFloat());
    g.setColour(colour_of(theme, SectionTheme::BUTTON_ON_COLOUR));
    // The border is drawn last so that neither the fill nor the text covers it.
    g.drawRect(alert.getLocalBounds());
}

int UiLookAndFeel::getAlertBoxWindowFlags()
{
    return ALERT_BOX_WINDOW_FLAGS;
}

int UiLookAndFeel::getAlertWindowButtonHeight()
{
    return ALERT_BUTTON_HEIGHT;
}

juce::Font UiLookAndFeel::getAlertWindowMessageFont()
{
    return editor_font(EDITOR_FONT_HEIGHT);
}

juce::Font UiLookAndFeel::getAlertWindowFont()
{
    return editor_font(ALERT_FONT_HEIGHT);
}

// Popup menus ---------------------------------------------------------------------------------------------------

void UiLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    const SectionTheme& theme = background_theme();
    g.fillAll(colour_of(theme, SectionTheme::BUTTON_OFF_COLOUR));
    g.setColour(colour_of(theme, SectionTheme::BUTTON_OFF_FONT_COLOUR).withAlpha(0.5f));
    g.drawRect(0, 0, width, height);
}

void UiLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool is_separator,
                                      bool is_active, bool is_highlighted_item, bool is_ticked, bool has_sub_menu,
                                      const juce::String& text, const juce::String& shortcut_key_text,
                                      const juce::Drawable* icon, const juce::Colour* text_colour)
{
    constexpr int SEPARATOR_INSET = 5;
    constexpr float INACTIVE_ALPHA = 0.3f;
    constexpr float ITEM_FONT_SHARE = 1.3f;
    constexpr float SHORTCUT_FONT_SHARE = 0.75f;
    constexpr float ARROW_SHARE = 0.6f;
    const SectionTheme& theme = background_theme();

    // A separator needs nothing but its area; text, icon and state are ignored.
    if (is_separator)
    {
        auto line = area.reduced(SEPARATOR_INSET, 0);
        // Drops the upper half so that the line lands in the middle: of 10 rows, 5 are removed and
        // the line takes the next one.
        line.removeFromTop(line.getHeight() / 2);
        g.setColour(juce::Colour(MENU_SEPARATOR_COLOUR));
        g.fillRect(line.removeFromTop(1));
        return;
    }

    auto r = area.reduced(1);
    juce::Colour colour = colour_of(theme, SectionTheme::BUTTON_OFF_FONT_COLOUR);
    // The highlight comes before a custom text colour, so the text of the item under the mouse
    // stays readable on the on colour.
    if (is_highlighted_item)
    {
        g.setColour(colour_of(theme, SectionTheme::BUTTON_ON_COLOUR));
        g.fillRect(r);
        colour = colour_of(theme, SectionTheme::BUTTON_ON_FONT_COLOUR);
    }
    else if (text_colour != nullptr)
    {
        colour = *text_colour;
    }
    // This colour stays in force for the tick, the arrow, the text and the shortcut below, so an
    // inactive item fades as a whole.
    g.setColour(is_active ? colour : colour.withMultipliedAlpha(INACTIVE_ALPHA));

    juce::Font font = getPopupMenuFont();
    // Keeps the text within a low row: a height of 26 allows a font of at most 20.
    // getIdealPopupMenuItemSize uses the same factor, and the two must agree for the measured
    // width to fit the drawn text.
    font.setHeight(std::min(font.getHeight(), static_cast<float>(area.getHeight()) / ITEM_FONT_SHARE));
    g.setFont(font);

    // The column is cut off even when there is neither icon nor tick, so the texts of a menu line
    // up. The multiplication comes first because this is integer arithmetic: a height of 20 gives
    // 20 x 5 / 4 = 25 pixels.
    const auto icon_area = r.removeFromLeft(r.getHeight() * 5 / 4).reduced(3).toFloat();
    // An icon takes the place of the tick, so a ticked item with an icon shows only the icon.
    // Small icons are not enlarged.
    if (icon != nullptr)
    {
        icon->drawWithin(g, icon_area, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                         1.0f);
    }
    else if (is_ticked)
    {
        const juce::Path tick = getTickShape(1.0f);
        g.fillPath(tick, tick.getTransformToScaleToFit(icon_area, true));
    }

    if (has_sub_menu)
    {
        // The arrow's strip is removed from the right before the text is drawn, so the text cannot
        // run into it. With an ascent of 12 the arrow is 7.2 high, and its strip is 7 pixels wide
        // after the cast.
        const float arrow_h = ARROW_SHARE * font.getAscent();
        const auto x = static_cast<float>(r.removeFromRight(static_cast<int>(arrow_h)).getX());
        const auto half_h = static_cast<float>(r.getCentreY());
        juce::Path arrow;
        arrow.addTriangle(x, half_h - arrow_h * 0.5f, x, half_h + arrow_h * 0.5f, x + arrow_h * ARROW_SHARE, half_h);
        g.fillPath(arrow);
    }

    r.removeFromRight(3);
    // Text and shortcut share the remaining rectangle, one aligned to the left and the other to
    // the right.
    g.drawFittedText(text, r, juce::Justification::centredLeft, 1);
    if (shortcut_key_text.isNotEmpty())
    {
        g.setFont(font.withHeight(font.getHeight() * SHORTCUT_FONT_SHARE));
        g.drawText(shortcut_key_text, r, juce::Justification::centredRight, true);
    }
}

void UiLookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                               const juce::String& section_name)
{
    constexpr int HEADER_LEFT = 12;
    constexpr int HEADER_RIGHT = 4;
    constexpr float HEADER_HEIGHT_SHARE = 0.8f;
    g.setFont(getPopupMenuFont());
    g.setColour(colour_of(background_theme(), SectionTheme::AREA_FONT_COLOUR));
    // The text is aligned to the bottom of the upper 80 percent, which leaves a small gap above
    // the first item. An area 100 wide leaves 84 for the text.
    g.drawFittedText(section_name, area.getX() + HEADER_LEFT, area.getY(), area.getWidth() - HEADER_LEFT - HEADER_RIGHT,
                     static_cast<int>(static_cast<float>(area.getHeight()) * HEADER_HEIGHT_SHARE),
                     juce::Justification::bottomLeft, 1);
}

juce::Font UiLookAndFeel::getPopupMenuFont()
{
    return editor_font(EDITOR_FONT_HEIGHT);
}

void UiLookAndFeel::drawPopupMenuUpDownArrow(juce::Graphics& g, int width, int height, bool is_scroll_up_arrow)
{
    constexpr float ARROW_WIDTH_SHARE = 0.3f;
    constexpr float ARROW_NEAR = 0.3f;
    constexpr float ARROW_FAR = 0.6f;
    const SectionTheme& theme = background_theme();
    g.setColour(colour_of(theme, SectionTheme::BUTTON_OFF_COLOUR));
    g.fillRect(1, 1, width - 2, height - 2);

    const float half_width = static_cast<float>(width) * 0.5f;
    const float arrow_w = static_cast<float>(height) * ARROW_WIDTH_SHARE;
    // y1 is the base of the triangle and y2 its tip; swapping the two shares turns the arrow over.
    // At a height of 20 the upward arrow has its base at 12 and its tip at 6.
    const float y1 = static_cast<float>(height) * (is_scroll_up_arrow ? ARROW_FAR : ARROW_NEAR);
    const float y2 = static_cast<float>(height) * (is_scroll_up_arrow ? ARROW_NEAR : ARROW_FAR);
    juce::Path arrow;
    arrow.addTriangle(half_width - arrow_w, y1, half_width + arrow_w, y1, half_width, y2);
    g.setColour(colour_of(theme, SectionTheme::BUTTON_OFF_FONT_COLOUR));
    g.fillPath(arrow);
}

void UiLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool is_separator,
                                              int standard_menu_item_height, int& ideal_width, int& ideal_height)
{
    constexpr int SEPARATOR_WIDTH = 50;
    constexpr int SEPARATOR_HEIGHT = 10;
    constexpr float ITEM_HEIGHT_SHARE = 1.3f;
    if (is_separator)
    {
        ideal_width = SEPARATOR_WIDTH;
        // Separators are half as high as a normal item. A standard height of zero or less means
        // that none was given, and a fixed height is used.
        ideal_height = standard_menu_item_height > 0 ? standard_menu_item_height / 2 : SEPARATOR_HEIGHT;
        return;
    }
    juce::Font font = getPopupMenuFont();
    if (standard_menu_item_height > 0)
        font.setHeight(std::min(font.getHeight(), static_cast<float>(standard_menu_item_height) / ITEM_HEIGHT_SHARE));
    ideal_height = standard_menu_item_height > 0 ? standard_menu_item_height
                                                 : juce::roundToInt(font.getHeight() * ITEM_HEIGHT_SHARE);
    // Two item heights are added to the text width to make room for the icon column on the left
    // and the submenu arrow on the right. A standard height of 26 gives the text width plus 52.
    ideal_width = font.getStringWidth(text) + ideal_height * 2;
}

// Combo boxes and labels ------------------------------------------------------------------------------------------

void UiLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool is_mouse_button_down, int button_x,
                                 int button_y, int button_w, int button_h, juce::ComboBox& box)
{
    constexpr float ARROW_SIDE = 0.3f;
    constexpr float ARROW_HEIGHT = 0.2f;
    constexpr float ARROW_TOP = 0.45f;
    constexpr float ARROW_BOTTOM = 0.55f;
    // The box uses the colours of its own section, and the arrows below use the matching off-font
    // colour. Only a held mouse button darkens the background.
    const SectionTheme& theme = theme_of(box);
    juce::Colour background = colour_of(theme, SectionTheme::BUTTON_OFF_COLOUR);
    if (is_mouse_button_down)
        background = background.darker(PRESSED_DARKENING);
    g.setColour(when_disabled(box, background));
    g.fillRoundedRectangle(juce::Rectangle<int>(width, height).toFloat(), BUTTON_CORNER);

    const auto x = static_cast<float>(button_x);
    const auto y = static_cast<float>(button_y);
    const auto w = static_cast<float>(button_w);
    const auto h = static_cast<float>(button_h);
    juce::Path arrows;
    // Two triangles point away from each other. In a button area 20 high the upper one runs from 5
    // to 9 and the lower one from 11 to 15, which leaves a gap of 2 between their bases.
    arrows.addTriangle(x + w * 0.5f, y + h * (ARROW_TOP - ARROW_HEIGHT), x + w * (1.0f - ARROW_SIDE), y + h * ARROW_TOP,
                       x + w * ARROW_SIDE, y + h * ARROW_TOP);
    arrows.addTriangle(x + w * 0.5f, y + h * (ARROW_BOTTOM + ARROW_HEIGHT), x + w * (1.0f - ARROW_SIDE),
                       y + h * ARROW_BOTTOM, x + w * ARROW_SIDE, y + h * ARROW_BOTTOM);
    g.setColour(when_disabled(box, colour_of(theme, SectionTheme::BUTTON_OFF_FONT_COLOUR)));
    g.fillPath(arrows);
}

juce::Font UiLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    return editor_font(std::min(static_cast<float>(box.getHeight()) * COMBO_FONT_SHARE, EDITOR_FONT_HEIGHT));
}

juce::Label* UiLookAndFeel::createComboBoxTextBox(juce::ComboBox&)
{
    // The combo box takes ownership of the label, so it must be a new object for each call.
    auto* label = new juce::Label();
    label->setJustificationType(juce::Justification::centredLeft);
    return label;
}

void UiLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    constexpr int ARROW_ROOM_EXTRA = 3;
    // A square as wide as the box is high, less 3 pixels, stays free on the right for the arrows.
    // A box of 100 x 20 gets a label of 83 x 18.
    label.setBounds(1, 1, box.getWidth() + ARROW_ROOM_EXTRA - box.getHeight(), box.getHeight() - 2);
    // The font has to be stored in the label, because drawLabel takes it from there for labels
    // inside a combo box instead of calling getLabelFont.
    label.setFont(getComboBoxFont(box));
}

juce::Colour UiLookAndFeel::label_text_colour(const juce::Label& label) const
{
    const SectionTheme& theme = theme_of(label);
    // An inverted label swaps the section's area and font colours. drawLabel fills an opaque one
    // with the font colour, so the text takes the area colour, and the colour code is ignored.
    if (bool_property(label, INVERTED_LABEL))
        return when_disabled(label, colour_of(theme, SectionTheme::AREA_COLOUR));
    return when_disabled(label, colour_by_code(theme, colour_code_of(label)));
}

void UiLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    // The text box of a combo box shows the box's colours and font.
    if (auto* box = dynamic_cast<juce::ComboBox*>(label.getParentComponent()))
    {
        // During editing the text editor shows the text, so drawing it here as well would double
        // it. The background needs no fill, since drawComboBox has already painted it.
        if (!label.isBeingEdited())
        {
            // The section comes from the box, because the label inside it was created without
            // properties of its own.
            g.setColour(when_disabled(label, colour_of(theme_of(*box), SectionTheme::BUTTON_OFF_FONT_COLOUR)));
            g.setFont(label.getFont());
            g.drawFittedText(label.getText(), label.getBorderSize().subtractedFrom(label.getLocalBounds()),
                             label.getJustificationType(), 1, label.getMinimumHorizontalScale());
        }
        return;
    }

    const SectionTheme& theme = theme_of(label);
    // An opaque component promises JUCE to paint its whole area, so the fill comes before the
    // return for editing.
    if (label.isOpaque())
        g.fillAll(colour_of(theme, bool_property(label, INVERTED_LABEL) ? SectionTheme::AREA_FONT_COLOUR
                                                                        : SectionTheme::AREA_COLOUR));
    if (label.isBeingEdited())
        return;

    const auto width = static_cast<float>(label.getWidth());
    const auto height = static_cast<float>(label.getHeight());
    // For a label of 100 x 20 the inset is 0.25 x (0.2 x 20) + 1 = 2, and the text area is 96 x 11
    // at (2, 4.5). The upper limit takes effect only for labels less than 2 pixels high.
    const float inset = std::min(LABEL_INSET_FACTOR * (LABEL_INSET_SIZE_SHARE * std::min(width, height)) + 1.0f,
                                 LABEL_FONT_SHARE * height);
    const juce::Rectangle<float> text_area(inset, LABEL_TOP_SHARE * height, width - 2.0f * inset,
                                           LABEL_FONT_SHARE * height);
    g.setColour(label_text_colour(label));
    g.setFont(getLabelFont(label));
    g.drawFittedText(label.getText(), text_area.toNearestInt(), juce::Justification::centred, 1,
                     label.getMinimumHorizontalScale());
}

juce::Font UiLookAndFeel::getLabelFont(juce::Label& label)
{
    // Uses the same share of the height as the text area in drawLabel, so the font fills that area
    // exactly; change the two together. Unlike button text, it has no upper limit.
    return editor_font(static_cast<float>(label.getHeight()) * LABEL_FONT_SHARE);
}

// Sliders -------------------------------------------------------------------------------------------------------

juce::Colour UiLookAndFeel::track_colour(const juce::Slider& slider) const
{
    // The order sets the priority: a highlighted slider shows the highlight even while it is
    // disabled, and a disabled one loses the colour of its kind.
    if (is_highlighted(slider))
        return highlight_colour();
    const SectionTheme& theme = theme_of(slider);
    if (!slider.isEnabled())
        return when_disabled(slider, colour_of(theme, SectionTheme::DISABLED_TRACK_COLOUR));
    switch (int_property(slider, SLIDER_KIND, SLIDER_KIND_FRONT))
    {
    case SLIDER_KIND_FRONT:
        return colour_of(theme, SectionTheme::VALUE_SLIDER_TRACK_COLOUR);
    case SLIDER_KIND_BACK:
        return colour_of(theme, SectionTheme::VALUE_2_SLIDER_TRACK_COLOUR);
    // Covers the bipolar kind and any unknown number, which are shown in the modulation colour.
    default:
        return colour_of(theme, SectionTheme::MOD_SLIDER_TRACK_COLOUR);
    }
}

// Bar styles are filled up to the position JUCE has computed. The other styles draw only the
// track, in which drawLinearSliderBackground also shows the value, and get no thumb.
void UiLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float slider_pos,
                                     float min_slider_pos, float max_slider_pos, juce::Slider::SliderStyle style,
                                     juce::Slider& slider)
{
    if (style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical)
    {
        juce::Colour bar = slider.findColour(juce::Slider::thumbColourId);
        if (!slider.isEnabled())
            bar = bar.withMultipliedAlpha(0.5f);
        g.setColour(bar);
        // A vertical bar grows upwards: with y = 0, height 100 and slider_pos 30, it fills the 70
        // pixels below that position.
        if (style == juce::Slider::LinearBarVertical)
            g.fillRect(juce::Rectangle<float>(static_cast<float>(x), slider_pos, static_cast<float>(width),
                                              static_cast<float>(y + height) - slider_pos));
        else
            g.fillRect(juce::Rectangle<float>(static_cast<float>(x), static_cast<float>(y),
                                              slider_pos - static_cast<float>(x), static_cast<float>(height)));
        return;
    }
    drawLinearSliderBackground(g, x, y, width, height, slider_pos, min_slider_pos, max_slider_pos, style, slider);
}

// Besides the empty track this paints the filled part, computed from the slider's value; the
// positions passed by JUCE are not used.
void UiLookAndFeel::drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height, float, float,
                                               float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const juce::Rectangle<float> area(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                                      static_cast<float>(height));
    const bool horizontal = slider.isHorizontal();
    juce::Rectangle<float> track;
    if (horizontal)
    {
        // The literal 2 takes THUMB_RADIUS_EXTRA off again, so change both together. A slider 20
        // high has a thumb radius of 7 and a track of 1.5 x 5 - 4 = 3.5; at a height of 6 the
        // formula gives only 0.5 and the lower limit of 1 applies.
        const float thickness = std::max(1.0f,
                                         HORIZONTAL_TRACK_FACTOR * static_cast<float>(getSliderThumbRadius(slider) - 2)
                                             - HORIZONTAL_TRACK_SHRINK);
        track = area.withSizeKeepingCentre(area.getWidth(), thickness);
    }
    else
    {
        track = area.withSizeKeepingCentre(std::max(1.0f, VERTICAL_TRACK_SHARE * area.getWidth()), area.getHeight());
    }

    const juce::Colour background = when_disabled(slider, colour_of(theme_of(slider), SectionTheme::SLIDER_BG_COLOUR));
    g.setColour(background);
    g.fillRoundedRectangle(track, TRACK_CORNER);
    g.drawRoundedRectangle(track, TRACK_CORNER, TRACK_OUTLINE);

    const double value = slider.getValue();
    const double maximum = slider.getMaximum();
    // The share is measured from zero and not from the slider's minimum: 30 with a maximum of 120
    // fills a quarter. A maximum of zero counts as empty instead of being divided by.
    float proportion = maximum != 0.0 ? static_cast<float>(value / maximum) : 0.0f;
    // Must come before the clamp and the early return. A value of 1 out of 1000 is raised from
    // 0.001 to 0.02, while zero stays empty.
    if (value > 0.0)
        proportion = std::max(proportion, MIN_VISIBLE_PROPORTION);
    proportion = juce::jlimit(0.0f, 1.0f, proportion);
    if (proportion <= 0.0f)
        return;

    // A horizontal track fills from the left. A vertical one fills from the bottom, so at a
    // quarter the upper 75 percent is trimmed off.
    const juce::Rectangle<float> filled = horizontal ? track.withWidth(track.getWidth() * proportion)
                                                     : track.withTrimmedTop(track.getHeight() * (1.0f - proportion));
    g.setColour(track_colour(slider));
    g.fillRoundedRectangle(filled, TRACK_CORNER);
}

void UiLookAndFeel::drawLinearSliderThumb(juce::Graphics&, int, int, int, int, float, float, float,
                                          juce::Slider::SliderStyle, juce::Slider&)
{
}

// No thumb is painted, but the number still counts, since drawLinearSliderBackground derives the
// thickness of a horizontal track from it. The result is between 2 and 7.
int UiLookAndFeel::getSliderThumbRadius(juce::Slider& slider)
{
    return std::min(slider.getWidth() / 2, std::min(slider.getHeight() / 2, THUMB_RADIUS_LIMIT)) + THUMB_RADIUS_EXTRA;
}

// Draws a ring segment from the start angle to the value's angle, measured clockwise from 12
// o'clock as JUCE does. The slider kind decides between the outer front ring and the smaller back
// ring.
void UiLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float slider_pos,
                                     float rotary_start_angle, float rotary_end_angle, juce::Slider& slider)
{
    const SectionTheme& theme = theme_of(slider);
    const juce::Rectangle<float> knob(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                                      static_cast<float>(height));
    if (slider.isOpaque())
        g.fillAll(colour_of(theme, SectionTheme::AREA_COLOUR));

    const juce::Colour track = track_colour(slider);
    const int kind = int_property(slider, SLIDER_KIND, SLIDER_KIND_FRONT);

    float start_angle = rotary_start_angle;
    float end_angle = rotary_end_angle;
    float proportion = slider_pos;
    if (slider.getMinimum() < 0.0)
    {
        // Signed ranges grow from 12 o'clock: right for positive, left for negative values.
        const auto value = static_cast<float>(slider.getValue());
        // A bipolar value is taken as it is, so it should already lie between -1 and 1. Other
        // kinds are scaled by the maximum.
        const float relative = kind == SLIDER_KIND_BIPOLAR ? value : value / static_cast<float>(slider.getMaximum());
        // A value of -50 with a maximum of 100 gives -0.5 x 2.5132741 / 2.5, about -0.503, and
        // after multiplication by the end angle about -1.26 radians, or 72 degrees to the left of
        // 12 o'clock.
        proportion = relative * SIGNED_END_ANGLE / SIGNED_ANGLE_DIVISOR;
        start_angle = 0.0f;
        end_angle = SIGNED_END_ANGLE;
    }
    const float value_angle = start_angle + proportion * (end_angle - start_angle);

    // The margin leaves room for the outline, half of which lies outside the ring. A knob of 40 x
    // 40 has a radius of 18 and a hole of 14.2; a back ring of the same size ends at 13.5.
    const float radius = std::min(knob.getWidth(), knob.getHeight()) * 0.5f - KNOB_MARGIN;
    const auto centre = knob.getCentre();
    const auto ring_bounds = [&centre](float r)
    {
        return juce::Rectangle<float>(2.0f * r, 2.0f * r).withCentre(centre);
    };

    const juce::Colour background = colour_of(theme, SectionTheme::SLIDER_BG_COLOUR);
    // Only an opaque knob paints the unfilled ring. A transparent one adds just its value segment,
    // so a knob lying beneath it stays visible.
    if (slider.isOpaque())
    {
        juce::Path full_ring;
        full_ring.addPieSegment(ring_bounds(radius), 0.0f, juce::MathConstants<float>::twoPi, RING_INNER_PROPORTION);
        g.setColour(background);
        g.fillPath(full_ring);
    }

    const bool front = kind == SLIDER_KIND_FRONT;
    juce::Path value_ring;
    value_ring.addPieSegment(ring_bounds(front ? radius : radius * BACK_RING_RADIUS), start_angle, value_angle,
                             RING_INNER_PROPORTION);
    g.setColour(background);
    // The outline is stroked before the fill, which then covers its inner half. Of the 2.5 pixels
    // of a front ring, 1.25 remain as a border around the segment.
    g.strokePath(value_ring, juce::PathStrokeType(front ? FRONT_RING_OUTLINE : BACK_RING_OUTLINE));
    g.setColour(track);
    g.fillPath(value_ring);

    if (int_property(slider, KNOB_TEXT_MODE, 0) == KNOB_TEXT_INSIDE)
        draw_knob_text(g, knob, slider, track);
}

void UiLookAndFeel::draw_knob_text(juce::Graphics& g, juce::Rectangle<float> knob, juce::Slider& slider,
                                   juce::Colour colour)
{
    const juce::var text = slider.getProperties().getWithDefault(KNOB_TEXT, juce::var());
    // If no text was set, the value is shown with its fraction cut off, so 7.9 appears as 7. A
    // text that was set is shown as it is, even if it is empty.
    const auto [value_part, unit_part] = split_knob_text(
        text.isVoid() ? juce::String(static_cast<int>(slider.getValue())) : text.toString());
    g.setColour(colour);

    // With this unit the value part is not shown but read as a waveform shape: "1.5@wav" draws a
    // curve halfway between square and saw.
    if (unit_part == WAVE_UNIT)
    {
        draw_knob_waveform(g, knob, value_part.getFloatValue(), colour);
        return;
    }

    const float side = knob.getWidth() * KNOB_TEXT_SIDE_SHARE;
    const float top = knob.getHeight() / KNOB_TEXT_VERTICAL_DIVISOR;
    // A knob of 40 x 40 loses 10 on each side and about 12.3 at the top and bottom, which leaves
    // about 20 x 15.4 for the value.
    const auto inner = knob.reduced(side, top);
    constexpr float SQUEEZE_LIMIT = 0.5f;
    g.setFont(editor_font(inner.getHeight()));
    g.drawFittedText(value_part, inner.toNearestInt(), juce::Justification::centred, 1, SQUEEZE_LIMIT);

    // The unit is left out when the value part is exactly "0". The comparison is on text, so "0.0"
    // still shows its unit.
    if (unit_part.isNotEmpty() && value_part != "0")
    {
        const float unit_share = unit_part == COUNT_UNIT ? KNOB_COUNT_UNIT_FONT_SHARE : KNOB_UNIT_FONT_SHARE;
        g.setFont(editor_font(knob.getHeight() * unit_share));
        g.drawText(unit_part, knob.withTrimmedTop(knob.getHeight() * KNOB_UNIT_TOP_SHARE), juce::Justification::centred,
                   false);
    }
}

void UiLookAndFeel::draw_knob_waveform(juce::Graphics& g, juce::Rectangle<float> knob, float shape, juce::Colour colour)
{
    constexpr float MAX_SHAPE = 3.0f;
    const auto inner = knob.reduced(knob.getWidth() * KNOB_TEXT_SIDE_SHARE,
                                    knob.getHeight() / KNOB_WAVE_VERTICAL_DIVISOR);
    const float amplitude = inner.getHeight() * 0.5f;
    // The number comes from a text property and may be anything, while wave_sample needs 0 to 3.
    const float clamped_shape = juce::jlimit(0.0f, MAX_SHAPE, shape);
    // An inner width of 20 gives 80 segments, that is 81 points with both ends included. The
    // minimum of 1 keeps a very narrow knob from dividing by zero when t is computed.
    const int points = std::max(1, juce::roundToInt(inner.getWidth() * WAVE_POINTS_PER_PIXEL));
    // The shared generator carries on from paint to paint, so the noise part of shapes above 2
    // looks different each time.
    juce::Random& random = juce::Random::getSystemRandom();

    juce::Path wave;
    for (int index = 0; index <= points; ++index)
    {
        const float t = static_cast<float>(index) / static_cast<float>(points);
        // The sample is subtracted because y grows downwards on screen, so positive samples appear
        // above the centre line.
        const juce::Point<float> point(inner.getX() + t * inner.getWidth(),
                                       inner.getCentreY() - amplitude * wave_sample(clamped_shape, t, random));
        if (index == 0)
            wave.startNewSubPath(point);
        else
            wave.lineTo(point);
    }
    g.setColour(colour);
    g.strokePath(wave, juce::PathStrokeType(WAVE_STROKE));
}

juce::Font UiLookAndFeel::getSliderPopupFont(juce::Slider&)
{
    return editor_font(EDITOR_FONT_HEIGHT);
}

int UiLookAndFeel::getSliderPopupPlacement(juce::Slider&)
{
    return SLIDER_POPUP_PLACEMENT;
}

// Windows -----------------------------------------------------------------------------------------------------------

void UiLookAndFeel::drawCornerResizer(juce::Graphics& g, int w, int h, bool, bool)
{
    constexpr float LINE_SHARE = 0.075f;
    constexpr float LINE_STEP = 0.3f;
    const float thickness = static_cast<float>(std::min(w, h)) * LINE_SHARE;
    g.setColour(colour_of(background_theme(), SectionTheme::AREA_FONT_COLOUR));
    // Runs for 0, 0.3, 0.6 and 0.9 and draws four diagonals from the bottom edge to the right
    // edge, each shorter and closer to the corner. The extra pixel carries the line ends beyond
    // the edges, leaving no gap there.
    for (float i = 0.0f; i < 1.0f; i += LINE_STEP)
        g.drawLine(static_cast<float>(w) * i, static_cast<float>(h) + 1.0f, static_cast<float>(w) + 1.0f,
                   static_cast<float>(h) * i, thickness);
}

// The empty body keeps JUCE's default fill from being painted, so the window's content has to
// cover its own area.
void UiLookAndFeel::fillResizableWindowBackground(juce::Graphics&, int, int, const juce::BorderSize<int>&,
                                                  juce::ResizableWindow&)
{
}

// Empty for the same reason: no frame is drawn around the window.
void UiLookAndFeel::drawResizableWindowBorder(juce::Graphics&, int, int, const juce::BorderSize<int>&,
                                              juce::ResizableWindow&)
{
}

void UiLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                               int title_space_x, int title_space_w, const juce::Image*,
                                               bool draw_title_text_on_left)
{
    constexpr float TITLE_FONT_SHARE = 0.65f;
    // A bar without width or height has nothing to draw, and returning here avoids asking for a
    // font of height zero.
    if (w * h == 0)
        return;
    const SectionTheme& theme = background_theme();
    g.fillAll(colour_of(theme, SectionTheme::AREA_COLOUR));

    const juce::Font font = editor_font(static_cast<float>(h) * TITLE_FONT_SHARE);
    const int text_w = std::min(title_space_w, font.getStringWidth(window.getName()));
    // The title is centred on the whole bar, not on the free space, and is then pushed right if it
    // would start before that space.
    int text_x = draw_title_text_on_left ? title_space_x : std::max(title_space_x, (w - text_w) / 2);
    // Keeps the end inside the free space as well. With w = 400, a text of 100 and a space from 10
    // to 200, the centred 150 is moved back to 100. As text_w never exceeds the space, this cannot
    // undo the left limit.
    text_x = std::min(text_x, title_space_x + title_space_w - text_w);
    g.setFont(font);
    g.setColour(colour_of(theme, SectionTheme::AREA_FONT_COLOUR));
    g.drawText(window.getName(), text_x, 0, text_w, h, juce::Justification::centredLeft, true);
}

// The symbols are built around a unit square, as paintButton scales them to the button's size.
// Each button gets the same shape for both toggle states. The caller takes ownership of the new
// button.
juce::Button* UiLookAndFeel::createDocumentWindowButton(int button_type)
{
    constexpr float LINE_THICKNESS = 0.25f;
    constexpr float CROSS_THICKNESS = LINE_THICKNESS * 1.4f;
    juce::Path shape;
    if (button_type == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment(juce::Line<float>(0.0f, 0.0f, 1.0f, 1.0f), CROSS_THICKNESS);
        shape.addLineSegment(juce::Line<float>(1.0f, 0.0f, 0.0f, 1.0f), CROSS_THICKNESS);
        return new GlassWindowButton("close", juce::Colour(CLOSE_BUTTON_COLOUR), shape, shape);
    }
    if (button_type == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment(juce::Line<float>(0.0f, 0.5f, 1.0f, 0.5f), LINE_THICKNESS);
        return new GlassWindowButton("minimise", juce::Colour(WINDOW_BUTTON_COLOUR), shape, shape);
    }
    if (button_type == juce::DocumentWindow::maximiseButton)
    {
        constexpr float SQUARE_STROKE = 0.2f;
        juce::Path square;
        square.addRectangle(0.0f, 0.0f, 1.0f, 1.0f);
        // The button fills its path, so the outline must itself be turned into a fillable shape;
        // the plain square would appear as a solid block.
        juce::PathStrokeType(SQUARE_STROKE).createStrokedPath(shape, square);
        return new GlassWindowButton("maximise", juce::Colour(WINDOW_BUTTON_COLOUR), shape, shape);
    }
    // An unknown button type stops a debug build here; a release build returns null and the window
    // goes without that button.
    jassertfalse;
    return nullptr;
}

// Places the buttons one after another, starting with the close button at the outer edge. A null
// button takes no space, so the next one moves up into its place.
void UiLookAndFeel::positionDocumentWindowButtons(juce::DocumentWindow&, int title_bar_x, int title_bar_y,
                                                  int title_bar_w, int title_bar_h, juce::Button* minimise_button,
                                                  juce::Button* maximise_button, juce::Button* close_button,
                                                  bool position_title_bar_buttons_on_left)
{
    // Integer arithmetic: a bar 32 high gives buttons 28 wide. In a bar 400 wide starting at 0,
    // the close button on the right begins at 400 - 28 - 7 = 365.
    const int button_w = title_bar_h - title_bar_h / 8;
    int x = position_title_bar_buttons_on_left ? title_bar_x + 4 : title_bar_x + title_bar_w - button_w - button_w / 4;
    if (close_button != nullptr)
    {
        close_button->setBounds(x, title_bar_y, button_w, title_bar_h);
        // On the right the close button is set apart by a quarter of its width: from 365 the next
        // button goes to 330 and the one after it to 302.
        x += position_title_bar_buttons_on_left ? button_w : -(button_w + button_w / 4);
    }
    // On the left x runs the other way, so the swap gives the order close, minimise, maximise from
    // left to right. From here on the two names refer to each other's button.
    if (position_title_bar_buttons_on_left)
        std::swap(minimise_button, maximise_button);
    if (maximise_button != nullptr)
    {
        maximise_button->setBounds(x, title_bar_y, button_w, title_bar_h);
        x += position_title_bar_buttons_on_left ? button_w : -button_w;
    }
    if (minimise_button != nullptr)
        minimise_button->setBounds(x, title_bar_y, button_w, title_bar_h);
}

// Tooltips ------------------------------------------------------------------------------------------------------

juce::TextLayout UiLookAndFeel::tooltip_layout(const juce::String& tip, juce::Colour colour) const
{
    // Used for measuring as well as drawing, so the size reported by getTooltipBounds fits the
    // text painted later, including the hint added by tooltip_text. Long tips wrap at
    // TOOLTIP_TEXT_WIDTH.
    juce::AttributedString text;
    text.setJustification(juce::Justification::centredTop);
    text.append(tooltip_text(tip), tooltip_font(TOOLTIP_FONT_HEIGHT), colour);
    juce::TextLayout layout;
    layout.createLayout(text, TOOLTIP_TEXT_WIDTH);
    return layout;
}

juce::Rectangle<int> UiLookAndFeel::getTooltipBounds(const juce::String& tip_text, juce::Point<int> screen_pos,
                                                     juce::Rectangle<int> parent_area)
{
    // The colour does not matter, as only the size of this layout is used.
    const juce::TextLayout layout = tooltip_layout(tip_text, juce::Colours::black);
    // The cast cuts off the fraction, which the added margin absorbs: a text 100.7 wide gives a
    // box of 130.
    const int w = static_cast<int>(layout.getWidth()) + TOOLTIP_EXTRA_WIDTH;
    const int h = static_cast<int>(layout.getHeight()) + TOOLTIP_EXTRA_HEIGHT;
    // The box opens towards the larger half of the parent. With the pointer at 900 in a parent
    // from 0 to 1000, a box 130 wide starts at 900 - 130 - 12 = 758; at 100 it would start at 124.
    // The vertical position follows the same idea.
    const int x = screen_pos.x > parent_area.getCentreX() ? screen_pos.x - w - TOOLTIP_LEFT_GAP
                                                          : screen_pos.x + TOOLTIP_RIGHT_GAP;
    const int y = screen_pos.y > parent_area.getCentreY() ? screen_pos.y - h - TOOLTIP_VERTICAL_GAP
                                                          : screen_pos.y + TOOLTIP_VERTICAL_GAP;
    return {x, y, w, h};
}

void UiLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll(findColour(juce::TooltipWindow::backgroundColourId));
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    g.drawRect(0, 0, width, height, 1);

    const juce::TextLayout layout = tooltip_layout(text, findColour(juce::TooltipWindow::textColourId));
    // Centring the text splits the margins added by getTooltipBounds evenly, about 15 pixels on
    // the left and right and 10 above and below.
    const auto area = juce::Rectangle<float>(static_cast<float>(width), static_cast<float>(height))
                          .withSizeKeepingCentre(layout.getWidth(), layout.getHeight());
    layout.draw(g, area);
}
}  // namespace velkora
