/*
 * Collects version, target system, compiler and build time as two text lines, shows them as
 * centred labels on a rounded panel and copies the same text on request. The constructor creates
 * the children and tags them with a colour set, resized() places them from design rectangles, and
 * painting adds only the panel behind them. The panel painter is a free function that works for
 * any component using the plug-in's look and feel.
 */
#include "Velkora_Ui_Info.h"

#include "DesignSpace.h"

#include "UiLookAndFeel.h"

namespace velkora
{
namespace
{
constexpr const char* TITLE = "BUILD INFO";
constexpr const char* COPY_TOOLTIP = "Copy Build Info";
constexpr float CORNER = 10.0f;
constexpr float OUTLINE = 2.0f;
// Design rectangles.
constexpr int MARGIN = 40;
constexpr int TITLE_TOP = 30;
constexpr int TITLE_HEIGHT = 40;
constexpr int LINES_TOP = 140;
constexpr int LINE_HEIGHT = 56;
constexpr int LINE_STEP = 70;
constexpr int COPY_WIDTH = 160;
constexpr int COPY_HEIGHT = 40;
constexpr int COPY_BOTTOM_GAP = 60;

// Decided by the preprocessor, so this names the target compiled for, not the computer it runs on.
// An unlisted processor leaves just the system name.
juce::String machine()
{
#if JUCE_LINUX
    juce::String system = "Linux";
#elif JUCE_MAC
    juce::String system = "macOS";
#elif JUCE_WINDOWS
    juce::String system = "Windows";
#else
    juce::String system = "unknown system";
#endif
#if defined(__x86_64__) || defined(_M_X64)
    return system + " x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return system + " arm64";
#elif defined(__i386__) || defined(_M_IX86)
    return system + " x86";
#else
    return system;
#endif
}

// Clang has to be tested first: it also defines __GNUC__ and would otherwise be reported as GCC.
juce::String compiler()
{
#if defined(__clang__)
    return "Clang " __clang_version__;
#elif defined(__GNUC__)
    return "GCC " __VERSION__;
#elif defined(_MSC_VER)
    return "MSVC " + juce::String(_MSC_VER);
#else
    return "an unknown compiler";
#endif
}

void prepare_label(juce::Label& label, const juce::String& text)
{
    label.setText(text, juce::dontSendNotification);
    label.getProperties().set(UiLookAndFeel::THEME_INDEX, Velkora_Ui_Info::THEME);
    label.setJustificationType(juce::Justification::centred);
    label.setInterceptsMouseClicks(false, false);
}

juce::Rectangle<int> scaled(const juce::Component& component, juce::Rectangle<int> design)
{
    return design_to_pixels(component, Velkora_Ui_Info::DESIGN_WIDTH, Velkora_Ui_Info::DESIGN_HEIGHT, design);
}
}  // namespace

juce::String Velkora_Ui_Info::build_date()
{
    // Expanded when this source file is compiled, so a build that reuses its object file keeps the
    // earlier date.
    return __DATE__;
}

juce::String Velkora_Ui_Info::build_time()
{
    return __TIME__;
}

juce::StringArray Velkora_Ui_Info::build_info()
{
    return {juce::String(VELKORA_VERSION) + " on " + machine(),
            build_date() + " at " + build_time() + " using " + compiler()};
}

Velkora_Ui_Info::Velkora_Ui_Info()
    : copy_button("COPY", COPY_TOOLTIP)
{
    getProperties().set(UiLookAndFeel::THEME_INDEX, THEME);
    prepare_label(title, TITLE);
    addAndMakeVisible(title);
    for (const juce::String& line : build_info())
    {
        // The array owns the label; addAndMakeVisible() only links it into the component tree.
        auto* label = lines.add(new juce::Label());
        prepare_label(*label, line);
        addAndMakeVisible(label);
    }
    copy_button.getProperties().set(UiLookAndFeel::THEME_INDEX, THEME);
    copy_button.getProperties().set(UiLookAndFeel::COLOUR_CODE, 0.0f);
    copy_button.addListener(this);
    addAndMakeVisible(copy_button);
}

Velkora_Ui_Info::~Velkora_Ui_Info()
{
    copy_button.removeListener(this);
}

void Velkora_Ui_Info::buttonClicked(juce::Button* button)
{
    if (button == &copy_button)
        juce::SystemClipboard::copyTextToClipboard(build_info().joinIntoString("\n"));
}

void Velkora_Ui_Info::paint(juce::Graphics& g)
{
    paint_editor_panel(g, *this);
}

void Velkora_Ui_Info::resized()
{
    title.setBounds(scaled(*this, {MARGIN, TITLE_TOP, DESIGN_WIDTH - 2 * MARGIN, TITLE_HEIGHT}));
    // With a step of 70 and a height of 56, the lines start at 140 and 210 in design units, 14
    // apart.
    for (int index = 0; index < lines.size(); ++index)
        lines[index]->setBounds(
            scaled(*this, {MARGIN, LINES_TOP + index * LINE_STEP, DESIGN_WIDTH - 2 * MARGIN, LINE_HEIGHT}));
    copy_button.setBounds(scaled(*this, {(DESIGN_WIDTH - COPY_WIDTH) / 2, DESIGN_HEIGHT - COPY_BOTTOM_GAP - COPY_HEIGHT,
                                         COPY_WIDTH, COPY_HEIGHT}));
}

void paint_editor_panel(juce::Graphics& g, juce::Component& panel)
{
    auto* look = dynamic_cast<UiLookAndFeel*>(&panel.getLookAndFeel());
    if (look == nullptr)
        return;
    const SectionTheme& theme = look->theme_of(panel);
    // A stroke is centred on its path, so the area shrinks by half the outline, 1 pixel, to keep
    // the full 2 pixels inside the bounds. Corner and outline are in pixels and do not scale with
    // the panel.
    const juce::Rectangle<float> area = panel.getLocalBounds().toFloat().reduced(OUTLINE * 0.5f);
    g.setColour(UiLookAndFeel::colour_of(theme, SectionTheme::AREA_COLOUR));
    g.fillRoundedRectangle(area, CORNER);
    g.setColour(UiLookAndFeel::colour_of(theme, SectionTheme::AREA_FONT_COLOUR));
    g.drawRoundedRectangle(area, CORNER, OUTLINE);
}
}  // namespace velkora
