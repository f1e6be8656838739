/*
 * Draws a table of slider configurations into one large image and checks that each tile shows
 * something. The table holds named factories, and the test calls each one with the fixture's synth
 * data when its turn comes. Every configuration gets one control, which is rendered four times
 * with its side and value text switched in between, and each picture is copied to its place in the
 * grid. The value text is switched through a setting of the shared look and feel, so it has to be
 * put back at the end.
 */
#include "EditorFixture.h"
#include "UiTestSupport.h"

#include "Velkora_Ui_DualSlider.h"
#include "Velkora_Ui_Refresher.h"

#include "configs/ArpeggiatorConfigs.h"
#include "configs/EffectConfigs.h"
#include "configs/EnvelopeConfigs.h"
#include "configs/FilterConfigs.h"
#include "configs/MorphConfigs.h"
#include "configs/OscillatorConfigs.h"

#include <functional>

namespace velkora
{
namespace
{
using DualSliderGalleryTest = test::EditorFixture;

struct GalleryEntry
{
    const char* name;
    // Returns a newly allocated object as a raw pointer. The test hands it straight to a control's
    // constructor and keeps no pointer of its own, so each call must make a new one.
    std::function<ModulationSliderConfigBase*(VelkoraSynthData&)> make;
};

// Returns factories because a configuration needs the synth data, which exists only once the
// fixture is set up. The order here is the order of the tiles, from left to right and then down.
std::vector<GalleryEntry> every_configuration()
{
    using Data = VelkoraSynthData;
    // Where a constructor takes further numbers, one fixed choice stands for that kind:
    // OSCSlConfig is drawn only with 1 and EQSlConfig only with 2. A new kind needs just one more
    // entry, since the grid grows with the table.
    return {
        {"WAVE",
         [](Data& d)
         {
             return new WAVESlConfig(d, 1);
         }},
        {"OSC",
         [](Data& d)
         {
             return new OSCSlConfig(d, 1);
         }},
        {"FMFreq",
         [](Data& d)
         {
             return new FMFreqSlConfig(d);
         }},
        {"FMAmount",
         [](Data& d)
         {
             return new FMAmountSlConfig(d);
         }},
        {"Input",
         [](Data& d)
         {
             return new InputSlConfig(d, 1, 0);
         }},
        {"GForce",
         [](Data& d)
         {
             return new GForceSlConfig(d, 0);
         }},
        {"FCutoff",
         [](Data& d)
         {
             return new FCutoffSLConfig(d, 0);
         }},
        {"FResonance",
         [](Data& d)
         {
             return new FResonanceSLConfig(d, 0);
         }},
        {"FPan",
         [](Data& d)
         {
             return new FPanSlConfig(d, 0);
         }},
        {"FVolume",
         [](Data& d)
         {
             return new FVolumeSlConfig(d, 0);
         }},
        {"EnvLfo",
         [](Data& d)
         {
             return new EnvLfoSlConfig(d, 0);
         }},
        {"LFO",
         [](Data& d)
         {
             return new LFOSlConfig(d, 0);
         }},
        {"FAttack",
         [](Data& d)
         {
             return new FAttackSlConfig(d, 0);
         }},
        {"FDecay",
         [](Data& d)
         {
             return new FDecaySlConfig(d, 0);
         }},
        {"FSustain",
         [](Data& d)
         {
             return new FSustainSlConfig(d);
         }},
        {"FSustainTime",
         [](Data& d)
         {
             return new FSustainTimeSlConfig(d, 0);
         }},
        {"FRelease",
         [](Data& d)
         {
             return new FReleaseSlConfig(d);
         }},
        {"FShape",
         [](Data& d)
         {
             return new FShapeSlConfig(d);
         }},
        {"BPM",
         [](Data& d)
         {
             return new BPMSlConfig(d);
         }},
        {"SpeedMulti",
         [](Data& d)
         {
             return new SpeedMultiSlConfig(d);
         }},
        {"OctaveOffset",
         [](Data& d)
         {
             return new OctaveOffsetSlConfig(d);
         }},
        {"Shuffle",
         [](Data& d)
         {
             return new ShuffleConfig(d);
         }},
        {"Glide",
         [](Data& d)
         {
             return new GlideConfig(d);
         }},
        {"ArpStep",
         [](Data& d)
         {
             return new ArpStepSlConfig(d, 4);
         }},
        {"EQ",
         [](Data& d)
         {
             return new EQSlConfig(d, 2);
         }},
        {"FColour",
         [](Data& d)
         {
             return new FColourSlConfig(d);
         }},
        {"FXDistortion",
         [](Data& d)
         {
             return new FXDistortionSlConfig(d);
         }},
        {"CMod",
         [](Data& d)
         {
             return new CModSlConfig(d);
         }},
        {"Delay",
         [](Data& d)
         {
             return new DelaySlConfig(d);
         }},
        {"DelayReflex",
         [](Data& d)
         {
             return new DelayReflexSlConfig(d);
         }},
        {"DelayRecord",
         [](Data& d)
         {
             return new DelayRecordSlConfig(d);
         }},
        {"RRoom",
         [](Data& d)
         {
             return new RRoomSlConfig(d);
         }},
        {"RDry",
         [](Data& d)
         {
             return new RDrySlConfig(d);
         }},
        {"Bypass",
         [](Data& d)
         {
             return new BypassConfig(d);
         }},
        {"Volume",
         [](Data& d)
         {
             return new VolumeConfig(d);
         }},
        {"Morph",
         [](Data& d)
         {
             return new MorphSLConfig(d, 1);
         }},
    };
}

// One control of every kind, front and back, without and with its value text,
// drawn side by side for a person to look at; each tile must show something.
TEST_F(DualSliderGalleryTest, DrawsEveryConfigurationFrontAndBack)
{
    // The main window is not needed. The controls take their refresher, data and look and feel
    // from the processor, which stays alive.
    editor.reset();
    Velkora_Ui_Refresher& refresher = *processor->get_refresher();
    constexpr float tile_scale = 1.5f;
    const int tile_width = juce::roundToInt(Velkora_Ui_DualSlider::DESIGN_WIDTH * tile_scale);
    const int tile_height = juce::roundToInt(Velkora_Ui_DualSlider::DESIGN_HEIGHT * tile_scale);
    constexpr int variants = 4;
    constexpr int entries_per_row = 4;
    const std::vector<GalleryEntry> entries = every_configuration();
    // Rounds up so that a part-filled last row still gets its space: 36 entries give 39 / 4 = 9
    // rows, and 37 would give 10.
    const int rows = (static_cast<int>(entries.size()) + entries_per_row - 1) / entries_per_row;
    // Four entries of four variants each make 16 tiles per row. The last argument clears the
    // image.
    juce::Image gallery(juce::Image::ARGB, tile_width * variants * entries_per_row, tile_height * rows, true);
    juce::Graphics g(gallery);
    g.fillAll(juce::Colours::darkgrey);

    LookAndFeelSettings& settings = look_and_feel().get_settings();
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE(entries[i].name);
        Velkora_Ui_DualSlider control(refresher, entries[i].make(data()));
        control.setLookAndFeel(&look_and_feel());
        control.setSize(tile_width, tile_height);
        for (int variant = 0; variant < variants; ++variant)
        {
            // Variants 0 and 1 show the front, 2 and 3 the back. The odd one of each pair has its
            // value text on.
            const bool back = variant >= 2;
            settings.show_values_always.set_value(variant % 2 == 1 ? 1.0f : 0.0f);
            control.show_back_slider(back);
            // No message loop runs in this test, so the layout and the refresh are called
            // directly. Both come after the side and the setting are changed and before the tile
            // is rendered.
            control.arrange_front_and_back();
            control.refresh();
            const juce::Image tile = ui_test::render(control);
            // More than a twentieth of the tile must be visible: for a tile of 60 by 90 pixels,
            // more than 270 of its 5400.
            EXPECT_GT(ui_test::count_visible_pixels(tile, tile.getBounds()), tile_width * tile_height / 20)
                << "variant " << variant;
            // Entry 5 in variant 2 lands in column 5 % 4 * 4 + 2 = 6.
            const int column = static_cast<int>(i) % entries_per_row * variants + variant;
            // The integer division comes before the multiplication, so entries 4 to 7 all start
            // one tile height down.
            g.drawImageAt(tile, column * tile_width, static_cast<int>(i) / entries_per_row * tile_height);
        }
        control.show_back_slider(false);
        // A component only borrows its look and feel, so it is detached while both still exist.
        control.setLookAndFeel(nullptr);
    }
    // The last variant leaves the setting on, and it belongs to the shared look and feel, not to a
    // control.
    settings.show_values_always.set_value(0.0f);
    ui_test::write_snapshot(gallery, "dual_slider_gallery");
}
}  // namespace
}  // namespace velkora
