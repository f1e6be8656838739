// The oscilloscope, drawn into images: what range 0 leaves, a periodic signal
// standing still, one bar per pixel column, the switches' looks, and the
// scope opened and closed while an audio thread renders.
#include "EditorFixture.h"
#include "UiTestSupport.h"
#include "Velkora_Ui_AmpPainter.h"

#include "common/ScopeBuffers.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace velkora
{
namespace
{
using Signal = Velkora_Ui_AmpPainter::Signal;
using ui_test::colour_near;
using ui_test::render;

// Rate and block size shared by the tracks fed by hand and by the processor when it renders. Each
// block holds 512 samples, so feed can only add samples in multiples of 512.
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr float two_pi = juce::MathConstants<float>::twoPi;

// Distinct colours, so a pixel tells what drew it.
constexpr juce::uint32 plot_colour = 0xff102030;
constexpr juce::uint32 main_out_colour = 0xffff8000;
constexpr juce::uint32 frame_colour = 0xff405060;

// The position it returns is present but empty: not playing, and with no tempo given.
class StandingPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return PositionInfo{}; }
};

class AmpPainterTest : public test::EditorFixture
{
protected:
    // The base SetUp runs first because the themes and the painter both come from the processor it
    // creates. The three overwritten theme colours are the ones the pixel checks look for.
    void SetUp() override
    {
        test::EditorFixture::SetUp();
        SectionThemes& themes = look_and_feel().get_themes();
        themes[SectionThemes::SECTION_BACKGROUND].colours[SectionTheme::OSZI_1] = plot_colour;
        themes[SectionThemes::SECTION_MASTER_OUT].colours[SectionTheme::OSZI_1] = main_out_colour;
        themes[SectionThemes::SECTION_ARPEGGIATOR].colours[SectionTheme::AREA_COLOUR] = frame_colour;
        painter = std::make_unique<Velkora_Ui_AmpPainter>(*processor);
        // The tests that use feed never prepare the processor, so the rate and block size are
        // given to the buffers here.
        painter->get_buffers().reset(rate, block);
    }

    // The painter refers to the processor, which the base TearDown destroys, so the painter has to
    // go first.
    void TearDown() override
    {
        painter.reset();
        test::EditorFixture::TearDown();
    }

    // Writes every switch, not just the chosen one, so the result does not depend on what was on
    // before.
    void show_only(Signal shown)
    {
        for (int signal = 0; signal < Velkora_Ui_AmpPainter::SIGNAL_COUNT; ++signal)
            painter->get_switch_parameter(static_cast<Signal>(signal)).set_value(signal == shown ? 1.0f : 0.0f);
    }

    // count samples on every track, block by block from the reference track's
    // position: value(k) for the k-th sample fed, a cycle mark where a period ends.
    template <typename Value> void feed(int count, int period, Value&& value)
    {
        ScopeBuffers& scope = painter->get_buffers();
        std::vector<float> values(block);
        std::vector<float> marks(block);
        // Whole blocks only, so count is rounded up: 20000 gives 40 blocks or 20480 samples, and
        // 777 gives 2 blocks or 1024 samples.
        for (int done = 0; done < count; done += block)
        {
            // fed runs on across blocks and across calls, so a second feed continues the signal in
            // phase instead of starting it again.
            for (int i = 0; i < block; ++i, ++fed)
            {
                values[static_cast<std::size_t>(i)] = value(fed);
                // With a period of 100 the marks fall on samples 99, 199, 299 and so on.
                marks[static_cast<std::size_t>(i)] = fed % period == period - 1 ? 1.0f : 0.0f;
            }
            // Read once per block and before any write, so that the taps and the master hold the
            // same samples at the same place. The master is written last, together with the marks.
            const int position = scope.master().get_write_position();
            for (int tap = 0; tap < ScopeBuffers::TAP_COUNT; ++tap)
                scope.tap(static_cast<ScopeBuffers::Tap>(tap)).write(position, values.data(), block);
            scope.master().write(position, values.data(), marks.data(), block);
        }
    }

    void feed_sine(int count, int period)
    {
        // Taking k modulo the period before converting to float makes each period repeat bit for
        // bit. A growing k would lose float precision, and later periods would differ slightly
        // from earlier ones.
        feed(count, period,
             [period](long k)
             {
                 return 0.9f * std::sin(two_pi * static_cast<float>(k % period) / static_cast<float>(period));
             });
    }

    // Pixel coordinates in the result count from the corner of the curve area, not from that of
    // the painter.
    juce::Image curve_pixels() { return render(*painter).getClippedImage(painter->get_curve_area()); }

    // Counts the pixels that something has drawn over: 5000 pixels with 4900 near the given colour
    // leave 100.
    static int pixels_off(const juce::Image& image, juce::Colour colour)
    {
        return image.getWidth() * image.getHeight() - ui_test::count_pixels_near(image, colour, image.getBounds());
    }

    std::unique_ptr<Velkora_Ui_AmpPainter> painter;
    long fed = 0;
};

TEST_F(AmpPainterTest, RangeZeroDrawsOnlyTheFrameAndTheCentreMarks)
{
    for (int signal = 0; signal < Velkora_Ui_AmpPainter::SIGNAL_COUNT; ++signal)
        painter->get_switch_parameter(static_cast<Signal>(signal)).set_value(1.0f);
    feed_sine(20000, 100);

    // Shows first that the fed signals do draw, since an empty plot at range 0 would otherwise
    // prove nothing.
    data().osci_show_range.set_value(0.05f);
    EXPECT_GT(pixels_off(curve_pixels(), juce::Colour(plot_colour)), 1000) << "the signals draw at a range above 0";

    data().osci_show_range.set_value(0.0f);
    const juce::Image image = render(*painter);
    // Exactly zero, so the centre marks checked next must lie outside the curve area although they
    // are inside the plot area.
    EXPECT_EQ(pixels_off(image.getClippedImage(painter->get_curve_area()), juce::Colour(plot_colour)), 0);
    // The marks: filled triangles at both ends of the centre line, in the frame's colour.
    const juce::Rectangle<int> plot = painter->get_plot_area();
    const juce::Rectangle<int> curve = painter->get_curve_area();
    // A fixed pixel offset, tied to the size the painter has when it is created; this test never
    // resizes it.
    const int centre_y = curve.getY() + 65;
    EXPECT_TRUE(colour_near(image.getPixelAt(plot.getX() + 3, centre_y), juce::Colour(frame_colour)));
    // getRight is one past the last column, so minus 4 mirrors plus 3 on the left. For a plot from
    // 10 with width 100 the columns are 13 and 106, each three in from its edge.
    EXPECT_TRUE(colour_near(image.getPixelAt(plot.getRight() - 4, centre_y), juce::Colour(frame_colour)));
    // The same column as the left mark but 45 rows above the centre line, which shows that the
    // mark does not fill the whole height.
    EXPECT_TRUE(colour_near(image.getPixelAt(plot.getX() + 3, curve.getY() + 20), juce::Colour(plot_colour)));
    // The frame around the plot.
    EXPECT_TRUE(colour_near(image.getPixelAt(plot.getX() - 5, plot.getBottom() + 2), juce::Colour(frame_colour)));
}

TEST_F(AmpPainterTest, APeriodicSignalStandsStillFromFrameToFrame)
{
    show_only(Velkora_Ui_AmpPainter::OSC_1);
    // A window of fewer samples than columns, and one of many samples per column.
    for (float range : {0.01f, 0.2f})
    {
        SCOPED_TRACE(range);
        data().osci_show_range.set_value(range);
        feed_sine(20000, 97);
        const juce::Image first = curve_pixels();
        // Adds 1024 samples, which is 10 periods of 97 and 54 samples more. A plot that simply
        // ended at the newest sample would therefore shift, and only one aligned to the period
        // gives the same picture.
        feed_sine(777, 97);
        const juce::Image later = curve_pixels();
        // Two empty plots would also be equal, so the first one must show a curve.
        ASSERT_GT(pixels_off(first, juce::Colour(plot_colour)), 500);
        int differing = 0;
        // Compares exact colours without a tolerance, so even a slight change in the shading of an
        // edge counts.
        for (int y = 0; y < first.getHeight(); ++y)
            for (int x = 0; x < first.getWidth(); ++x)
                differing += first.getPixelAt(x, y) != later.getPixelAt(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(AmpPainterTest, DrawsOneBarAndOnePointPerColumnInItsThemeColour)
{
    show_only(Velkora_Ui_AmpPainter::MAIN_OUT);
    data().osci_show_range.set_value(1.0f);  // about twenty samples per column
    // The worst case for stacking: every sample swings to the other side.
    feed(40000, 100,
         [](long k)
         {
             return k % 2 == 0 ? 0.9f : -0.7f;
         });
    const juce::Image image = curve_pixels();
    const juce::Colour plot(plot_colour);
    // The colour of one bar laid at a fifth of its strength over the plot, about (64, 51, 38).
    // Where two bars overlapped, the mix would be stronger and the pixel would count as other.
    const juce::Colour bar = plot.interpolatedWith(juce::Colour(main_out_colour), 0.2f);
    // For an image 131 rows high this gives row 65. The centre row itself counts as below.
    const int centre_row = 1 + (image.getHeight() - 3) / 2;

    // The faded ends excluded: one bar on one side of the centre, one point at its end.
    const int margin = image.getWidth() / 25;
    int bars = 0;
    for (int x = margin; x < image.getWidth() - margin; ++x)
    {
        int above = 0;
        int below = 0;
        int other = 0;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const juce::Colour pixel = image.getPixelAt(x, y);
            if (colour_near(pixel, plot, 3))
                continue;
            if (colour_near(pixel, bar, 3))
                (y < centre_row ? above : below) += 1;
            else
                ++other;
        }
        // The one pixel allowed in another colour is the point at the bar's end.
        ASSERT_LE(other, 1) << "column " << x;
        ASSERT_TRUE(above == 0 || below == 0) << "column " << x;
        // Only columns with more than 10 bar pixels count as bars, so a stub at the centre line
        // does not.
        bars += above + below > 10 ? 1 : 0;
    }
    // For a width of 500 the margin is 20, which leaves 460 columns, and at least 415 of them must
    // hold a bar.
    EXPECT_GT(bars, (image.getWidth() - 2 * margin) * 9 / 10);
}

TEST_F(AmpPainterTest, SwitchesShowTheirCurveColourWhileOnAndToggleTheirSetting)
{
    // section and code are what the button must carry while its switch is on. Switches of one
    // section are told apart by the code alone, as OSC1 with 17 and OSC3 with 19.
    struct Case
    {
        Signal signal;
        const char* caption;
        int section;
        float code;
    };
    const Case cases[] = {
        {Velkora_Ui_AmpPainter::OSC_1, "OSC1", SectionThemes::SECTION_OSCILLATORS, 17.0f},
        {Velkora_Ui_AmpPainter::OSC_3, "OSC3", SectionThemes::SECTION_OSCILLATORS, 19.0f},
        {Velkora_Ui_AmpPainter::EQ_OUT, "EQ OUT", SectionThemes::SECTION_FX_EQ_AMP, 17.0f},
        {Velkora_Ui_AmpPainter::FLT_2, "F2 OUT", SectionThemes::SECTION_FILTERS, 18.0f},
        {Velkora_Ui_AmpPainter::FLT_MOD_3, "F3 X-MOD", SectionThemes::SECTION_FILTERS, 19.0f},
        {Velkora_Ui_AmpPainter::MAIN_OUT, "MAIN OUT", SectionThemes::SECTION_MASTER_OUT, 17.0f},
        {Velkora_Ui_AmpPainter::AMP_ENV, "AMP ENV", SectionThemes::SECTION_MASTER_OUT, 18.0f},
    };
    const auto theme_of = [](juce::Component& c)
    {
        return static_cast<int>(c.getProperties()[UiLookAndFeel::THEME_INDEX]);
    };
    // A property that was never set reads as 0, here as in theme_of.
    const auto code_of = [](juce::Component& c)
    {
        return static_cast<float>(c.getProperties()[UiLookAndFeel::COLOUR_CODE]);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.caption);
        juce::TextButton& button = painter->get_switch(c.signal);
        Parameter& setting = painter->get_switch_parameter(c.signal);
        EXPECT_EQ(button.getButtonText(), c.caption);

        setting.set_value(1.0f);
        // The button takes its look from the setting on a timer tick, so the tick is called
        // directly instead of waited for.
        painter->timerCallback();
        EXPECT_EQ(theme_of(button), c.section);
        EXPECT_EQ(code_of(button), c.code);

        // triggerClick only posts the click, so the message loop has to run before the setting
        // changes. The wait ends as soon as it is off, or fails after a second.
        button.triggerClick();
        ASSERT_TRUE(ui_test::run_message_loop_until(
            [&]
            {
                return !setting.get_value_as_bool();
            },
            1000));
        painter->timerCallback();
        // While off, all switches share one neutral look, whatever section their curve belongs to.
        EXPECT_EQ(theme_of(button), SectionThemes::SECTION_ARPEGGIATOR);
        EXPECT_EQ(code_of(button), 0.0f);
    }

    // The synchronous notification reaches the listeners before setValue returns, so the setting
    // can be read on the next line.
    painter->get_range_slider().setValue(0.37, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(data().osci_show_range.get_value(), 0.37f);
    // A change from elsewhere reaches the slider on the next tick.
    data().osci_show_range.set_value(0.8f);
    painter->timerCallback();
    // The setting is a float and the slider value a double, so 0.8f arrives as about 0.80000001
    // and needs a tolerance.
    EXPECT_NEAR(painter->get_range_slider().getValue(), 0.8, 1e-6);
}

TEST_F(AmpPainterTest, ShowsAPlayingNote)
{
    // The processor feeds the painter's tracks from its blocks.
    StandingPlayHead play_head;
    processor->setPlayHead(&play_head);
    processor->setRateAndBufferSizeDetails(rate, block);
    processor->prepareToPlay(rate, block);
    // The settings file of an earlier test may have left other switches on.
    for (int signal = 0; signal < Velkora_Ui_AmpPainter::SIGNAL_COUNT; ++signal)
        painter->get_switch_parameter(static_cast<Signal>(signal)).set_value(0.0f);
    for (Signal signal :
         {Velkora_Ui_AmpPainter::OSC_1, Velkora_Ui_AmpPainter::OSC_3, Velkora_Ui_AmpPainter::FLT_1,
          Velkora_Ui_AmpPainter::FLT_MOD_1, Velkora_Ui_AmpPainter::MAIN_OUT, Velkora_Ui_AmpPainter::AMP_ENV})
        painter->get_switch_parameter(signal).set_value(1.0f);
    data().osci_show_range.set_value(0.05f);
    juce::AudioBuffer<float> buffer(2, block);
    // 40 blocks are 20480 samples, about 0.43 s. The note starts in the first block and is never
    // released, so it is still held when the picture is taken.
    for (int count = 0; count < 40; ++count)
    {
        juce::MidiBuffer midi;
        if (count == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 45, 0.8f), 0);
        processor->processBlock(buffer, midi);
    }
    // This play head is a local that hides the fixture's own. The fixture detaches one only after
    // prepare_to_play, which is not used here, so the pointer must be cleared before the local
    // goes away.
    processor->setPlayHead(nullptr);

    painter->timerCallback();
    const juce::Image image = render(*painter);
    ui_test::write_snapshot(image, "scope_playing_note");
    EXPECT_GT(pixels_off(image.getClippedImage(painter->get_curve_area()), juce::Colour(plot_colour)), 5000);
    // In the main window's editor area the layout stretches with it.
    painter->setSize(1449, 524);
    ui_test::write_snapshot(render(*painter), "scope_playing_note_editor_area");
}

TEST_F(AmpPainterTest, OpensAndClosesWhileAnAudioThreadRenders)
{
    // An older scope that closes leaves a newer one registered.
    auto newer = std::make_unique<Velkora_Ui_AmpPainter>(*processor);
    // painter registered first and newer took its place, so closing painter must not clear the
    // registration that now belongs to newer.
    painter.reset();
    EXPECT_TRUE(processor->is_oscilloscope_open());
    newer.reset();
    EXPECT_FALSE(processor->is_oscilloscope_open());
    StandingPlayHead play_head;
    processor->setPlayHead(&play_head);
    processor->setRateAndBufferSizeDetails(rate, block);
    processor->prepareToPlay(rate, block);

    // Lives outside the thread and is captured by reference, so the thread has to be joined before
    // this goes out of scope.
    std::atomic<bool> running{true};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, block);
            for (int count = 0; running; ++count)
            {
                juce::MidiBuffer midi;
                // A new note every 50 blocks, running through 50 to 61 and round again: at block
                // 650 the sum is 50 + 13 % 12, which is 51.
                if (count % 50 == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 50 + count / 50 % 12, 0.8f), 0);
                processor->processBlock(buffer, midi);
                std::this_thread::yield();
            }
        });
    for (int round = 0; round < 6; ++round)
    {
        // Each round registers a new scope and destroys it at the end of the round, while the
        // audio thread goes on rendering.
        auto scope = std::make_unique<Velkora_Ui_AmpPainter>(*processor);
        EXPECT_TRUE(processor->is_oscilloscope_open());
        ui_test::run_message_loop(3 * Velkora_Ui_AmpPainter::TIMER_MS);
        render(*scope);
    }
    // The thread loops until this is false, so join would never return if it came first.
    running = false;
    audio.join();
    // Cleared only after the join, because processBlock may use the play head as long as the
    // thread runs.
    processor->setPlayHead(nullptr);
    EXPECT_FALSE(processor->is_oscilloscope_open());
}
}  // namespace
}  // namespace velkora
