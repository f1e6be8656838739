/*
 * Shows a credits panel with logo, version, names and thanks, and opens and closes it as the mouse
 * enters and leaves a separate trigger component. The constructor creates the labels together with
 * their rectangles in design units, and resized later converts these to pixels, so the layout
 * follows the panel's size. The refresher drives refresh, which repaints a visible panel when its
 * theme has changed.
 */
#include "velkora_ui_Credits.h"

#include "DesignSpace.h"

#include "UiLookAndFeel.h"
#include "VelkoraAudioProcessor.h"
#include "VelkoraUiResources.h"
#include "Velkora_Ui_Info.h"
#include "velkora_ui_Overlay.h"

namespace velkora
{
namespace
{
// Design rectangles, top to bottom.
constexpr int MARGIN = 20;
constexpr int LOGO_TOP = 18;
constexpr int LOGO_AREA_HEIGHT = 140;
constexpr int VERSION_TOP = 166;
constexpr int VERSION_HEIGHT = 30;
constexpr int ENTRIES_TOP = 212;
constexpr int NAME_HEIGHT = 28;
constexpr int ROLE_HEIGHT = 24;
// Name and role take 28 + 24 = 52 units, which leaves a gap of 8 before the next entry.
constexpr int ENTRY_STEP = 60;
constexpr int THANKS_GAP = 14;
// A name in the colour of a button that is on.
constexpr float NAME_COLOUR_CODE = 13.0f;

// The base class needs a reference, so the processor must already have its refresher when the
// panel is created.
Velkora_Ui_Refresher& refresher_of(VelkoraAudioProcessor& processor)
{
    Velkora_Ui_Refresher* refresher = processor.get_refresher();
    jassert(refresher != nullptr);
    return *refresher;
}
}  // namespace

// Starts with a juce::String so that the parts after it are joined as strings.
juce::String velkora_ui_Credits::version_line()
{
    return juce::String("Version: ") + VELKORA_VERSION + " Built: " + Velkora_Ui_Info::build_date() + " "
           + Velkora_Ui_Info::build_time();
}

velkora_ui_Credits::velkora_ui_Credits(VelkoraAudioProcessor& processor)
    : Velkora_Ui_Refreshable(refresher_of(processor))
    , logo(decode_picture(VelkoraUiResources::credits_logo_svg, VelkoraUiResources::credits_logo_svgSize,
                          embedded_editor_face()))
{
    setLookAndFeel(&look_and_feel);
    getProperties().set(UiLookAndFeel::THEME_INDEX, THEME);
    // The panel and its labels let the mouse through. Otherwise a panel opening over the trigger
    // would take the mouse from it, and the resulting exit would close it again.
    setInterceptsMouseClicks(false, false);
    setVisible(false);

    // Appends to labels and label_designs in the same step, because resized pairs the two by
    // index.
    const auto add = [this](const juce::String& text, juce::Rectangle<int> design, float colour_code)
    {
        auto* label = labels.add(new juce::Label(text, text));
        label->getProperties().set(UiLookAndFeel::THEME_INDEX, THEME);
        label->getProperties().set(UiLookAndFeel::COLOUR_CODE, colour_code);
        label->setJustificationType(juce::Justification::centred);
        addAndMakeVisible(label);
        label_designs.push_back(design);
    };
    constexpr int width = DESIGN_WIDTH - 2 * MARGIN;
    add(version_line(), {MARGIN, VERSION_TOP, width, VERSION_HEIGHT}, 0.0f);
    int top = ENTRIES_TOP;
    for (const Entry& entry : ENTRIES)
    {
        add(entry.name, {MARGIN, top, width, NAME_HEIGHT}, NAME_COLOUR_CODE);
        add(entry.role, {MARGIN, top + NAME_HEIGHT, width, ROLE_HEIGHT}, 0.0f);
        top += ENTRY_STEP;
    }
    // Added to the step already taken after the last entry. With three entries the thanks would
    // start at 212 + 3 * 60 + 14 = 406.
    top += THANKS_GAP;
    add(THANKS_CAPTION, {MARGIN, top, width, NAME_HEIGHT}, NAME_COLOUR_CODE);
    add(THANKS, {MARGIN, top + NAME_HEIGHT, width, ROLE_HEIGHT}, 0.0f);
    // Remembers the starting theme, so the first refresh does not repaint without a change.
    shown_theme = look_and_feel.theme_of(*this);
}

velkora_ui_Credits::~velkora_ui_Credits()
{
    // JUCE requires that a look and feel is no longer in use when it is destroyed, so the panel
    // lets go of it first.
    setLookAndFeel(nullptr);
}

void velkora_ui_Credits::refresh()
{
    const SectionTheme& theme = look_and_feel.theme_of(*this);
    if (theme == shown_theme)
        return;
    // Stored even while hidden; no repaint is needed then, because JUCE paints the panel when it
    // becomes visible.
    shown_theme = theme;
    if (isVisible())
        repaint();
}

juce::Rectangle<float> velkora_ui_Credits::logo_area() const
{
    return design_to_pixels(*this, DESIGN_WIDTH, DESIGN_HEIGHT,
                            juce::Rectangle<float>(MARGIN, LOGO_TOP, DESIGN_WIDTH - 2 * MARGIN, LOGO_AREA_HEIGHT));
}

void velkora_ui_Credits::paint(juce::Graphics& g)
{
    paint_editor_panel(g, *this);
    // If the logo could not be decoded, the panel and labels still appear without it.
    if (logo != nullptr)
        draw_picture(g, *logo, {0.0f, 0.0f, static_cast<float>(LOGO_WIDTH), static_cast<float>(LOGO_HEIGHT)},
                     logo_area());
}

void velkora_ui_Credits::resized()
{
    for (int index = 0; index < labels.size(); ++index)
        labels[index]->setBounds(
            design_to_pixels(*this, DESIGN_WIDTH, DESIGN_HEIGHT, label_designs[static_cast<std::size_t>(index)]));
}

CreditsPoper::CreditsPoper(velkora_ui_Credits& shown, std::function<bool()> tooltips_on_now)
    : credits(shown)
    , tooltips_on(std::move(tooltips_on_now))
{
    setOpaque(false);
}

void CreditsPoper::mouseEnter(const juce::MouseEvent&)
{
    // When forced is set, the tooltip setting does not matter. An empty callback counts as off and
    // is never called, which would throw.
    if (!forced && !(tooltips_on && tooltips_on()))
        return;
    credits.setVisible(true);
    // Raises the panel above its siblings without taking the keyboard focus.
    credits.toFront(false);
}

// Hides without any condition, so the panel also closes if tooltips were switched off while it was
// open.
void CreditsPoper::mouseExit(const juce::MouseEvent&)
{
    credits.setVisible(false);
}
}  // namespace velkora
