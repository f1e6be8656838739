/*
 * Checks how a master divides its parameters into four morph groups and how those groups react to
 * switches, sliders, ramps and copying. The expected members are spelled out by name for each
 * group and compared, in order, with the master and with the left and right copies it blends
 * between. The later tests prepare values in the copies or the master, trigger one operation and
 * then look at the group, at the master's parameters and at neighbouring groups that must stay
 * still. A fresh master is built for every test because most of them change it, and the fixture
 * can run the message loop for ramps that progress over time.
 */
#include "data/VelkoraSynthData.h"
#include "parameters/ChangeParamOverTime.h"
#include "parameters/Parameter.h"
#include "parameters/SmoothManager.h"
#include "parameters/SmoothedParameter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velkora
{
namespace
{
// Joins the parts with underscores: name("FLT", 1, "pan") gives "FLT_1_pan".
std::string name(const std::string& prefix, int id, const std::string& label)
{
    return prefix + "_" + std::to_string(id) + "_" + label;
}

// The index goes last, after the label: name("FLT", 2, "input_hold", 1) gives
// "FLT_2_input_hold_1".
std::string name(const std::string& prefix, int id, const std::string& label, int index)
{
    return name(prefix, id, label) + "_" + std::to_string(index);
}

// The six envelope parameters that morph; velosivity never does.
void add_envelope(std::vector<std::string>& names, int envelope)
{
    // The order of the labels counts, since the lists are compared element by element.
    for (const char* label : {"attack", "decay", "sustain", "retrigger", "release", "shape"})
        names.push_back(name("ENV", envelope, label));
}

// The expected members of one group, split by how they morph. Floats are blended by the morph
// amount, while switches and integers are taken from one side when the group's morph switch flips.
struct Membership
{
    std::vector<std::string> floats;
    std::vector<std::string> switches;
    std::vector<std::string> integers;
};

// Builds the lists in the order of the group indices: oscillators, filters, effects, arpeggiator.
// Callers index the result with the MORPH_GROUP constants, so the order of the returned elements
// must match them.
std::vector<Membership> expected_memberships()
{
    Membership oscillators;
    for (int osc = 0; osc < 3; ++osc)
    {
        oscillators.floats.push_back(name("OSC", osc, "wave"));
        // Oscillator 0 has its master shift in the place where the other two have their octave.
        oscillators.floats.push_back(osc == 0 ? "OSC_0_master_shift" : name("OSC", osc, "octave"));
        oscillators.floats.push_back(name("OSC", osc, "fm_power"));
        oscillators.switches.push_back(name("OSC", osc, "is_lfo_mod"));
        oscillators.switches.push_back(osc == 0 ? "OSC_0_key-sync" : name("OSC", osc, "sync"));
    }
    // These carry oscillator 0's prefix but follow the members of all three oscillators.
    for (const char* label : {"fm_multi", "fm_swing", "fm_phase"})
        oscillators.floats.push_back(name("OSC", 0, label));

    Membership filters;
    for (int filter = 0; filter < 3; ++filter)
    {
        for (const char* label : {"adsr_lfo_mix", "distortion", "cutoff", "resonance", "output", "pan"})
            filters.floats.push_back(name("FLT", filter, label));
        // Every filter input has its own envelope, with the id 100 + 3 * filter + input. Input 1
        // of filter 2 therefore uses envelope 107.
        for (int input = 0; input < 3; ++input)
        {
            add_envelope(filters.floats, 100 + 3 * filter + input);
            filters.floats.push_back(name("FLT", filter, "input_sustain", input));
        }
        filters.floats.push_back(name("LFO", filter, "wave"));
        filters.floats.push_back(name("LFO", filter, "phase"));
        add_envelope(filters.floats, filter);

        for (const char* label : {"modulate_distortion", "modulate_cutoff", "modulate_resonance", "modulate_pan",
                                  "modulate_output"})
            filters.switches.push_back(name("FLT", filter, label));
        for (int input = 0; input < 3; ++input)
            filters.switches.push_back(name("FLT", filter, "input_hold", input));

        // The LFO speed is an integer and so does not blend, unlike the wave and phase of the same
        // LFO above.
        filters.integers.push_back(name("FLT", filter, "filter_type"));
        filters.integers.push_back(name("LFO", filter, "speed"));
    }

    Membership effects;
    effects.floats.push_back("SD_2_volume");
    add_envelope(effects.floats, 3);
    for (int band = 0; band < 7; ++band)
    {
        // The bands interleave their velocity with their own envelope, whose id is 200 plus the
        // band.
        effects.floats.push_back(name("EQ", 2, "velocity", band));
        add_envelope(effects.floats, 200 + band);
        effects.switches.push_back(name("EQ", 2, "hold", band));
    }
    // The effect bypass belongs to the floats, so it blends gradually despite its switch-like
    // name.
    for (const char* persistent :
         {"EQ_2_mix", "SD_2_distortion", "SD_2_shape", "SD_2_effect_bypass", "VERB_2_room", "VERB_2_dry-wet",
          "VERB_2_width", "VERB_2_pan", "SD_2_delay", "SD_2_delay_pan", "CHR_2_modulation", "CHR_2_pan"})
        effects.floats.push_back(persistent);
    effects.integers.push_back("SD_2_delay_reflexion");

    Membership arpeggiator;
    for (int step = 0; step < 16; ++step)
    {
        // One step is spread over three lists: its velocity blends, while its on/off state and its
        // tune flip.
        arpeggiator.floats.push_back(name("ARP", 2, "velocity", step));
        arpeggiator.switches.push_back(name("ARP", 2, "step", step));
        arpeggiator.integers.push_back(name("ARP", 2, "tune", step));
    }
    arpeggiator.floats.push_back("SD_2_glide");
    arpeggiator.switches.push_back("ARP_2_connect");
    for (const char* persistent :
         {"ARP_2_shuffle", "ARP_2_step_offset", "ARP_2_fine_offset", "SD_2_velocity_glide_time"})
        arpeggiator.integers.push_back(persistent);

    return {oscillators, filters, effects, arpeggiator};
}

std::vector<std::string> names_of(const std::vector<Parameter*>& parameters)
{
    std::vector<std::string> names;
    for (const Parameter* parameter : parameters)
        names.push_back(parameter->get_info().name.toStdString());
    return names;
}

// The base class supplies run_message_loop(), which the ramp test needs to let time pass.
class VelkoraSynthDataMorphTest : public test::MessageLoopTest
{
protected:
    VelkoraSynthData master{MASTER_DATA_ID};
};

TEST_F(VelkoraSynthDataMorphTest, GroupsHoldTheirMembersInTheSameOrderInMasterAndCopies)
{
    const std::vector<Membership> expected = expected_memberships();
    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
    {
        SCOPED_TRACE(group);
        const Membership& members = expected[static_cast<std::size_t>(group)];
        // The same lists are expected three times: in the master and in the two copies that belong
        // to this group.
        for (const VelkoraSynthData* data :
             {&master, &master.get_left_morph_data(group), &master.get_right_morph_data(group)})
        {
            const MorphGroup& morph_group = data->get_morph_group(group);
            EXPECT_EQ(names_of(morph_group.get_morph_params()), members.floats);
            EXPECT_EQ(names_of(morph_group.get_switch_params()), members.switches);
            EXPECT_EQ(names_of(morph_group.get_int_params()), members.integers);
        }
    }
    // Checks the expected list itself: five modulation switches and three input holds for three
    // filters make 24, and a filter type and an LFO speed for three filters make 6.
    EXPECT_EQ(expected[MORPH_GROUP_FILTERS].switches.size(), 24u);
    EXPECT_EQ(expected[MORPH_GROUP_FILTERS].integers.size(), 6u);
}

// The audible morph walks these lists: every member the manager smooths, with
// the entry its sources hold it at, and nothing in the copies, which are never smoothed.
TEST_F(VelkoraSynthDataMorphTest, EachGroupListsTheSmootherOfEveryProcessedMember)
{
    const std::vector<SmoothedParameter*>& smoothers = master.get_smooth_manager()->get_smoothed_parameters();
    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
    {
        SCOPED_TRACE(group);
        const MorphGroup& morph_group = master.get_morph_group(group);
        const std::vector<Parameter*>& members = morph_group.get_morph_params();
        // Pairs the position in the group's float list with its smoother. The outer loop runs over
        // the members, so the pairs follow group order and not smoothing order. Members without a
        // smoother leave gaps: the effects group starts with volume at 0, then envelope 3's
        // sustain at 3 and its shape at 6.
        std::vector<std::pair<std::size_t, const SmoothedParameter*>> expected;
        for (std::size_t k = 0; k < members.size(); ++k)
            for (const SmoothedParameter* smoothed : smoothers)
                if (&smoothed->get_parameter() == members[k])
                    expected.emplace_back(k, smoothed);
        std::vector<std::pair<std::size_t, const SmoothedParameter*>> listed;
        for (const MorphGroup::SmoothedMember& member : morph_group.get_smoothed_members())
            listed.emplace_back(member.index, member.smoothed);

        EXPECT_EQ(listed, expected);
        // Without this, two empty lists would count as a match.
        EXPECT_FALSE(expected.empty());
        EXPECT_TRUE(master.get_left_morph_data(group).get_morph_group(group).get_smoothed_members().empty());
    }
}

TEST_F(VelkoraSynthDataMorphTest, EachMasterGroupBlendsBetweenItsOwnPairOfCopies)
{
    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
    {
        // The sources are compared by address, so an equal-looking group of another copy would not
        // pass.
        const MorphGroup& morph_group = master.get_morph_group(group);
        EXPECT_EQ(morph_group.get_left_source(), &master.get_left_morph_data(group).get_morph_group(group));
        EXPECT_EQ(morph_group.get_right_source(), &master.get_right_morph_data(group).get_morph_group(group));
        EXPECT_FALSE(morph_group.is_right_side());
        EXPECT_EQ(morph_group.get_morph_amount(), 0.0f);
        // A copy's groups only provide the member lists.
        EXPECT_EQ(master.get_left_morph_data(group).get_morph_group(group).get_left_source(), nullptr);
    }
}

TEST_F(VelkoraSynthDataMorphTest, FlippingAMorphSwitchTakesThatGroupsSwitchesFromTheRightAtOnce)
{
    // The right sides of two groups are changed, but just the filter switch is flipped below. The
    // oscillator group is the control that must not react.
    master.get_right_morph_data(MORPH_GROUP_FILTERS).get_flt(0).filter_type.set_value_silently(5.0f);
    master.get_right_morph_data(MORPH_GROUP_OSCILLATORS).get_osc(1).is_lfo_mod.set_value_silently(1.0f);

    // Setting the switch parameter is enough; its effect on the group is in place when the call
    // returns.
    master.morph_switch_state[MORPH_GROUP_FILTERS].set_value(1.0f);

    EXPECT_TRUE(master.get_morph_group(MORPH_GROUP_FILTERS).is_right_side());
    EXPECT_TRUE(master.is_morph_switch_on(MORPH_GROUP_FILTERS));
    // The filter type is an integer and comes over together with the group's switches.
    EXPECT_EQ(master.get_flt(0).filter_type.get_value(), 5.0f);
    EXPECT_FALSE(master.get_morph_group(MORPH_GROUP_OSCILLATORS).is_right_side());
    EXPECT_EQ(master.get_osc(1).is_lfo_mod.get_value(), 0.0f);
}

TEST_F(VelkoraSynthDataMorphTest, AutomatingAMorphSliderMorphsItsGroup)
{
    // Halfway between 0.2 and 0.6 is 0.2 + 0.5 * 0.4 = 0.4, the volume expected below.
    master.get_left_morph_data(MORPH_GROUP_EFFECTS).volume.set_value_silently(0.2f);
    master.get_right_morph_data(MORPH_GROUP_EFFECTS).volume.set_value_silently(0.6f);

    master.morph_state[MORPH_GROUP_EFFECTS].set_value_by_automation(0.5f);

    EXPECT_FLOAT_EQ(master.get_morph_group(MORPH_GROUP_EFFECTS).get_morph_amount(), 0.5f);
    EXPECT_FLOAT_EQ(master.volume.get_value(), 0.4f);
    EXPECT_EQ(master.get_morph_group(MORPH_GROUP_FILTERS).get_morph_amount(), 0.0f);
}

TEST_F(VelkoraSynthDataMorphTest, AnOrdinaryChangeEndsTheRampRunningOnThatParameter)
{
    Parameter& cutoff = master.get_flt(0).cutoff;
    // The ramp heads for 1, away from the value set below, so a surviving ramp would show.
    ChangeParamOverTime::start_ramp(cutoff, 1.0f, 1000);
    ASSERT_NE(cutoff.get_runtime_info().running_ramp, nullptr);

    cutoff.set_value(0.3f);

    EXPECT_EQ(cutoff.get_runtime_info().running_ramp, nullptr);
    // Three step times are enough for a ramp that was still alive to pull the value away from 0.3.
    run_message_loop(3 * ChangeParamOverTime::STEP_MS);
    EXPECT_FLOAT_EQ(cutoff.get_value(), 0.3f);
}

TEST_F(VelkoraSynthDataMorphTest, SettingAMorphPositionWithItsSliderEndsTheSlidersRamp)
{
    Parameter& slider = master.morph_state[MORPH_GROUP_OSCILLATORS];
    ChangeParamOverTime::start_ramp(slider, 1.0f, 1000);
    ASSERT_NE(slider.get_runtime_info().running_ramp, nullptr);

    // The last argument makes the slider follow. Its ramp has to end with this, or its next step
    // would move the slider and the group away from 0.25.
    master.set_morph_position(MORPH_GROUP_OSCILLATORS, 0.25f, true);

    EXPECT_EQ(slider.get_runtime_info().running_ramp, nullptr);
    EXPECT_FLOAT_EQ(slider.get_value(), 0.25f);
    EXPECT_FLOAT_EQ(master.get_morph_group(MORPH_GROUP_OSCILLATORS).get_morph_amount(), 0.25f);

    // Without the slider only the group moves.
    master.set_morph_position(MORPH_GROUP_OSCILLATORS, 0.75f, false);
    EXPECT_FLOAT_EQ(slider.get_value(), 0.25f);
    EXPECT_FLOAT_EQ(master.get_morph_group(MORPH_GROUP_OSCILLATORS).get_morph_amount(), 0.75f);
}

TEST_F(VelkoraSynthDataMorphTest, MorphOperationsIgnoreGroupsOutsideZeroToThree)
{
    // The values are the nearest ones outside the range on either side. The calls must return
    // without effect, and those with a result must report false.
    for (int group : {-1, static_cast<int>(MORPH_GROUP_COUNT)})
    {
        master.set_morph_side_from_switch(group);
        master.set_morph_position(group, 0.5f, true);
        master.copy_to_morph_side(group, true, false);
        EXPECT_FALSE(master.is_morph_switch_on(group));
        EXPECT_FALSE(master.load_program_to_morph_side(group, false, 0, 0));
    }
    // An index that was clamped instead of ignored would show up here as a change in group 0 or 3.
    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
    {
        EXPECT_EQ(master.get_morph_group(group).get_morph_amount(), 0.0f);
        EXPECT_EQ(master.get_morph_source_name(group, true), "UNDEFINED");
    }
}

TEST_F(VelkoraSynthDataMorphTest, CopyToMorphSideFillsOnlyTheChosenSideOfThatGroup)
{
    // Silently, so that no write-back moves the copies before the copy does.
    const float left_volume = master.get_left_morph_data(MORPH_GROUP_EFFECTS).volume.get_value();
    // The four changes cover what has to be copied: a float value, a modulation amount, a switch
    // and an integer.
    master.volume.set_value_silently(0.33f);
    master.get_verb().pan.set_modulation_amount_silently(0.5f);
    master.get_eq().hold[3].set_value_silently(0.0f);
    master.delay_reflexion.set_value_silently(4.0f);

    master.copy_to_morph_side(MORPH_GROUP_EFFECTS, true, true);

    VelkoraSynthData& right = master.get_right_morph_data(MORPH_GROUP_EFFECTS);
    EXPECT_FLOAT_EQ(right.volume.get_value(), 0.33f);
    EXPECT_FLOAT_EQ(right.get_verb().pan.get_modulation_amount(), 0.5f);
    EXPECT_EQ(right.get_eq().hold[3].get_value(), 0.0f);
    EXPECT_EQ(right.delay_reflexion.get_value(), 4.0f);
    // The left side was sampled before the copy and must still hold that value, as the right side
    // was chosen.
    EXPECT_FLOAT_EQ(master.get_left_morph_data(MORPH_GROUP_EFFECTS).volume.get_value(), left_volume);

    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
    {
        const bool chosen = group == MORPH_GROUP_EFFECTS;
        EXPECT_EQ(master.get_morph_source_name(group, true), chosen ? "USER" : "UNDEFINED");
        EXPECT_EQ(master.get_morph_source_name(group, false), "UNDEFINED");
        // Asked to re-morph: every group restarts its glide.
        EXPECT_EQ(master.get_morph_group(group).get_step_counter(), 0);
    }
}
}  // namespace
}  // namespace velkora
