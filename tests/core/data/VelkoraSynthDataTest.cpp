/*
 * Pins down the parameter tree that constructing a master produces: names, file order, host order,
 * ranges, defaults, smoothing order and the state of its eight morph copies. Helper functions
 * write out the expected name lists, and the tests compare them with what the instance reports,
 * mostly element by element because the order itself is part of the contract. Tests in the main
 * fixture share one master and must leave it unchanged. The stereo test changes parameters and
 * therefore builds its own, and the shared popup data is checked without any master.
 */
#include "data/VelkoraSynthData.h"
#include "parameters/Parameter.h"
#include "parameters/SmoothManager.h"
#include "parameters/SmoothedParameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velkora
{
namespace
{
// The expected lists below are written out from the naming scheme, not taken
// from the code under test.
std::string name(const std::string& prefix, int id, const std::string& label)
{
    return prefix + "_" + std::to_string(id) + "_" + label;
}

std::string name(const std::string& prefix, int id, const std::string& label, int index)
{
    return name(prefix, id, label) + "_" + std::to_string(index);
}

// Synth-wide parameters share the prefix "SD" and the id 2, so sd("volume") gives "SD_2_volume".
std::string sd(const std::string& label)
{
    return name("SD", 2, label);
}

// Adds the seven parameters of one envelope in their stored order. The id tells the owner: 0 to 2
// are the filters, 3 is the amplitude envelope, 100 to 108 the filter inputs and 200 to 206 the
// equaliser bands.
void add_envelope(std::vector<std::string>& names, int envelope)
{
    for (const char* label : {"attack", "decay", "sustain", "retrigger", "release", "shape", "velosivity"})
        names.push_back(name("ENV", envelope, label));
}

// Writes out the program parameters in file order. The irregular places are deliberate and have to
// be kept when the list is edited, since the tests compare position by position.
std::vector<std::string> expected_program_parameters()
{
    std::vector<std::string> names;
    for (int osc = 0; osc < 3; ++osc)
    {
        // Oscillator 0 names its switch "key-sync". The plain "OSC_0_sync" is a different
        // parameter that follows with the FM group.
        names.push_back(osc == 0 ? "OSC_0_key-sync" : name("OSC", osc, "sync"));
        names.push_back(name("OSC", osc, "wave"));
        names.push_back(name("OSC", osc, "fm_power"));
        // Oscillator 0 does have an octave parameter, but it is not part of a program.
        if (osc > 0)
            names.push_back(name("OSC", osc, "octave"));
        names.push_back(name("OSC", osc, "is_lfo_mod"));
    }
    // The five parameters of the FM group are stored under oscillator 0's prefix.
    for (const char* label : {"master_shift", "fm_multi", "sync", "fm_swing", "fm_phase"})
        names.push_back(name("OSC", 0, label));
    for (int lfo = 0; lfo < 3; ++lfo)
        for (const char* label : {"speed", "wave", "phase"})
            names.push_back(name("LFO", lfo, label));
    for (int mfo = 0; mfo < 4; ++mfo)
    {
        for (const char* label : {"speed", "wave", "phase"})
            names.push_back(name("MFO", mfo, label));
        // The switch for morph modulation follows its MFO in the order, although it carries the
        // synth-wide prefix.
        names.push_back(name("SD", 2, "is_morph_modulated", mfo));
    }
    for (int filter = 0; filter < 3; ++filter)
    {
        // A filter begins with its three inputs, each with sustain, hold and an envelope. The
        // filter's own envelope and its twelve remaining parameters come after them. Input 2 of
        // filter 1 has envelope 100 + 3 + 2 = 105.
        for (int input = 0; input < 3; ++input)
        {
            names.push_back(name("FLT", filter, "input_sustain", input));
            names.push_back(name("FLT", filter, "input_hold", input));
            add_envelope(names, 100 + 3 * filter + input);
        }
        add_envelope(names, filter);
        for (const char* label : {"adsr_lfo_mix", "filter_type", "cutoff", "modulate_cutoff", "resonance",
                                  "modulate_resonance", "distortion", "modulate_distortion", "output",
                                  "modulate_output", "pan", "modulate_pan"})
            names.push_back(name("FLT", filter, label));
    }
    // Slider and switch alternate by group here: state 0, switch 0, state 1, switch 1 and so on.
    for (int group = 0; group < 4; ++group)
    {
        names.push_back(name("SD", 2, "morph_state", group));
        names.push_back(name("SD", 2, "morph_switch_state", group));
    }
    for (const char* label :
         {"shape", "distortion", "delay_reflexion", "delay", "delay_pan", "record_size", "record_release"})
        names.push_back(sd(label));
    for (const char* label : {"room", "width", "dry-wet", "pan"})
        names.push_back(name("VERB", 2, label));
    names.push_back("CHR_2_modulation");
    names.push_back("CHR_2_pan");
    names.push_back(sd("effect_bypass"));
    add_envelope(names, 3);
    for (int band = 0; band < 7; ++band)
    {
        names.push_back(name("EQ", 2, "velocity", band));
        names.push_back(name("EQ", 2, "hold", band));
        add_envelope(names, 200 + band);
    }
    names.push_back("EQ_2_mix");
    for (const char* label : {"volume", "glide", "velocity_glide_time"})
        names.push_back(sd(label));
    names.push_back("ARP_2_is_on");
    names.push_back("ARP_2_is_seq");
    // The steps are the outer loop, so step, tune and velocity of step 0 come before those of step
    // 1.
    for (int step = 0; step < 16; ++step)
        for (const char* label : {"step", "tune", "velocity"})
            names.push_back(name("ARP", 2, label, step));
    for (const char* label : {"shuffle", "step_offset", "connect", "fine_offset", "speed_multi"})
        names.push_back(name("ARP", 2, label));
    for (const char* label : {"sync", "speed", "octave_offset", "arp_note_offset"})
        names.push_back(sd(label));
    return names;
}

// Writes out the parameters of the settings file in their order. Unlike the program parameters
// they exist once, in the master's list, and the copies have none.
std::vector<std::string> expected_global_parameters()
{
    std::vector<std::string> names{sd("stereo")};
    for (const char* shown : {"osc_1", "osc_2", "osc_3", "flt_env_1", "flt_env_2", "flt_env_3", "flt_1", "flt_2",
                              "flt_3", "eq", "out", "out_env", "range"})
        names.push_back(sd(std::string("osci_show_") + shown));
    // The repeated "rotary_velocity_mode" is intended: two switches share this name and both have
    // an entry.
    for (const char* label : {"auto_close_env_popup", "auto_switch_env_popup", "animate_envs", "animate_sliders",
                              "animate_arp", "animate_poly", "show_tooltips", "slider_rotary", "slider_sensi_rotary",
                              "rotary_velocity_mode", "rotary_velocity_mode", "only_use_rotary_sliders",
                              "slider_sensi_linear", "ui_full_size", "ui_scale_factor", "midi_pickup_offset",
                              "smooth_motor_time", "morph_motor_time"})
        names.push_back(sd(label));
    // The one entry with the look and feel prefix sits between the synth-wide ones.
    names.push_back("LF_1_show_values_always");
    names.push_back(sd("record"));
    // The popup entries come last in each half here, while the automatable list puts them first.
    for (const char* label : {"lfo_wave", "lfo_speed", "lfo_offset", "lfo_popup", "env_attack", "env_decay",
                              "env_sustain", "env_sustain_time", "env_release", "env_shape", "env_popup"})
        names.push_back(name("MIDI", 0, label));
    names.push_back(sd("shift"));
    return names;
}

std::vector<std::string> names_of(const std::vector<Parameter*>& parameters)
{
    std::vector<std::string> names;
    for (const Parameter* parameter : parameters)
        names.push_back(parameter->get_info().name.toStdString());
    return names;
}

// Searches linearly and returns the first parameter with this name, or null if there is none. For
// the two rotary velocity switches that share a name it can therefore return just the first.
Parameter* find(const VelkoraSynthData& data, const std::string& persistent_name)
{
    for (Parameter* parameter : data.get_all_parameters())
        if (parameter->get_info().name.toStdString() == persistent_name)
            return parameter;
    return nullptr;
}

// Tells whether the smooth manager has an entry for exactly this parameter. Addresses are
// compared, because the copies hold parameters with the same names. It needs a master, as a copy
// has no smooth manager to ask.
bool is_processed(const VelkoraSynthData& master, const Parameter& parameter)
{
    const auto& smoothed = master.get_smooth_manager()->get_smoothed_parameters();
    return std::any_of(smoothed.begin(), smoothed.end(),
                       [&parameter](const SmoothedParameter* entry) { return &entry->get_parameter() == &parameter; });
}

// Building a master builds all nine instances; the read-only tests share one.
class VelkoraSynthDataTest : public testing::Test
{
protected:
    // Runs once before the first test of the suite, and its counterpart once after the last, so
    // whatever a test changed would be seen by the tests after it.
    static void SetUpTestSuite()
    {
        master = new VelkoraSynthData(MASTER_DATA_ID);
    }
    static void TearDownTestSuite()
    {
        delete master;
        // Reset so that no dangling pointer remains if the suite is set up again.
        master = nullptr;
    }

    static VelkoraSynthData* master;
};

// A static data member that is not inline needs this definition outside the class, and it is null
// until the suite is set up.
VelkoraSynthData* VelkoraSynthDataTest::master = nullptr;

TEST_F(VelkoraSynthDataTest, ProgramParametersFollowTheProgramFileOrderInEveryInstance)
{
    const std::vector<std::string> expected = expected_program_parameters();
    EXPECT_EQ(names_of(master->get_program_parameters()), expected);
    EXPECT_EQ(names_of(master->get_left_morph_data(0).get_program_parameters()), expected);
    EXPECT_EQ(names_of(master->get_right_morph_data(3).get_program_parameters()), expected);
    // Guards the expected list itself against an octave entry for oscillator 0.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), "OSC_0_octave"), 0);
}

TEST_F(VelkoraSynthDataTest, AutomatableParametersMoveTwoEntriesAndAppendTheHostSettings)
{
    std::vector<std::string> expected = expected_program_parameters();
    // The old entry has to go before the new one is put in. The new place lies earlier in the
    // list, so the other way round the search would find and remove the new entry. Afterwards the
    // order is fm_power, master_shift, is_lfo_mod.
    expected.erase(std::find(expected.begin(), expected.end(), "OSC_0_master_shift"));
    expected.insert(std::find(expected.begin(), expected.end(), "OSC_0_is_lfo_mod"), "OSC_0_master_shift");
    // The shift is a setting and not part of a program, but for the host it sits in the middle of
    // the list, directly before the record size.
    expected.insert(std::find(expected.begin(), expected.end(), "SD_2_record_size"), "SD_2_shift");
    for (const std::string& appended :
         {sd("midi_pickup_offset"), sd("smooth_motor_time"), sd("morph_motor_time"), sd("record")})
        expected.push_back(appended);
    // The order differs from the settings file: the popup entry leads both the LFO and the
    // envelope block, and the LFO wave comes before its speed.
    for (const char* label : {"lfo_popup", "lfo_wave", "lfo_speed", "lfo_offset", "env_popup", "env_attack",
                              "env_decay", "env_sustain", "env_sustain_time", "env_release", "env_shape"})
        expected.push_back(name("MIDI", 0, label));

    EXPECT_EQ(names_of(master->get_automatable_parameters()), expected);
}

TEST_F(VelkoraSynthDataTest, SettingsListsFollowTheSettingsFileOrder)
{
    EXPECT_EQ(names_of(master->get_global_parameters()), expected_global_parameters());
    // The two switches that share a name are both stored, first then second.
    const auto& global = master->get_global_parameters();
    // The names cannot show which of the two switches comes first, so this looks them up by
    // address.
    const auto first = std::find(global.begin(), global.end(), &master->rotary_velocity_mode_first);
    ASSERT_NE(first, global.end());
    EXPECT_EQ(*(first + 1), &master->rotary_velocity_mode_second);

    // Saveable means the program parameters followed by the settings. Pointers are compared, so
    // the list must refer to the same objects and not just to equal names.
    std::vector<Parameter*> expected_saveable = master->get_program_parameters();
    expected_saveable.insert(expected_saveable.end(), global.begin(), global.end());
    EXPECT_EQ(master->get_saveable_parameters(), expected_saveable);

    // Settings and host automation belong to the master, so these lists are empty in the copies.
    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
    {
        EXPECT_TRUE(master->get_left_morph_data(group).get_global_parameters().empty());
        EXPECT_TRUE(master->get_right_morph_data(group).get_automatable_parameters().empty());
    }
}

TEST_F(VelkoraSynthDataTest, PanParametersCoverTheMasterAndAllEightCopies)
{
    // Collects the nine pan-related parameters of one instance: pan and its modulation switch for
    // three filters, then reverb, delay and chorus.
    auto pans_of = [](VelkoraSynthData& data)
    {
        std::vector<Parameter*> pans;
        for (int filter = 0; filter < 3; ++filter)
        {
            pans.push_back(&data.get_flt(filter).pan);
            pans.push_back(&data.get_flt(filter).modulate_pan);
        }
        pans.push_back(&data.get_verb().pan);
        pans.push_back(&data.delay_pan);
        pans.push_back(&data.get_chr().pan);
        return pans;
    };
    std::vector<Parameter*> expected = pans_of(*master);
    // After the master come the copies, group by group and left before right. Nine parameters in
    // nine instances make 81 entries.
    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
    {
        for (VelkoraSynthData* copy : {&master->get_left_morph_data(group), &master->get_right_morph_data(group)})
        {
            const std::vector<Parameter*> pans = pans_of(*copy);
            expected.insert(expected.end(), pans.begin(), pans.end());
        }
    }
    // Names repeat between the instances, so just the addresses can show that every copy is
    // covered in the right place. The names are then checked for the master's nine alone.
    EXPECT_EQ(master->get_pan_parameters(), expected);
    EXPECT_EQ(names_of(std::vector<Parameter*>(expected.begin(), expected.begin() + 9)),
              (std::vector<std::string>{"FLT_0_pan", "FLT_0_modulate_pan", "FLT_1_pan", "FLT_1_modulate_pan",
                                        "FLT_2_pan", "FLT_2_modulate_pan", "VERB_2_pan", "SD_2_delay_pan",
                                        "CHR_2_pan"}));
}

TEST_F(VelkoraSynthDataTest, PersistentNamesAreUniqueExceptTheRotaryVelocityPair)
{
    std::map<std::string, int> uses;
    for (const std::string& persistent : names_of(master->get_all_parameters()))
        ++uses[persistent];
    // Names are the keys in the stored files, so a second use would make two parameters share one
    // value. Exactly one pair is allowed to do that.
    for (const auto& [persistent, count] : uses)
        EXPECT_EQ(count, persistent == "SD_2_rotary_velocity_mode" ? 2 : 1) << persistent;

    // Every instance builds the same tree.
    EXPECT_EQ(names_of(master->get_left_morph_data(2).get_all_parameters()), names_of(master->get_all_parameters()));
}

TEST_F(VelkoraSynthDataTest, FreshMasterHasItsGroupSizesAndStartsAtDefaults)
{
    for (int index = 0; index < 3; ++index)
    {
        EXPECT_EQ(master->get_osc(index).get_parameters().size(), 5u);
        EXPECT_EQ(master->get_lfo(index).get_parameters().size(), 3u);
        // The twelve are the filter's own parameters, the six are sustain and hold for three
        // inputs. Envelope parameters are not counted here, as each envelope holds its own.
        EXPECT_EQ(master->get_flt(index).get_parameters().size(), 12u + 6u);
    }
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(master->get_mfo(index).get_parameters().size(), 3u);
    EXPECT_EQ(master->get_fm().get_parameters().size(), 5u);
    // Seven bands with velocity and hold, plus the mix, make 15.
    EXPECT_EQ(master->get_eq().get_parameters().size(), 7u * 2u + 1u);
    // Two mode switches, 16 steps with three parameters each and five further ones make 55.
    EXPECT_EQ(master->get_arp().get_parameters().size(), 2u + 48u + 5u);

    // Twenty envelopes of seven, with the ids of their owners.
    std::vector<ENVData*> envelopes{&master->get_amp_env()};
    // Gathers the envelopes in the order of the id list below: the filter's own before those of
    // its inputs.
    for (int filter = 0; filter < 3; ++filter)
    {
        envelopes.push_back(&master->get_flt(filter).get_env());
        for (int input = 0; input < 3; ++input)
            envelopes.push_back(&master->get_flt(filter).get_input_env(input));
    }
    for (int band = 0; band < 7; ++band)
        envelopes.push_back(&master->get_eq().get_band_env(band));
    std::vector<int> ids;
    for (const ENVData* envelope : envelopes)
    {
        EXPECT_EQ(envelope->get_parameters().size(), 7u);
        ids.push_back(envelope->id);
    }
    // Amplitude comes first with 3, then filter 0 with 0 and 100 to 102, filter 1 with 1 and 103
    // to 105, filter 2 with 2 and 106 to 108, and the bands from 200.
    EXPECT_EQ(ids, (std::vector<int>{3, 0, 100, 101, 102, 1, 103, 104, 105, 2, 106, 107, 108, 200, 201, 202, 203, 204,
                                     205, 206}));

    for (const Parameter* parameter : master->get_all_parameters())
    {
        const ParameterInfo& info = parameter->get_info();
        // Exact equality is right here: the start value is the default itself and not the result
        // of a calculation.
        EXPECT_EQ(parameter->get_value(), info.init_value) << info.name;
        EXPECT_EQ(parameter->get_modulation_amount(), info.init_modulation_amount) << info.name;
    }
}

// What a row expects of the parameter's type. Modulated parameters report the float type too, and
// what sets them apart is the class of the object, so they need a value of their own.
enum class Kind
{
    float_value,
    modulated,
    switch_value,
    integer,
};

// One expected description. The rows are filled by position, so the order of these fields must
// match the order of the columns in the table.
struct Row
{
    const char* name;
    Kind kind;
    float min;
    float max;
    float init;
    // For integers this equals the size of the range, such as 4800 for 200 to 5000. For floats it
    // is given separately, so -1 to 1 may have 2000 steps.
    int steps;
    // An amount does not imply the modulated kind: the reverb pan has one of 0 but is an ordinary
    // float parameter.
    float modulation;
    // Short names count from one where the stored names count from zero, so "OSC_1_octave" is
    // "OSC_2_tune". The text is compared literally, spelling included.
    const char* short_name;
    // Whether the master's smooth manager processes the parameter.
    bool smoothed;
    // True in this table for the hold switches of the filter inputs and of the equaliser bands.
    bool inverted;
};

// A short alias that keeps the table readable. It is compared as a number like any other amount.
constexpr float none = NO_MODULATION;

// One or two parameters of every group, chosen where the naming or ranges have exceptions.
const Row representative_parameters[] = {
    {"SD_2_delay_pan", Kind::float_value, -1, 1, 0, 2000, none, "FX__delay_pan", true, false},
    {"SD_2_delay_reflexion", Kind::integer, 0, 19, 11, 19, none, "FX__delay_refexion", false, false},
    {"SD_2_speed", Kind::float_value, 20, 1000, 128, 9800, none, "GLOB__speed", false, false},
    {"SD_2_midi_pickup_offset", Kind::float_value, 0, 1, 1, 1000, none, "MIDI__cc_pick_up", false, false},
    {"SD_2_ui_scale_factor", Kind::float_value, 0.6f, 10, 0.7f, 1000, none, "CONF__ui_scale_factor", false, false},
    {"SD_2_slider_sensi_linear", Kind::integer, 200, 5000, 2000, 4800, none, "CONF__linear_sensitivity", false, false},
    {"SD_2_auto_close_env_popup", Kind::switch_value, 0, 1, 1, 1, none, "POP__auto_close_env_popup", false, false},
    {"MIDI_0_env_shape", Kind::float_value, -1, 1, 0, 2000, none, "POPUP__env_shape", false, false},
    {"MIDI_0_lfo_popup", Kind::integer, 0, 10, 0, 10, none, "POPUP__open_LFO", false, false},
    {"SD_2_morph_state_2", Kind::float_value, 0, 1, 0, 1000, none, "SD_morph_3", false, false},
    {"SD_2_is_morph_modulated_0", Kind::switch_value, 0, 1, 0, 1, none, "MFO_is_morph_mod_1", false, false},
    {"SD_2_morph_motor_time", Kind::integer, 20, 20000, 1000, 19980, none, "CONF__morph_motor", false, false},
    {"OSC_0_key-sync", Kind::switch_value, 0, 1, 0, 1, none, "OSC_1_key_sync", false, false},
    {"OSC_2_sync", Kind::switch_value, 0, 1, 1, 1, none, "OSC_3_sync", false, false},
    {"OSC_1_octave", Kind::modulated, -36, 36, 0, 72000, 0.5f, "OSC_2_tune", true, false},
    {"OSC_0_octave", Kind::modulated, -36, 36, 0, 72000, 0.5f, "OSC_1_tune", false, false},
    {"OSC_1_is_lfo_mod", Kind::switch_value, 0, 1, 0, 1, none, "OSC_2_l-mod_ON", false, false},
    {"OSC_0_master_shift", Kind::modulated, 0, 1, 0, 1000, 0, "OSC_1_phase", true, false},
    {"OSC_0_fm_swing", Kind::float_value, 0, 1, 0, 5000, none, "FM__swing", true, false},
    {"MFO_3_speed", Kind::integer, 0, 16, 4, 16, none, "MFO_4_speed", false, false},
    {"LFO_2_wave", Kind::float_value, 0, 1, 0, 1000, none, "LFO_3_wave", true, false},
    {"FLT_1_cutoff", Kind::modulated, 0, 1, 0.2f, 21965, 0.7f, "F_2_cutoff", true, false},
    {"FLT_0_adsr_lfo_mix", Kind::float_value, -1, 1, -0.9f, 2000, none, "F_1_mod_mix", true, false},
    {"FLT_2_modulate_output", Kind::switch_value, 0, 1, 0, 1, none, "F_3_mod_volume_ON", false, false},
    {"FLT_0_input_sustain_2", Kind::float_value, 0, 1, 0, 1000, none, "F_1_osc_input_3", true, false},
    {"FLT_1_input_sustain_0", Kind::float_value, -1, 1, 0, 2000, none, "F_2_osc_input_1", true, false},
    {"FLT_2_input_hold_1", Kind::switch_value, 0, 1, 1, 1, none, "F_3_env_ON_2", false, true},
    {"ENV_105_retrigger", Kind::float_value, 0.004f, 1, 1, 10000, none, "ENV_106_retrigger", false, false},
    {"ENV_3_shape", Kind::float_value, -1, 1, 0, 2000, none, "ENV_4_shape", true, false},
    {"ENV_203_velosivity", Kind::float_value, 0, 1, 0.2f, 1000, none, "ENV__velosivity", true, false},
    {"EQ_2_velocity_0", Kind::float_value, 0, 1, 0.5f, 1000, none, "EQ_band_power_1", true, false},
    {"EQ_2_hold_6", Kind::switch_value, 0, 1, 1, 1, none, "EQ_env_ON_7", false, true},
    {"ARP_2_tune_15", Kind::integer, -48, 48, 0, 96, none, "ARP_tune_16", false, false},
    {"ARP_2_velocity_3", Kind::float_value, 0, 1, 0.85f, 1000, none, "ARP_velocity_4", true, false},
    {"ARP_2_fine_offset", Kind::integer, -5, 5, 0, 10, none, "ARP__fine_offset", false, false},
    {"VERB_2_pan", Kind::float_value, -1, 1, 0, 2000, 0, "FX__reverb_pan", true, false},
    {"VERB_2_dry-wet", Kind::float_value, 0, 1, 0.75f, 1000, none, "FX__r_dry-wet", true, false},
    {"CHR_2_modulation", Kind::float_value, 0, 1, 0.333f, 1000, none, "FX__chorus-amount", true, false},
};

TEST_F(VelkoraSynthDataTest, RepresentativeParametersHaveTheirDescriptions)
{
    for (const Row& row : representative_parameters)
    {
        // Adds the row's name to every failure message, since all rows share the same checks.
        SCOPED_TRACE(row.name);
        Parameter* parameter = find(*master, row.name);
        // The pointer is used below, so a missing parameter ends the whole test here instead of
        // moving on to the next row.
        ASSERT_NE(parameter, nullptr);
        const ParameterInfo& info = parameter->get_info();
        const int expected_type = row.kind == Kind::switch_value ? BOOL_PARAM
                                  : row.kind == Kind::integer    ? INT_PARAM
                                                                 : FLOAT_PARAM;
        EXPECT_EQ(info.type, expected_type);
        // Checked in both directions: a modulated row needs this class, and a row of another kind
        // must not have it.
        EXPECT_EQ(dynamic_cast<ModulatedParameter*>(parameter) != nullptr, row.kind == Kind::modulated);
        EXPECT_FLOAT_EQ(info.min_value, row.min);
        EXPECT_FLOAT_EQ(info.max_value, row.max);
        EXPECT_FLOAT_EQ(info.init_value, row.init);
        EXPECT_EQ(info.num_steps, row.steps);
        EXPECT_FLOAT_EQ(info.init_modulation_amount, row.modulation);
        EXPECT_EQ(info.short_name.toStdString(), row.short_name);
        EXPECT_EQ(is_processed(*master, *parameter), row.smoothed);
        EXPECT_EQ(info.is_inverted, row.inverted);
    }
}

TEST_F(VelkoraSynthDataTest, OnlyTheMasterSmoothsInConstructionOrder)
{
    // Builds the expected smoothing order, which follows construction and differs from both the
    // program file and the host list.
    std::vector<std::string> expected;
    for (const char* label :
         {"volume", "glide", "delay", "delay_pan", "record_release", "effect_bypass", "shape", "distortion"})
        expected.push_back(sd(label));
    // Three of an envelope's seven parameters are smoothed. The times and the retrigger value are
    // not.
    auto add_envelope_smoothers = [&expected](int envelope)
    {
        for (const char* label : {"sustain", "shape", "velosivity"})
            expected.push_back(name("ENV", envelope, label));
    };
    add_envelope_smoothers(3);
    for (int band = 0; band < 7; ++band)
        expected.push_back(name("EQ", 2, "velocity", band));
    expected.push_back("EQ_2_mix");
    // The band envelopes follow as a block after all band velocities and the mix, whereas a
    // program stores each envelope next to its band.
    for (int band = 0; band < 7; ++band)
        add_envelope_smoothers(200 + band);
    for (int step = 0; step < 16; ++step)
        expected.push_back(name("ARP", 2, "velocity", step));
    // The reverb and chorus are followed by the FM parameters, and those by oscillator 0's own
    // wave and FM power.
    for (const char* persistent : {"VERB_2_room", "VERB_2_dry-wet", "VERB_2_width", "VERB_2_pan", "CHR_2_modulation",
                                   "CHR_2_pan", "OSC_0_fm_multi", "OSC_0_fm_swing", "OSC_0_fm_phase",
                                   "OSC_0_master_shift", "OSC_0_wave", "OSC_0_fm_power"})
        expected.push_back(persistent);
    // Oscillator 0's octave is dropped again: that oscillator follows the note.
    for (int osc = 1; osc < 3; ++osc)
        for (const char* label : {"wave", "fm_power", "octave"})
            expected.push_back(name("OSC", osc, label));
    // Two kinds of oscillator with different counts share the inner loops. Their speeds are left
    // out because they are not smoothed.
    for (const auto& [prefix, count] : {std::pair{"LFO", 3}, std::pair{"MFO", 4}})
        for (int index = 0; index < count; ++index)
            for (const char* label : {"wave", "phase"})
                expected.push_back(name(prefix, index, label));
    for (int filter = 0; filter < 3; ++filter)
    {
        // Pan comes before output here, the reverse of the order in a program.
        for (const char* label : {"adsr_lfo_mix", "distortion", "cutoff", "resonance", "pan", "output"})
            expected.push_back(name("FLT", filter, label));
        for (int input = 0; input < 3; ++input)
            expected.push_back(name("FLT", filter, "input_sustain", input));
        // The filter's own envelope comes before those of its inputs, again the reverse of the
        // program order.
        add_envelope_smoothers(filter);
        for (int input = 0; input < 3; ++input)
            add_envelope_smoothers(100 + 3 * filter + input);
    }

    std::vector<std::string> processed;
    for (const SmoothedParameter* smoothed : master->get_smooth_manager()->get_smoothed_parameters())
    {
        processed.push_back(smoothed->get_parameter().get_info().name.toStdString());
        // Registered smoothers are the master's own, never a copy's.
        EXPECT_EQ(&smoothed->get_parameter(), find(*master, processed.back()));
    }
    // Comparing whole lists catches a missing, an additional and a misplaced smoother alike.
    EXPECT_EQ(processed, expected);

    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
    {
        // A copy has no manager, and its parameters must not point to a smoother either.
        const VelkoraSynthData& copy = master->get_left_morph_data(group);
        EXPECT_EQ(copy.get_smooth_manager(), nullptr);
        EXPECT_EQ(copy.volume.get_runtime_info().smoothed_parameter, nullptr);
        EXPECT_EQ(copy.get_flt(2).cutoff.get_runtime_info().smoothed_parameter, nullptr);
    }
}

TEST_F(VelkoraSynthDataTest, LookupTablesCoverOnePeriodInTheMasterOnly)
{
    const auto& sine = master->get_sine_table();
    const auto& cosine = master->get_cosine_table();
    const auto& exp = master->get_exp_table();
    // The sizes are asserted before any indexing, because the checks below read up to index 6283.
    ASSERT_EQ(sine.size(), 6284u);
    ASSERT_EQ(cosine.size(), 6284u);
    ASSERT_EQ(exp.size(), 6284u);
    constexpr float tolerance = 1e-6f;
    // The index is the angle in thousandths, so entry 1571 belongs to 1.571, about a quarter
    // period. The last entry, 6283, belongs to 6.283, just short of the full period of about
    // 6.2832.
    EXPECT_NEAR(sine[1571], std::sin(1.571f), tolerance);
    EXPECT_NEAR(cosine[0], 1.0f, tolerance);
    EXPECT_NEAR(cosine[6283], std::cos(6.283f), tolerance);
    // The exponential table is divided by about 23.14, which is close to e to the power of pi. It
    // therefore runs from about 0.043 at index 0 to about 23.14 at the end.
    EXPECT_NEAR(exp[0], 1.0f / 23.14069938659668f, tolerance);
    // The tolerance is wider because neighbouring float values near 23 are already about 0.000002
    // apart, more than the tolerance used for the others.
    EXPECT_NEAR(exp[6283], std::exp(6.283f) / 23.14069938659668f, 1e-5f);

    EXPECT_TRUE(master->get_right_morph_data(1).get_sine_table().empty());
}

TEST_F(VelkoraSynthDataTest, InstancesStartWithUndefinedMorphSourcesAndNoProgram)
{
    // One left and one right copy, to show that the id tells the side.
    const std::vector<VelkoraSynthData*> copies{&master->get_left_morph_data(0), &master->get_right_morph_data(0)};
    EXPECT_EQ(copies[0]->get_id(), LEFT_MORPH_DATA_ID);
    EXPECT_EQ(copies[1]->get_id(), RIGHT_MORPH_DATA_ID);
    for (const VelkoraSynthData* copy : copies)
        EXPECT_EQ(copy->get_master(), master);
    // A null master pointer marks the instance that is the master itself.
    EXPECT_EQ(master->get_master(), nullptr);

    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
    {
        EXPECT_EQ(master->get_morph_source_name(group, false), "UNDEFINED");
        EXPECT_EQ(master->get_morph_source_name(group, true), "UNDEFINED");
    }
    EXPECT_EQ(master->get_current_theme_name(), "DARK");
    EXPECT_EQ(master->get_program_display_name(), "NO PROGRAM SELECTED");
    EXPECT_EQ(master->get_error_name(), "ERROR");
    EXPECT_EQ(master->get_current_bank(), 0);
    // No program is selected at first, which both program numbers express as -1, although bank 0
    // is already current.
    EXPECT_EQ(master->get_current_program(), -1);
    EXPECT_EQ(master->get_current_program_absolute(), -1);
    EXPECT_EQ(master->get_restore_time_ms(), 1500);
    EXPECT_EQ(master->get_bank_names().front(), "A");
    EXPECT_EQ(master->get_bank_names().back(), "Z");
    EXPECT_FALSE(master->get_program_loaded_flag().load());
}

// Checks the shared data without constructing a synth, so it must not depend on one.
TEST(SharedPopupData, IsOneProcessWideInstanceOutsideAnySynthData)
{
    ENVData& envelope = ENVData::get_shared();
    EXPECT_EQ(&envelope, &ENVData::get_shared());
    EXPECT_EQ(envelope.id, 999);
    EXPECT_EQ(envelope.attack.get_info().name, "ENV_999_attack");
    // The shared envelope is not registered for smoothing.
    EXPECT_EQ(envelope.sustain.get_runtime_info().smoothed_parameter, nullptr);

    LFOData& lfo = LFOData::get_shared();
    EXPECT_EQ(&lfo, &LFOData::get_shared());
    EXPECT_EQ(lfo.id, 999);
    // The shared LFO uses the prefix "CBFO", so its names differ from those of the numbered LFOs
    // in more than the id.
    EXPECT_EQ(lfo.speed.get_info().name, "CBFO_999_speed");
}

// Uses its own master instead of the suite's shared one, because it changes values and the enabled
// state.
TEST(VelkoraSynthDataStereo, SwitchingStereoOffDisablesEveryPanWithoutMovingIt)
{
    VelkoraSynthData master(MASTER_DATA_ID);
    const auto& pans = master.get_pan_parameters();
    std::vector<float> values;
    for (std::size_t index = 0; index < pans.size(); ++index)
    {
        // Alternates between two values so that a reset to a common value would be noticed. The
        // list also contains switches, so the value is read back afterwards and the comparison
        // uses what the parameter really holds.
        pans[index]->set_value_silently(index % 2 == 0 ? 0.5f : -0.25f);
        values.push_back(pans[index]->get_value());
    }

    master.set_stereo(false);
    EXPECT_FALSE(master.stereo.get_value_as_bool());
    for (std::size_t index = 0; index < pans.size(); ++index)
    {
        // Switching stereo off must keep the position, so that it is still there when stereo
        // returns.
        EXPECT_EQ(pans[index]->get_value(), values[index]) << pans[index]->get_info().name;
        EXPECT_FALSE(pans[index]->get_runtime_info().enabled) << pans[index]->get_info().name;
    }
    // A parameter that is not a pan is the control and has to stay enabled.
    EXPECT_TRUE(master.get_flt(0).cutoff.get_runtime_info().enabled);

    // Switching back on must enable the same parameters again, with no other call needed.
    master.set_stereo(true);
    EXPECT_TRUE(master.stereo.get_value_as_bool());
    for (const Parameter* pan : pans)
        EXPECT_TRUE(pan->get_runtime_info().enabled);
}
}  // namespace
}  // namespace velkora
