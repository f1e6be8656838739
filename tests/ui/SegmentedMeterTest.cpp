#include "EditorFixture.h"

#include <vector>

namespace velkora
{
namespace
{
using MeterTest = test::EditorFixture;

// One run of the meter at a constant level, then one refresher tick.
int segments_after(Velkora_Ui_SegmentedMeter& meter, float level)
{
    const std::vector<float> run(Velkora_Ui_SegmentedMeter::RUN_LENGTH, level);
    meter.process_samples(run.data(), static_cast<int>(run.size()));
    meter.refresh();
    return meter.get_lit_segments();
}

TEST_F(MeterTest, LightsOneSegmentPerThreeDecibelsWithTheSeventhAtFullScale)
{
    struct Case
    {
        float level;
        int segments;
    };
    for (const Case& c : {Case{1.0f, 7}, Case{0.5f, 5}, Case{0.0f, 0}, Case{2.0f, 9}, Case{1e-6f, 0}})
    {
        SCOPED_TRACE(c.level);
        // A fresh meter for each level: the level falls back slowly.
        Velkora_Ui_SegmentedMeter meter(*processor->get_refresher());
        EXPECT_EQ(segments_after(meter, c.level), c.segments);
    }
}

TEST_F(MeterTest, AShortPeakCountsAtTheEndOfItsRunAndThenFallsBack)
{
    Velkora_Ui_SegmentedMeter meter(*processor->get_refresher());
    std::vector<float> block(256, 0.0f);
    block[10] = -1.0f;  // one sample at full scale, negative
    meter.process_samples(block.data(), static_cast<int>(block.size()));
    std::fill(block.begin(), block.end(), 0.0f);
    // The run is not over yet: nothing shows.
    meter.refresh();
    EXPECT_EQ(meter.get_lit_segments(), 0);
    for (int i = 1; i < Velkora_Ui_SegmentedMeter::RUN_LENGTH / 256; ++i)
        meter.process_samples(block.data(), static_cast<int>(block.size()));
    meter.refresh();
    EXPECT_EQ(meter.get_lit_segments(), 7);
    for (int tick = 0; tick < 50; ++tick)
        meter.refresh();
    EXPECT_EQ(meter.get_lit_segments(), 0);
}

TEST_F(MeterTest, DrawsLitSegmentsFromTheLeftAndFollowsAColourChange)
{
    Velkora_Ui_SegmentedMeter& meter = editor->get_meter();
    meter.setSize(180, 20);
    segments_after(meter, 1.0f);  // seven of nine
    const juce::Image image = meter.createComponentSnapshot(meter.getLocalBounds(), true, 1.0f);
    const SectionTheme& master = look_and_feel().get_themes()[SectionThemes::SECTION_MASTER_OUT];
    const juce::Colour low(master.colours[SectionTheme::OSZI_1]);
    // Segment 1 (left) is lit: brighter than the half-bright dark segments, in the low colour's hue.
    const juce::Colour first = image.getPixelAt(8, 10);
    const juce::Colour last = image.getPixelAt(172, 10);
    EXPECT_GT(first.getBrightness(), last.getBrightness() + 0.2f) << first.toString() << " " << last.toString();

    // A new low colour rebuilds the strips on the next paint.
    SectionTheme& editable = look_and_feel().get_themes()[SectionThemes::SECTION_MASTER_OUT];
    editable.colours[SectionTheme::OSZI_1] = 0xff0000ff;
    const juce::Colour repainted = meter.createComponentSnapshot(meter.getLocalBounds(), true, 1.0f).getPixelAt(8, 10);
    EXPECT_GT(repainted.getBlue(), 200) << repainted.toString();
    EXPECT_LT(repainted.getRed(), 100) << repainted.toString();
    editable.colours[SectionTheme::OSZI_1] = low.getARGB();
}

// The output stage feeds the editor's meter through the processor; closing
// the editor leaves no pointer behind.
TEST_F(MeterTest, TheProcessorFeedsTheOpenEditorsMeterOnly)
{
    const std::vector<float> run(Velkora_Ui_SegmentedMeter::RUN_LENGTH, 0.5f);
    processor->feed_output_meter(run.data(), static_cast<int>(run.size()));
    EXPECT_FLOAT_EQ(editor->get_meter().get_level(), 0.5f);
    editor.reset();
    processor->feed_output_meter(run.data(), static_cast<int>(run.size()));  // no meter: nothing happens
    editor.reset(dynamic_cast<Velkora_Ui_Mainwindow*>(processor->createEditorIfNeeded()));
    EXPECT_FLOAT_EQ(editor->get_meter().get_level(), 0.0f);
}
}  // namespace
}  // namespace velkora
