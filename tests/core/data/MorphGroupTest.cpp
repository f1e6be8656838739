#include "data/MorphGroup.h"
#include "parameters/Parameter.h"
#include "parameters/SmoothManager.h"
#include "parameters/SmoothedParameter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <memory>

namespace velkora
{
namespace
{
// One side of a morph: a float with modulation, a plain float, a switch and an integer.
struct Side
{
    Parameter level{0.0f, 1.0f, 0.5f, 1000, "T_0_level", "T_level", 0.0f};
    Parameter pan{-1.0f, 1.0f, 0.0f, 2000, "T_0_pan", "T_pan"};
    BoolParameter on{false, "T_0_on", "T_on"};
    IntParameter type{1, 7, 1, "T_0_type", "T_type"};
    MorphGroup group;

    explicit Side(bool listen)
    {
        group.register_parameter(&level, listen);
        group.register_parameter(&pan, listen);
        group.register_switch_parameter(&on, listen);
        group.register_int_parameter(&type, listen);
    }
    ~Side() { group.stop_listening(); }
};

class MorphGroupTest : public test::MessageLoopTest
{
protected:
    Side left{false};
    Side right{false};
    Side master{true};

    void place(float position, bool right_side = false)
    {
        master.group.set_sources(&left.group, &right.group, position, right_side);
    }
};

TEST_F(MorphGroupTest, MorphBlendsFloatsAndModulationBetweenTheSides)
{
    left.level.set_value(0.2f);
    right.level.set_value(0.6f);
    left.level.set_modulation_amount(-0.5f);
    right.level.set_modulation_amount(0.5f);
    left.pan.set_value(-1.0f);
    right.pan.set_value(1.0f);
    place(0.0f);

    master.group.morph(0.25f);
    EXPECT_FLOAT_EQ(master.level.get_value(), 0.3f);
    EXPECT_FLOAT_EQ(master.level.get_modulation_amount(), -0.25f);
    EXPECT_FLOAT_EQ(master.pan.get_value(), -0.5f);
    EXPECT_FALSE(master.pan.has_modulation());
    EXPECT_FLOAT_EQ(master.group.get_morph_amount(), 0.25f);
}

TEST_F(MorphGroupTest, EditsAreWrittenBackSoTheBlendReproducesThem)
{
    struct Case
    {
        float position, left, right, edit, expected_left, expected_right;
    };
    const Case cases[] = {
        {0.0f, 0.2f, 0.4f, 0.9f, 0.9f, 0.4f},   // fully left: only the left side moves
        {1.0f, 0.2f, 0.4f, 0.9f, 0.2f, 0.9f},   // fully right: only the right side moves
        {0.5f, 0.2f, 0.4f, 0.5f, 0.6f, 0.4f},   // a tie counts as nearer the left
        {0.25f, 0.5f, 1.0f, 0.1f, 0.0f, 0.4f},  // solved left -0.2 is clamped, the right makes up
        {0.25f, 0.5f, 0.0f, 0.9f, 1.0f, 0.6f},  // solved left above the range
        {0.75f, 0.2f, 0.4f, 0.5f, 0.2f, 0.6f},  // nearer the right: the left stays
        {0.75f, 1.0f, 0.4f, 0.1f, 0.4f, 0.0f},  // solved right below the range
    };
    for (const Case& c : cases)
    {
        left.level.set_value(c.left);
        right.level.set_value(c.right);
        place(c.position);
        master.group.morph(c.position);
        master.level.set_value(c.edit);
        EXPECT_NEAR(left.level.get_value(), c.expected_left, 1e-6f) << "at " << c.position << " edit " << c.edit;
        EXPECT_NEAR(right.level.get_value(), c.expected_right, 1e-6f) << "at " << c.position << " edit " << c.edit;
        // Landing back on the edit is the point of the write-back.
        master.group.morph(c.position);
        EXPECT_NEAR(master.level.get_value(), c.edit, 1e-6f);
    }
}

TEST_F(MorphGroupTest, ModulationEditsAreWrittenBackWithinPlusMinusOne)
{
    left.level.set_modulation_amount(0.2f);
    right.level.set_modulation_amount(0.4f);
    place(0.5f);
    master.level.set_modulation_amount(0.5f);
    EXPECT_FLOAT_EQ(left.level.get_modulation_amount(), 0.6f);
    EXPECT_FLOAT_EQ(right.level.get_modulation_amount(), 0.4f);

    place(0.25f);
    right.level.set_modulation_amount(1.0f);
    master.level.set_modulation_amount(-0.9f);
    EXPECT_FLOAT_EQ(left.level.get_modulation_amount(), -1.0f);
    EXPECT_NEAR(right.level.get_modulation_amount(), -0.6f, 1e-6f);

    place(1.0f);
    master.level.set_modulation_amount(0.000001f);
    EXPECT_EQ(right.level.get_modulation_amount(), 0.0f);
}

TEST_F(MorphGroupTest, SwitchesAndIntegersFollowTheSelectedSide)
{
    right.on.set_value(1.0f);
    right.type.set_value(5.0f);
    left.type.set_value(3.0f);
    place(0.3f);

    master.group.set_side(true);
    EXPECT_TRUE(master.on.get_value_as_bool());
    EXPECT_EQ(master.type.get_value_as_int(), 5);
    // Floats keep their blended values when the side flips.
    EXPECT_FLOAT_EQ(master.level.get_value(), 0.5f);

    // An edit of a switch goes to the selected side only.
    master.type.set_value(7.0f);
    EXPECT_EQ(right.type.get_value_as_int(), 7);
    EXPECT_EQ(left.type.get_value_as_int(), 3);

    master.group.set_side(false);
    EXPECT_FALSE(master.on.get_value_as_bool());
    EXPECT_EQ(master.type.get_value_as_int(), 3);
}

TEST_F(MorphGroupTest, EditOfANonMemberChangesNoSide)
{
    Parameter stranger{0.0f, 1.0f, 0.0f, 1000, "T_0_stranger", "T_stranger"};
    stranger.add_listener(&master.group);
    place(0.5f);
    stranger.set_value(0.7f);
    EXPECT_FLOAT_EQ(left.level.get_value(), 0.5f);
    EXPECT_FLOAT_EQ(right.level.get_value(), 0.5f);
    stranger.remove_listener(&master.group);
}

TEST_F(MorphGroupTest, RemorphSmoothlyGlidesForOneHundredAndOneTicksThenLandsExactly)
{
    left.level.set_value(0.1f);
    right.level.set_value(0.9f);
    right.level.set_modulation_amount(0.8f);
    place(0.75f);

    // Unchanged sources still run the whole glide.
    master.group.remorph_smoothly();
    EXPECT_EQ(master.group.get_step_counter(), 0);
    EXPECT_TRUE(run_message_loop_until([this] { return master.group.get_step_counter() >= 10; }, 5000));
    EXPECT_LT(master.group.get_step_counter(), 101);
    const float halfway = master.level.get_value();
    EXPECT_GT(halfway, 0.5f);
    EXPECT_LT(halfway, 0.7f);

    EXPECT_TRUE(run_message_loop_until([this] { return master.group.get_step_counter() == 101; }, 10000));
    EXPECT_FLOAT_EQ(master.level.get_value(), 0.7f);
    EXPECT_FLOAT_EQ(master.level.get_modulation_amount(), 0.6f);

    // The timer has stopped: nothing moves any more.
    master.level.set_value_silently(0.0f);
    run_message_loop(50);
    EXPECT_EQ(master.level.get_value(), 0.0f);
}
// The audible morph: only the group's members are smoothed, each between its
// own left and right entries, and disabled parameters are left alone.
TEST_F(MorphGroupTest, SmoothMorphGroupBlendsOnlyEnabledMembers)
{
    RuntimeNotifyer notifyer;
    notifyer.set_block_size(64);
    SmoothManager manager(&notifyer);
    SmoothedParameter level(&manager, &master.level, &notifyer);
    SmoothedParameter pan(&manager, &master.pan, &notifyer);
    Parameter outsider{0.0f, 1.0f, 0.5f, 1000, "T_0_outsider", "T_outsider"};
    SmoothedParameter outside(&manager, &outsider, &notifyer);

    left.level.set_value(0.2f);
    right.level.set_value(0.6f);
    left.pan.set_value(-1.0f);
    right.pan.set_value(1.0f);
    master.pan.get_runtime_info().enabled = false;
    place(0.5f);
    master.group.collect_smoothed_members();
    std::fill_n(pan.get_values(), 64, 7.0f);
    std::fill_n(outside.get_values(), 64, 7.0f);

    // No glide time: the ramps land at once.
    master.group.smooth_members(false, false, nullptr, 64, 0.0f);
    EXPECT_NEAR(level.get_values()[63], 0.4f, 1e-6f);
    EXPECT_EQ(pan.get_values()[63], 7.0f);
    EXPECT_EQ(outside.get_values()[63], 7.0f);
}
}  // namespace
}  // namespace velkora
