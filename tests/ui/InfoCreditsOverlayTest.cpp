// The build info, the credits panel with its hover trigger, and the editor map.

#include "EditorInput.h"
#include "UiLookAndFeel.h"
#include "UiTestSupport.h"
#include "Velkora_Ui_Info.h"
#include "velkora_ui_Credits.h"
#include "velkora_ui_Overlay.h"

#include "data/VelkoraSynthData.h"

#include <gtest/gtest.h>

#include <memory>

namespace velkora
{
namespace
{
constexpr int TIMEOUT_MS = 5000;

// Each visible label's text fits inside the label as the look and feel draws it.
void expect_texts_fit(juce::Component& component, UiLookAndFeel& look_and_feel)
{
    for (juce::Component* child : component.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*>(child); label != nullptr && label->isVisible())
        {
            const float height = static_cast<float>(label->getHeight());
            const float width = static_cast<float>(label->getWidth());
            // A label 200 wide and 30 high gets a 16.5 high font and an inset of min(0.25 * 6 + 1,
            // 16.5) = 2.5, which leaves 195 for the text. The second bound matters only for labels
            // less than 2 high.
            const float inset = std::min(0.25f * (0.2f * std::min(width, height)) + 1.0f, 0.55f * height);
            const float text_width = look_and_feel.editor_font(0.55f * height).getStringWidthFloat(label->getText());
            EXPECT_LE(text_width, width - 2.0f * inset) << label->getText();
        }
        // Children of a hidden component are visited as well; a label is skipped only when its own
        // visible flag is off.
        expect_texts_fit(*child, look_and_feel);
    }
}

// The texts of a decoded picture, where they are drawn in its design space (our pictures use no transforms).
void collect_texts(const juce::Component& component, std::vector<const juce::DrawableText*>& texts)
{
    // The picture keeps ownership of the texts, so the collected pointers are good only while it
    // lives.
    if (const auto* text = dynamic_cast<const juce::DrawableText*>(&component))
        texts.push_back(text);
    for (const juce::Component* child : component.getChildren())
        collect_texts(*child, texts);
}

// No two texts of the picture overlap, and each lies inside its design area.
void expect_texts_apart(const juce::Drawable& picture, juce::Rectangle<float> design)
{
    std::vector<const juce::DrawableText*> texts;
    collect_texts(picture, texts);
    // Without this a picture with no texts at all would pass, because the loops would have nothing
    // to compare.
    ASSERT_FALSE(texts.empty());
    for (std::size_t a = 0; a < texts.size(); ++a)
    {
        // A DrawableText describes its box as a parallelogram. The second call gives the upright
        // rectangle around it, which can be compared with others directly.
        const juce::Rectangle<float> box = texts[a]->getBoundingBox().getBoundingBox();
        EXPECT_TRUE(design.contains(box)) << texts[a]->getText() << " at " << box.toString();
        for (std::size_t b = a + 1; b < texts.size(); ++b)
            EXPECT_FALSE(box.intersects(texts[b]->getBoundingBox().getBoundingBox()))
                << texts[a]->getText() << " / " << texts[b]->getText();
    }
}

using InfoCreditsOverlayTest = test::EditorFixture;

TEST_F(InfoCreditsOverlayTest, InfoCopiesItsLinesJoinedToTheClipboard)
{
    Velkora_Ui_Info info;
    // This window is not a child of the editor and inherits nothing from it, so it has to be given
    // the look and feel itself.
    info.setLookAndFeel(&look_and_feel());
    info.setSize(Velkora_Ui_Info::DESIGN_WIDTH, Velkora_Ui_Info::DESIGN_HEIGHT);

    const juce::StringArray lines = Velkora_Ui_Info::build_info();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("1.1 on ")) << lines[0];
    // The expected start is put together from the same date and time functions, so the check holds
    // for any build.
    EXPECT_TRUE(lines[1].startsWith(Velkora_Ui_Info::build_date() + " at " + Velkora_Ui_Info::build_time() + " using "))
        << lines[1];
    ASSERT_EQ(info.get_lines().size(), 2);
    EXPECT_EQ(info.get_lines()[1]->getText(), lines[1]);

    // A known text goes in first, so the wait below ends when the copy arrives and not on
    // something an earlier test left behind.
    juce::SystemClipboard::copyTextToClipboard("before");
    info.get_copy_button().triggerClick();
    ASSERT_TRUE(ui_test::run_message_loop_until(
        []
        {
            return juce::SystemClipboard::getTextFromClipboard() != "before";
        },
        TIMEOUT_MS));
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), lines[0] + "\n" + lines[1]);

    expect_texts_fit(info, look_and_feel());
    ui_test::write_snapshot(ui_test::render(info), "info");
    info.setLookAndFeel(nullptr);
}

TEST_F(InfoCreditsOverlayTest, CreditsShowVersionComponentsAndLogoWithinTheirSize)
{
    velkora_ui_Credits credits(*processor);
    EXPECT_FALSE(credits.isVisible()) << "starts hidden";
    // Both flags are overwritten by the call below. Starting from true means that a false can only
    // have come from the component.
    bool self = true;
    bool children = true;
    credits.getInterceptsMouseClicks(self, children);
    // If the panel took the mouse, it could come between the pointer and the trigger when shown
    // and end the very hover that shows it.
    EXPECT_FALSE(self || children) << "never hides the trigger";
    credits.setSize(velkora_ui_Credits::DESIGN_WIDTH, velkora_ui_Credits::DESIGN_HEIGHT);
    ASSERT_NE(credits.get_logo(), nullptr);
    expect_texts_apart(*credits.get_logo(),
                       {0.0f, 0.0f, velkora_ui_Credits::LOGO_WIDTH, velkora_ui_Credits::LOGO_HEIGHT});

    juce::StringArray texts;
    for (const juce::Label* label : credits.get_labels())
        texts.add(label->getText());
    EXPECT_TRUE(texts[0].startsWith("Version: 1.1 Built: ")) << texts[0];
    for (const char* component : {"Velkora", "JUCE 7", "CLAP headers", "Lato Semibold", "Source Code Pro Medium"})
        EXPECT_TRUE(texts.contains(component)) << component;
    EXPECT_TRUE(texts.contains("plug-in interface, under the MIT licence"));

    // The logo stays above the first line of text.
    EXPECT_LE(credits.logo_area().getBottom(), static_cast<float>(credits.get_labels()[0]->getY()));
    // Each label has to start at or below the bottom of the one before it, so the list order is
    // also the order from top to bottom.
    for (int index = 1; index < credits.get_labels().size(); ++index)
        EXPECT_GE(credits.get_labels()[index]->getY(), credits.get_labels()[index - 1]->getBottom());
    expect_texts_fit(credits, look_and_feel());

    credits.setVisible(true);
    const juce::Image image = ui_test::render(credits);
    ui_test::write_snapshot(image, "credits");
    EXPECT_GT(ui_test::count_visible_pixels(image, credits.logo_area().toNearestInt()), 0);
}

// The trigger on the desktop, hovered with the pointer through the window's peer.
class CreditsPoperTest : public test::EditorOnDesktopTest
{
};

TEST_F(CreditsPoperTest, HoveringShowsTheCreditsOnlyWithTooltipsOnOrWhenForced)
{
    struct Case
    {
        bool tooltips;
        bool forced;
        bool shown;
    };
    velkora_ui_Credits credits(*processor);
    // The trigger is given a function and not a value, so changing the setting inside the loop
    // takes effect without making a new trigger.
    CreditsPoper poper(credits,
                       [this]
                       {
                           return data().show_tooltips.get_value_as_bool();
                       });
    // Somewhere nothing else of the window lies on top.
    editor->addAndMakeVisible(poper);
    poper.setBounds(editor->getWidth() * 2 / 5, editor->getHeight() * 9 / 10, 200, 40);
    editor->addChildComponent(credits);
    credits.setBounds(editor->getWidth() / 4, editor->getHeight() / 4, velkora_ui_Credits::DESIGN_WIDTH / 2,
                      velkora_ui_Credits::DESIGN_HEIGHT / 2);
    // The trigger is 40 high, so 60 above its centre is 40 clear of its top edge.
    const juce::Point<float> away = poper.getBounds().getCentre().toFloat().translated(0.0f, -60.0f);
    // Saved with the settings when the processor goes, for the next test's editor.
    const float tooltips_before = data().show_tooltips.get_value();

    // Either the setting or the forced flag is enough on its own; with both off the credits stay
    // hidden.
    for (const Case& c : {Case{true, false, true}, Case{false, false, false}, Case{false, true, true}})
    {
        SCOPED_TRACE(testing::Message() << "tooltips " << c.tooltips << ", forced " << c.forced);
        data().show_tooltips.set_value(c.tooltips ? 1.0f : 0.0f);
        poper.set_forced(c.forced);
        // Going away first makes the next move a real entry into the trigger, in the first round
        // as well.
        move_to(away);
        move_to(centre_of(poper));
        EXPECT_EQ(credits.isVisible(), c.shown);
        if (c.shown)
        {
            // In front of everything but what stays on top by design.
            for (int index = editor->getIndexOfChildComponent(&credits) + 1; index < editor->getNumChildComponents();
                 ++index)
                EXPECT_TRUE(editor->getChildComponent(index)->isAlwaysOnTop()) << index;
        }
        move_to(away);
        EXPECT_FALSE(credits.isVisible()) << "leaving hides them";
    }
    // Both are locals that the editor does not own, so they are taken out again before they go.
    editor->removeChildComponent(&poper);
    editor->removeChildComponent(&credits);
    data().show_tooltips.set_value(tooltips_before);
}

TEST_F(InfoCreditsOverlayTest, OverlayFillsTheWindowAndKeepsThePictureInItsArea)
{
    velkora_ui_Overlay overlay;
    EXPECT_FALSE(overlay.isVisible());
    bool self = true;
    bool children = true;
    overlay.getInterceptsMouseClicks(self, children);
    // Clicks pass through the overlay and its children, so what lies beneath it can still be used.
    EXPECT_FALSE(self || children);
    ASSERT_NE(overlay.get_picture(), nullptr);

    expect_texts_apart(*overlay.get_picture(),
                       {0.0f, 0.0f, velkora_ui_Overlay::PICTURE_WIDTH, velkora_ui_Overlay::PICTURE_HEIGHT});

    overlay.setSize(editor->getWidth(), editor->getHeight());
    overlay.setVisible(true);
    const juce::Image alone = ui_test::render(overlay);
    const juce::Rectangle<int> area = overlay.picture_area().toNearestInt();
    const juce::Colour fill(velkora_ui_Overlay::FILL_COLOUR);
    EXPECT_TRUE(ui_test::colour_near(alone.getPixelAt(2, 2), fill));
    // Width minus 3 mirrors column 2 at the other end: in an image 100 wide, columns 2 and 97 each
    // have two more outside them.
    EXPECT_TRUE(ui_test::colour_near(alone.getPixelAt(alone.getWidth() - 3, alone.getHeight() - 3), fill));
    // Below the picture's area there is only the fill.
    const juce::Rectangle<int> below = alone.getBounds().withTop(area.getBottom() + 2);
    // Every pixel of the strip has to match, so the count must equal its area. The strip starts 2
    // below the picture's area to leave room for rounding.
    EXPECT_EQ(ui_test::count_pixels_near(alone, fill, below), below.getWidth() * below.getHeight());
    EXPECT_GT(area.getWidth() * area.getHeight() - ui_test::count_pixels_near(alone, fill, area), 10000)
        << "the picture is drawn";
    // The design size fitted into the area, centred: the picture's corners lie on its edges.
    const juce::Rectangle<float> fitted = overlay.fitted_picture_area();
    EXPECT_NEAR(fitted.getWidth() / fitted.getHeight(),
                static_cast<float>(velkora_ui_Overlay::PICTURE_WIDTH) / velkora_ui_Overlay::PICTURE_HEIGHT, 0.001f);
    EXPECT_NEAR(fitted.getCentreX(), overlay.picture_area().getCentreX(), 0.5f);
    // Height is the side that limits the fit: the picture fills the area from top to bottom, and
    // any spare width is left beside it.
    EXPECT_NEAR(fitted.getHeight(), overlay.picture_area().getHeight(), 0.5f);
    const juce::Rectangle<int> left_of_picture = alone.getBounds()
                                                     .withRight(juce::roundToInt(fitted.getX()) - 2)
                                                     .withTop(area.getY())
                                                     .withBottom(area.getBottom());
    // Here too the strip ends 2 short of the picture, so softened edge pixels do not count against
    // it.
    EXPECT_EQ(ui_test::count_pixels_near(alone, fill, left_of_picture),
              left_of_picture.getWidth() * left_of_picture.getHeight())
        << "nothing of the picture beside its design area";

    // What a person sees: the map over the window.
    juce::Image over_window = snapshot();
    {
        // The inner block ends the Graphics object, and with it any drawing still pending, before
        // the image is written out.
        juce::Graphics g(over_window);
        // The overlay was never added to the editor, so the snapshot lacks it and it is painted on
        // top by hand, children included.
        overlay.paintEntireComponent(g, true);
    }
    ui_test::write_snapshot(over_window, "overlay");
}
}  // namespace
}  // namespace velkora
