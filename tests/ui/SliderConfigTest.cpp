/*
 * Builds slider configs on a synth data object, sets the parameters they refer to and compares the
 * texts, captions, tooltips, parameter wiring and amounts they report with fixed expectations.
 * Most tests walk a table whose rows hold a factory instead of a config, because a config needs
 * the data object that exists only once the fixture is built. The rows of one test share that
 * object, so values set by one row are still there for the next. Which side of a slider faces
 * front is stored in its front parameter and not in the config, so tests that turn a slider to its
 * back turn it round again afterwards.
 */
#include "configs/ArpeggiatorConfigs.h"
#include "configs/ConfigTexts.h"
#include "configs/EffectConfigs.h"
#include "configs/EnvelopeConfigs.h"
#include "configs/FilterConfigs.h"
#include "configs/MorphConfigs.h"
#include "configs/OscillatorConfigs.h"

#include "data/VelkoraSynthData.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace velkora
{
namespace
{
using Config = std::unique_ptr<ModulationSliderConfigBase>;
using MakeConfig = std::function<Config(VelkoraSynthData&)>;
using Setup = std::function<void(VelkoraSynthData&)>;

// Packs constructor arguments into a factory that receives the data later: make<InputSlConfig>(1,
// 0) ends up constructing InputSlConfig(data, 1, 0). With no arguments the constructor's own
// defaults apply, which is how the tables reach the amp envelope variants. A constructor that does
// not accept the given arguments fails to compile here.
template <typename Kind, typename... Arguments> MakeConfig make(Arguments... arguments)
{
    // The arguments are captured by copy because the returned function outlives this call;
    // capturing them by reference would leave it pointing at dead parameters.
    return [=](VelkoraSynthData& data)
    {
        // Each call creates a new config, so a factory can be used repeatedly and the caller owns
        // what it gets.
        return std::make_unique<Kind>(data, arguments...);
    };
}

// Chooses the side that get_value_text and get_unit_text describe. The flag sits in the MIDI
// control of the front parameter, so a const config is enough, configs with the same front
// parameter share it, and it outlasts the config. The config must have a front parameter, as the
// pointer is not checked.
void show_back(const ModulationSliderConfigBase& config, bool back)
{
    config.get_front_parameter()->get_midi_control().set_back_in_front(back);
}

// Turns a missing parameter into the text "(none)", so a table can expect "no parameter" in the
// same column as a name, and a failure prints names instead of addresses. Returning std::string
// makes the comparison with a const char* go by content.
std::string name_of(const Parameter* parameter)
{
    return parameter == nullptr ? "(none)" : parameter->get_info().name.toStdString();
}

// Every test gets a master of its own: the rows below change many parameters.
class SliderConfigFixture : public testing::Test
{
protected:
    // GoogleTest constructs the fixture anew for each TEST_F, so changes end with the test. The
    // aliases below give the groups their own suite names on this one class.
    VelkoraSynthData data{MASTER_DATA_ID};
};

using SliderConfigTexts = SliderConfigFixture;
using SliderConfigCaptions = SliderConfigFixture;
using SliderConfigShuffle = SliderConfigFixture;
using SliderConfigWiring = SliderConfigFixture;
using SliderConfigEnvelopes = SliderConfigFixture;

// Parameters by persistent name; a name ending in "_mod" sets that
// parameter's modulation amount, as the program files store it.
void apply(VelkoraSynthData& data, const std::vector<std::pair<const char*, float>>& settings)
{
    // Settings are applied in list order, so a name that occurs twice ends with its later value.
    for (const auto& [setting, value] : settings)
    {
        const juce::String name(setting);
        // The suffix decides between the two setters: "OSC_2_octave_mod" loses its four last
        // characters and sets the modulation amount of OSC_2_octave. A parameter whose own name
        // ends in "_mod", such as OSC_0_is_lfo_mod, has to be set directly and not through this
        // function.
        const bool modulation = name.endsWith("_mod");
        const juce::String target = modulation ? name.dropLastCharacters(4) : name;
        Parameter* found = nullptr;
        // The search runs through the whole list without stopping, so it relies on names being
        // unique; with duplicates the last one would be taken.
        for (Parameter* parameter : data.get_all_parameters())
            if (parameter->get_info().name == target)
                found = parameter;
        // A fatal assertion returns from this function only, which is why it must return void.
        // After a misspelt name the remaining settings are skipped, while the calling test goes on
        // and usually reports wrong texts as well.
        ASSERT_NE(found, nullptr) << setting;
        if (modulation)
            found->set_modulation_amount(value);
        else
            found->set_value(value);
    }
}

// One row of the text table: which config to build, what to set, which side to show and the two
// strings expected from it.
struct TextCase
{
    const char* label;
    MakeConfig config;
    // A row should list each parameter its text depends on, since anything left out keeps the
    // value of an earlier row or the default.
    std::vector<std::pair<const char*, float>> settings;
    bool back;
    const char* value;
    const char* unit;
};

// Sync has to be off for the speed to count: with sync on, the multiplier row in the text table
// shows 120 although the speed was last set to 128.
void set_tempo(VelkoraSynthData& data, float bpm)
{
    data.sync.set_value(0.0f);
    data.speed.set_value(bpm);
}

// Signs often move from the value into the unit. A pan of -0.5 reads "50" with "L" and 0.25 reads
// "25" with "R". A morph state below the middle shows the share of the left side, so 0.2 gives 80
// L, while 0.75 gives 75 R.
TEST_F(SliderConfigTexts, ValueAndUnitTextsAcrossTheRanges)
{
    constexpr bool BACK = true;
    constexpr bool FRONT = false;
    // Notes add up from 60: program note 2, octave -1 and step tune -3 make 60 + 2 - 12 - 3 = 47,
    // which is B2. The lowest step is 60 - 24 - 48 = -12, or C-2. Echo times scale with the tempo:
    // a beat at 120 BPM lasts 500 ms, so index 11 is one beat, index 19 is sixteen beats or 8000
    // ms, and index 0 is 500 / 256, shown as 1.95.
    const std::vector<TextCase> cases{
        {"wave", make<WAVESlConfig>(1), {{"OSC_1_wave", 2.5f}}, FRONT, "2.5", "wav"},
        {"fm mass", make<WAVESlConfig>(1), {{"OSC_1_fm_power", 0.333f}}, BACK, "33.3", "%"},
        {"phase", make<OSCSlConfig>(0), {{"OSC_0_master_shift", 0.5f}}, FRONT, "0.50", "#"},
        {"tune down", make<OSCSlConfig>(2), {{"OSC_2_octave", -12.0f}}, FRONT, "-12.00", "#"},
        {"tune modulation", make<OSCSlConfig>(2), {{"OSC_2_octave_mod", -0.25f}}, BACK, "-25", "%"},
        {"fm ratio low", make<FMFreqSlConfig>(), {{"OSC_0_fm_multi", 0.0f}}, FRONT, "2.01", "x"},
        {"fm ratio high", make<FMFreqSlConfig>(), {{"OSC_0_fm_multi", 1.0f}}, FRONT, "8.01", "x"},
        {"fm swing", make<FMAmountSlConfig>(), {{"OSC_0_fm_swing", 1.0f}}, FRONT, "5", "hz"},
        {"input of filter 1", make<InputSlConfig>(0, 2), {{"FLT_0_input_sustain_2", 0.5f}}, FRONT, "50", "O3"},
        {"input from F1", make<InputSlConfig>(1, 0), {{"FLT_1_input_sustain_0", 0.5f}}, FRONT, "50", "F1"},
        {"input from F2 at 0", make<InputSlConfig>(2, 1), {{"FLT_2_input_sustain_1", 0.0f}}, FRONT, "0", "F2"},
        {"input raw oscillator", make<InputSlConfig>(2, 0), {{"FLT_2_input_sustain_0", -0.25f}}, FRONT, "-25", "O1"},
        {"cutoff floor", make<FCutoffSLConfig>(0), {{"FLT_0_cutoff", 0.0f}}, FRONT, "35", "Hz"},
        {"cutoff top", make<FCutoffSLConfig>(0), {{"FLT_0_cutoff", 1.0f}}, FRONT, "22000", "Hz"},
        {"cutoff modulation", make<FCutoffSLConfig>(1), {{"FLT_1_cutoff_mod", 0.5f}}, BACK, "50", "%"},
        {"lfo slowest", make<LFOSlConfig>(0), {{"LFO_0_speed", 0.0f}}, FRONT, "16/1", "th"},
        {"lfo fastest", make<LFOSlConfig>(2), {{"LFO_2_speed", 16.0f}}, FRONT, "1/64", "th"},
        {"bpm", make<BPMSlConfig>(), {{"SD_2_sync", 0.0f}, {"SD_2_speed", 99.96f}}, FRONT, "100.0", ""},
        {"speed doubled",
         make<SpeedMultiSlConfig>(),
         {{"SD_2_speed", 128.0f}, {"ARP_2_speed_multi", 1.0f}},
         FRONT,
         "256",
         "BPM"},
        {"speed halved",
         make<SpeedMultiSlConfig>(),
         {{"SD_2_speed", 128.0f}, {"ARP_2_speed_multi", -1.0f}},
         FRONT,
         "64",
         "BPM"},
        // The caption says x16, the grid runs at x13.
        {"speed index 12",
         make<SpeedMultiSlConfig>(),
         {{"SD_2_speed", 128.0f}, {"ARP_2_speed_multi", 12.0f}},
         FRONT,
         "1664",
         "BPM"},
        {"speed at host tempo",
         make<SpeedMultiSlConfig>(),
         {{"SD_2_sync", 1.0f}, {"ARP_2_speed_multi", 0.0f}},
         FRONT,
         "120",
         "BPM"},
        {"octave centre", make<OctaveOffsetSlConfig>(), {{"SD_2_octave_offset", 0.0f}}, FRONT, "+/-", ""},
        {"octave up", make<OctaveOffsetSlConfig>(), {{"SD_2_octave_offset", 2.0f}}, FRONT, "+2", ""},
        {"octave down", make<OctaveOffsetSlConfig>(), {{"SD_2_octave_offset", -1.0f}}, FRONT, "-1", ""},
        {"program note", make<OctaveOffsetSlConfig>(), {{"SD_2_arp_note_offset", 1.0f}}, BACK, "C#4", ""},
        {"program note top", make<OctaveOffsetSlConfig>(), {{"SD_2_arp_note_offset", 12.0f}}, BACK, "C5", ""},
        {"step note",
         make<ArpStepSlConfig>(3),
         {{"SD_2_arp_note_offset", 2.0f}, {"SD_2_octave_offset", -1.0f}, {"ARP_2_tune_3", -3.0f}},
         FRONT,
         "B2",
         ""},
        {"step lowest",
         make<ArpStepSlConfig>(0),
         {{"SD_2_arp_note_offset", 0.0f}, {"SD_2_octave_offset", -2.0f}, {"ARP_2_tune_0", -48.0f}},
         FRONT,
         "C-2",
         ""},
        {"step velocity", make<ArpStepSlConfig>(15), {{"ARP_2_velocity_15", 0.85f}}, BACK, "85", "%"},
        {"glide", make<GlideConfig>(), {{"SD_2_glide", 0.05f}}, FRONT, "25", "ms"},
        {"velocity glide", make<GlideConfig>(), {{"SD_2_velocity_glide_time", 999.0f}}, BACK, "999", "ms"},
        {"eq band", make<EQSlConfig>(6), {{"EQ_2_velocity_6", 0.5f}}, FRONT, "50", "%"},
        {"chorus", make<CModSlConfig>(), {{"CHR_2_modulation", 0.333f}}, FRONT, "33.3", "%"},
        {"chorus pan left", make<CModSlConfig>(), {{"CHR_2_pan", -0.5f}}, BACK, "50", "L"},
        {"delay pan right", make<DelaySlConfig>(), {{"SD_2_delay_pan", 0.25f}}, BACK, "25", "R"},
        {"reverb pan left", make<RDrySlConfig>(), {{"VERB_2_pan", -1.0f}}, BACK, "100", "L"},
        {"shortest echo",
         make<DelayReflexSlConfig>(),
         {{"SD_2_speed", 120.0f}, {"SD_2_delay_reflexion", 0.0f}},
         FRONT,
         "1.95",
         "ms"},
        {"quarter bar echo",
         make<DelayReflexSlConfig>(),
         {{"SD_2_speed", 120.0f}, {"SD_2_delay_reflexion", 11.0f}},
         FRONT,
         "500",
         "ms"},
        {"longest echo",
         make<DelayReflexSlConfig>(),
         {{"SD_2_speed", 120.0f}, {"SD_2_delay_reflexion", 19.0f}},
         FRONT,
         "8000",
         "ms"},
        {"loop one bar", make<DelayRecordSlConfig>(), {{"SD_2_record_size", 17.0f}}, BACK, "1", "bar"},
        {"loop four bars", make<DelayRecordSlConfig>(), {{"SD_2_record_size", 19.0f}}, BACK, "4", "bars"},
        {"loop release", make<DelayRecordSlConfig>(), {{"SD_2_record_release", 0.5f}}, FRONT, "50", "%"},
        {"morph left", make<MorphSLConfig>(0), {{"SD_2_morph_state_0", 0.2f}}, FRONT, "80", "L"},
        {"morph right", make<MorphSLConfig>(2), {{"SD_2_morph_state_2", 0.75f}}, FRONT, "75", "R"},
        {"slope", make<FShapeSlConfig>(), {{"ENV_3_shape", -0.5f}}, FRONT, "-50", "/\\"},
        {"sensitivity", make<FShapeSlConfig>(1), {{"ENV_1_velosivity", 0.2f}}, BACK, "20", "%"},
    };
    // Order matters within a row: sync is reset first so that the row's own settings can turn it
    // on again, and the texts are read last.
    for (const TextCase& row : cases)
    {
        SCOPED_TRACE(row.label);
        // Rows without a sync setting run on the internal tempo.
        data.sync.set_value(0.0f);
        // The config exists before its settings are applied, so the row also shows that texts are
        // worked out from the current parameter values and not kept from construction.
        const Config config = row.config(data);
        apply(data, row.settings);
        show_back(*config, row.back);
        EXPECT_EQ(config->get_value_text(), row.value);
        EXPECT_EQ(config->get_unit_text(), row.unit);
        // Leaves the front showing, because the flag stays in the shared data after this config is
        // gone.
        show_back(*config, false);
    }
}

// Here the position in a text list is the parameter value, shifted by 5 where the range starts at
// -5.
TEST_F(SliderConfigTexts, ArpeggiatorNoteLengthTables)
{
    ShuffleConfig shuffle(data);
    const std::vector<const char*> shuffle_texts{"OFF", "1/128", "1/96", "1/64", "1/48", "1/32", "1/24", "1/16", "1/12",
                                                 "1/8", "2/8",   "3/8",  "4/8",  "5/8",  "6/8",  "7/8",  "1/1"};
    // The upper bound comes from the parameter, so a wider range is covered without a change here.
    // The list has entries for 0 to 16 and operator[] does not check its index, so a maximum above
    // 16 needs more entries first.
    for (int index = 0; index <= static_cast<int>(data.get_arp().shuffle.get_info().max_value); ++index)
    {
        SCOPED_TRACE(index);
        data.get_arp().shuffle.set_value(static_cast<float>(index));
        EXPECT_EQ(shuffle.get_value_text(), shuffle_texts[static_cast<std::size_t>(index)]);
        // "OFF" stands alone; the unit appears from index 1 on.
        EXPECT_EQ(shuffle.get_unit_text(), index > 0 ? "th" : "");
    }
    // The shuffle parameter stops at 15; the table runs one further.
    EXPECT_EQ(config_texts::shuffle_text(16), "1/1");

    // The back side shows the step offset, counted in sixteenths: 1 reads 1/16 and 15 reads 15/16.
    // The front parameter keeps the last index of the loop above, which has no effect on these
    // texts.
    show_back(shuffle, true);
    for (const auto& [offset, text, unit] :
         std::vector<std::tuple<int, const char*, const char*>>{{0, "OFF", ""}, {1, "1/16", "th"}, {15, "15/16", "th"}})
    {
        data.get_arp().step_offset.set_value(static_cast<float>(offset));
        EXPECT_EQ(shuffle.get_value_text(), text);
        EXPECT_EQ(shuffle.get_unit_text(), unit);
    }
    show_back(shuffle, false);

    BPMSlConfig bpm(data);
    show_back(bpm, true);
    // The texts mirror each other around "OFF" in the middle, and the notes grow longer with the
    // distance from zero: 1 is 1/128 and 5 is 1/24.
    const std::vector<const char*> offsets{"-1/24", "-1/32", "-1/48", "-1/96", "-1/128", "OFF",
                                           "1/128", "1/96",  "1/48",  "1/32",  "1/24"};
    for (int offset = -5; offset <= 5; ++offset)
    {
        SCOPED_TRACE(offset);
        data.get_arp().fine_offset.set_value(static_cast<float>(offset));
        // Adding 5 maps the range -5 to 5 onto positions 0 to 10, so -5 reads "-1/24" and 0 reads
        // "OFF".
        EXPECT_EQ(bpm.get_value_text(), offsets[static_cast<std::size_t>(offset + 5)]);
    }
    show_back(bpm, false);
}

// The octave is the note divided by 12, rounded down, minus one: 60 gives 5 - 1 = 4, and 127 is 10
// * 12 + 7, hence G9. The negative notes guard the rounding. For -1 it must go down to -1 with
// remainder 11, giving B-2, whereas C++ division alone would give 0 with remainder -1. A plain
// TEST is enough, as no synth data is involved.
TEST(SliderConfigNoteNames, OctavesCountFromMinusOneAtNoteZero)
{
    for (const auto& [note, text] : std::vector<std::pair<int, const char*>>{
             {60, "C4"}, {61, "C#4"}, {71, "B4"}, {0, "C-1"}, {127, "G9"}, {-1, "B-2"}, {-12, "C-2"}})
        EXPECT_EQ(config_texts::note_name(note), text) << note;
}

// These captions change while the config exists, so a single config is kept and asked again after
// each parameter change.
TEST_F(SliderConfigCaptions, DynamicCaptionsFollowTheirParameters)
{
    SpeedMultiSlConfig multi(data);
    EXPECT_TRUE(multi.is_name_dynamic());
    // From zero up the caption is normally the index plus one, so 11 reads x12; index 12 is the
    // exception in this list. Below zero it is a divisor of one minus the index, so -1 reads /2
    // and -15 reads /16.
    for (const auto& [index, caption] : std::vector<std::pair<int, const char*>>{
             {-15, "/16"}, {-14, "/15"}, {-1, "/2"}, {0, "x1"}, {11, "x12"}, {12, "x16"}, {13, "x14"}, {15, "x16"}})
    {
        data.get_arp().speed_multi.set_value(static_cast<float>(index));
        EXPECT_EQ(multi.get_front_name(), caption) << index;
    }

    BPMSlConfig bpm(data);
    EXPECT_TRUE(bpm.is_name_dynamic());
    // Sync must be off here, because the front caption is empty while it is on, as checked further
    // down.
    set_tempo(data, 128.0f);
    EXPECT_EQ(bpm.get_front_name(), "128.0 BPM");
    // The caption is rounded to one decimal, not cut off: 99.96 becomes 100.0.
    data.speed.set_value(99.96f);
    EXPECT_EQ(bpm.get_front_name(), "100.0 BPM");
    // Only the front caption goes blank with sync; the back keeps its fixed name.
    data.sync.set_value(1.0f);
    EXPECT_EQ(bpm.get_front_name(), "");
    EXPECT_EQ(bpm.get_back_name(), "OFFSET");

    ShuffleConfig shuffle(data);
    // The word on the button follows is_seq. The on/off switch is not touched between the two
    // checks.
    data.get_arp().is_seq.set_value(0.0f);
    EXPECT_EQ(shuffle.get_top_button_text(), "ARP");
    data.get_arp().is_seq.set_value(1.0f);
    EXPECT_EQ(shuffle.get_top_button_text(), "SEQ");
}

// Captions that depend on the constructor index. Indices count from 0 and captions from 1, so step
// 15 reads "16" and input 2 reads "OSC 3". Oscillator 0 differs in kind as well: it offers a phase
// where the others offer a tuning, and its wave slider has K-SNC in place of SYNC.
TEST_F(SliderConfigCaptions, IndexedCaptions)
{
    // The three captions expected from one config; an empty string means that the config gives no
    // text for that place.
    struct CaptionCase
    {
        MakeConfig config;
        const char* front;
        const char* back;
        const char* top;
    };
    const std::vector<CaptionCase> cases{
        {make<WAVESlConfig>(0), "WAV-1", "FM", "K-SNC"},      {make<WAVESlConfig>(2), "WAV-3", "FM", "SYNC"},
        {make<OSCSlConfig>(0), "PHASE", "MOD %", "MOD-L"},    {make<OSCSlConfig>(1), "TUNE", "MOD %", "MOD-L"},
        {make<InputSlConfig>(1, 2), "OSC 3", "", "ENV"},      {make<ArpStepSlConfig>(0), "1", "VELO", ""},
        {make<ArpStepSlConfig>(15), "16", "VELO", ""},        {make<FCutoffSLConfig>(2), "CUTOFF", "MOD %", "MOD-X"},
        {make<DelayRecordSlConfig>(), "REL", "SIZE", "FILL"}, {make<MorphSLConfig>(1), "", "", "MFO"},
    };
    for (const CaptionCase& row : cases)
    {
        const Config config = row.config(data);
        SCOPED_TRACE(row.front);
        EXPECT_EQ(config->get_front_name(), row.front);
        EXPECT_EQ(config->get_back_name(), row.back);
        EXPECT_EQ(config->get_top_button_text(), row.top);
    }
}

// Compares the beginning and the final full stop of each help text, so wording in between can
// change without touching the table.
TEST_F(SliderConfigCaptions, TooltipsBeginWithTheirHelpTexts)
{
    using Tooltip = juce::String (ModulationSliderConfigBase::*)() const;
    // Pointers to member functions let a row pick which tooltip is checked, so front and top
    // button texts share one table and one loop.
    constexpr Tooltip FRONT = &ModulationSliderConfigBase::get_front_tooltip;
    constexpr Tooltip TOP = &ModulationSliderConfigBase::get_top_button_tooltip;
    struct TooltipCase
    {
        MakeConfig config;
        Tooltip tooltip;
        // May stop in the middle of a word, as in "to the tune of OS", because it is compared as a
        // prefix.
        const char* start;
    };
    const std::vector<TooltipCase> cases{
        {make<WAVESlConfig>(0), FRONT, "Define the wave form of this oscillator."},
        {make<WAVESlConfig>(1), TOP, "OSC 2 & 3: Turns sync to OSC 1 on or off."},
        {make<OSCSlConfig>(0), FRONT, "Moves the phase of OSC 1."},
        {make<OSCSlConfig>(2), FRONT, "Detune this oscillator in semitones to OSC 1."},
        {make<FMFreqSlConfig>(), FRONT, "Detune the FM oscillator relative, upwards to the tune of OS"},
        {make<InputSlConfig>(1, 0), FRONT, "Define the OSC input gain into this filter."},
        {make<InputSlConfig>(0, 2), TOP, "Turns modulation by an envelope for this input on or off."},
        {make<FResonanceSLConfig>(0), FRONT, "Define the filter resonance (boost frequencys at the edge of"},
        {make<EnvLfoSlConfig>(0), FRONT, "Define the mix of filter envelope & LFO which will be used a"},
        {make<FSustainTimeSlConfig>(), FRONT, "Define the amp envelope sustain time in ms."},
        {make<FDecaySlConfig>(2), FRONT, "Define the filter envelope decay time in ms."},
        {make<OctaveOffsetSlConfig>(), FRONT, "Define the octave offset related to the current root note"},
        {make<ShuffleConfig>(), TOP, "Turns the arpeggiator on or off."},
        {make<GlideConfig>(), TOP, "Binds the steps of the arpeggiator."},
        {make<EQSlConfig>(0), FRONT, "Define the band gain for this frequency (top caption)."},
        {make<FXDistortionSlConfig>(), FRONT, "Define the power of distortion effects before and after the"},
        {make<DelayRecordSlConfig>(), FRONT, "Define the record volume of the looper effect."},
        {make<DelayRecordSlConfig>(), TOP,
         "Enable this button to fill the loop buffer with the signal after the delay effect."},
        {make<MorphSLConfig>(0), FRONT, "Morph between two programs, one the LEFT side and one on the"},
        {make<MorphSLConfig>(0), TOP, "Turns modulation by MFO (morph oscillator) on or off."},
    };
    for (const TooltipCase& row : cases)
    {
        const Config config = row.config(data);
        // The outer parentheses are required: a call binds tighter than .*, so without them the
        // compiler would try to call row.tooltip itself.
        const juce::String tooltip = ((*config).*row.tooltip)();
        EXPECT_TRUE(tooltip.startsWith(row.start)) << tooltip;
        // Cut-off help texts are completed into sentences of their own.
        EXPECT_TRUE(tooltip.endsWithChar('.')) << tooltip;
    }
}

// Repeated presses go from off to arpeggiator, to sequencer and back to off. Turning off leaves
// is_seq set, yet the next press starts with the arpeggiator again, so from off the old is_seq
// makes no difference.
TEST_F(SliderConfigShuffle, TopButtonStepsThroughOffArpAndSequencer)
{
    ShuffleConfig shuffle(data);
    // Fatal on purpose: without an action the transitions below would have nothing to check.
    ASSERT_TRUE(shuffle.has_top_button_action());
    ARPData& arp = data.get_arp();
    struct Transition
    {
        // The switch states before the press, followed by the states expected after it.
        bool on, seq, next_on, next_seq;
    };
    for (const Transition& step : std::vector<Transition>{{false, false, true, false},
                                                          {false, true, true, false},
                                                          {true, false, true, true},
                                                          {true, true, false, true}})
    {
        // Both switches are set explicitly for each row, so a failed transition does not carry
        // over into the next one.
        arp.is_on.set_value(step.on ? 1.0f : 0.0f);
        arp.is_seq.set_value(step.seq ? 1.0f : 0.0f);
        shuffle.on_top_button_action();
        // The message prints the starting state as two digits, for example 01 for off with is_seq
        // set.
        EXPECT_EQ(arp.is_on.get_value_as_bool(), step.next_on) << step.on << step.seq;
        EXPECT_EQ(arp.is_seq.get_value_as_bool(), step.next_seq) << step.on << step.seq;
    }

    // Compares addresses, so the options must be the parameters of this very data object and not
    // others with equal values.
    EXPECT_EQ(shuffle.get_option_a_parameter(), &data.arp_on_always);
    EXPECT_EQ(shuffle.get_option_b_parameter(), &data.arp_off_always);
    EXPECT_EQ(shuffle.get_option_a_text(), "FORCED ON");
    EXPECT_EQ(shuffle.get_option_b_text(), "FORCED OFF");
    EXPECT_TRUE(shuffle.get_option_a_tooltip().startsWith("Keeps the arpeggiator always on."));
    EXPECT_TRUE(shuffle.get_option_b_tooltip().startsWith("Keeps the arpeggiator always off."));
}

// Parameters are given by persistent name, with "(none)" where the config returns null.
struct WiringCase
{
    MakeConfig config;
    const char* front;
    const char* back;
    const char* top;
    int mode;
    int theme;
    // Compared only if the config has a back parameter; in rows with "(none)" as back the entry
    // has no effect.
    int back_kind;
};

// Pins which parameters a slider drives. A wrong index in a config would still give plausible
// texts, but it shows up here as a different name.
TEST_F(SliderConfigWiring, ParametersModesAndThemes)
{
    constexpr int FIXED = ModulationSliderConfigBase::TOP_BUTTON_FIXED;
    constexpr int AMOUNT = ModulationSliderConfigBase::TOP_BUTTON_AMOUNT;
    constexpr int OPTIONS = ModulationSliderConfigBase::TOP_BUTTON_OPTIONS;
    constexpr int MOD = ModulationSliderConfigBase::BACK_KIND_MODULATION;
    constexpr int SECOND = config_texts::BACK_KIND_SECOND_PARAMETER;
    // Rows of kind MOD that have a back name the same parameter twice, since the back turns the
    // modulation amount of the front parameter. SECOND rows with a back name a parameter of its
    // own there. FShapeSlConfig without an index uses ENV_3 and another theme than index 0, which
    // belongs to a filter.
    const std::vector<WiringCase> cases{
        {make<WAVESlConfig>(0), "OSC_0_wave", "OSC_0_fm_power", "OSC_0_key-sync", FIXED, 0, SECOND},
        {make<WAVESlConfig>(2), "OSC_2_wave", "OSC_2_fm_power", "OSC_2_sync", FIXED, 0, SECOND},
        {make<OSCSlConfig>(0), "OSC_0_master_shift", "OSC_0_master_shift", "OSC_0_is_lfo_mod", AMOUNT, 0, MOD},
        {make<OSCSlConfig>(2), "OSC_2_octave", "OSC_2_octave", "OSC_2_is_lfo_mod", AMOUNT, 0, MOD},
        {make<FMFreqSlConfig>(), "OSC_0_fm_multi", "OSC_0_fm_phase", "OSC_0_sync", OPTIONS, 1, SECOND},
        {make<FMAmountSlConfig>(), "OSC_0_fm_swing", "(none)", "(none)", FIXED, 1, MOD},
        {make<InputSlConfig>(2, 1), "FLT_2_input_sustain_1", "(none)", "FLT_2_input_hold_1", AMOUNT, 2, MOD},
        {make<GForceSlConfig>(1), "FLT_1_distortion", "FLT_1_distortion", "FLT_1_modulate_distortion", AMOUNT, 2, MOD},
        {make<FResonanceSLConfig>(2), "FLT_2_resonance", "FLT_2_resonance", "FLT_2_modulate_resonance", AMOUNT, 2, MOD},
        {make<FPanSlConfig>(0), "FLT_0_pan", "FLT_0_pan", "FLT_0_modulate_pan", AMOUNT, 2, MOD},
        {make<FVolumeSlConfig>(1), "FLT_1_output", "FLT_1_output", "FLT_1_modulate_output", AMOUNT, 2, MOD},
        {make<EnvLfoSlConfig>(2), "FLT_2_adsr_lfo_mix", "(none)", "(none)", FIXED, 2, MOD},
        {make<FSustainTimeSlConfig>(2), "ENV_2_retrigger", "(none)", "(none)", FIXED, 2, MOD},
        {make<FShapeSlConfig>(), "ENV_3_shape", "ENV_3_velosivity", "(none)", FIXED, 3, SECOND},
        {make<FShapeSlConfig>(0), "ENV_0_shape", "ENV_0_velosivity", "(none)", FIXED, 2,
         config_texts::BACK_KIND_MODULATION_COLOURED},
        {make<BPMSlConfig>(), "SD_2_speed", "ARP_2_fine_offset", "SD_2_sync", OPTIONS, 5, SECOND},
        {make<OctaveOffsetSlConfig>(), "SD_2_octave_offset", "SD_2_arp_note_offset", "(none)", FIXED, 5, SECOND},
        {make<ShuffleConfig>(), "ARP_2_shuffle", "ARP_2_step_offset", "ARP_2_is_on", OPTIONS, 5, SECOND},
        {make<GlideConfig>(), "SD_2_glide", "SD_2_velocity_glide_time", "ARP_2_connect", OPTIONS, 5, SECOND},
        {make<ArpStepSlConfig>(7), "ARP_2_tune_7", "ARP_2_velocity_7", "(none)", FIXED, 5, SECOND},
        {make<EQSlConfig>(4), "EQ_2_velocity_4", "(none)", "EQ_2_hold_4", AMOUNT, 3, MOD},
        {make<FColourSlConfig>(), "EQ_2_mix", "SD_2_shape", "(none)", FIXED, 3, SECOND},
        {make<CModSlConfig>(), "CHR_2_modulation", "CHR_2_pan", "(none)", FIXED, 3, SECOND},
        {make<DelayRecordSlConfig>(), "SD_2_record_release", "SD_2_record_size", "SD_2_record", OPTIONS, 3, SECOND},
        {make<RRoomSlConfig>(), "VERB_2_room", "VERB_2_width", "(none)", FIXED, 3, SECOND},
        {make<RDrySlConfig>(), "VERB_2_dry-wet", "VERB_2_pan", "(none)", FIXED, 3, SECOND},
        {make<BypassConfig>(), "SD_2_effect_bypass", "(none)", "(none)", FIXED, 3, SECOND},
        {make<VolumeConfig>(), "SD_2_volume", "(none)", "(none)", FIXED, 4, SECOND},
        {make<MorphSLConfig>(3), "SD_2_morph_state_3", "(none)", "SD_2_is_morph_modulated_3", AMOUNT, 6, MOD},
    };
    for (const WiringCase& row : cases)
    {
        const Config config = row.config(data);
        SCOPED_TRACE(row.front);
        EXPECT_EQ(name_of(config->get_front_parameter()), row.front);
        EXPECT_EQ(name_of(config->get_back_parameter()), row.back);
        EXPECT_EQ(name_of(config->get_top_button_parameter()), row.top);
        EXPECT_EQ(config->get_top_button_mode(), row.mode);
        EXPECT_EQ(config->get_colour_theme(), row.theme);
        // The kind describes what the back side edits, so it is checked only where there is a back
        // parameter.
        if (config->get_back_parameter() != nullptr)
        {
            EXPECT_EQ(config->get_back_slider_kind(), row.back_kind);
        }
    }
}

// Writes last_modulation_output by hand in place of a running engine and checks when a config
// passes it on.
TEST_F(SliderConfigWiring, TopButtonAmountsFollowTheEngineAndTheSwitches)
{
    MorphSLConfig morph(data, 1);
    // Set before the switches, so the first two checks show that the switches win over an output
    // that is already there.
    data.morph_state[1].get_runtime_info().last_modulation_output = 0.3f;
    data.is_morph_modulated[1].set_value(0.0f);
    EXPECT_EQ(morph.get_top_button_amount(), ModulationSliderConfigBase::AMOUNT_OFF);
    data.is_morph_modulated[1].set_value(1.0f);
    // With modulation on but animation off the button gets a fixed marker, so it can look switched
    // on without following the output.
    data.animate_envs.set_value(0.0f);
    EXPECT_EQ(morph.get_top_button_amount(), ModulationSliderConfigBase::AMOUNT_ON_STILL);
    data.animate_envs.set_value(1.0f);
    EXPECT_FLOAT_EQ(morph.get_top_button_amount(), 0.3f);

    // From here on animate_envs is still 1. The outputs 0.7, 0.4 and 0.6 differ from each other
    // and from 0.3, so a config that read another slider's parameter would be noticed.
    OSCSlConfig tune(data, 1);
    data.get_osc(1).octave.get_runtime_info().last_modulation_output = 0.7f;
    EXPECT_FLOAT_EQ(tune.get_top_button_amount(), 0.7f);
    InputSlConfig input(data, 1, 2);
    data.get_flt(1).input_sustain[2].get_runtime_info().last_modulation_output = 0.4f;
    EXPECT_FLOAT_EQ(input.get_top_button_amount(), 0.4f);
    EQSlConfig band(data, 5);
    data.get_eq().velocity[5].get_runtime_info().last_modulation_output = 0.6f;
    EXPECT_FLOAT_EQ(band.get_top_button_amount(), 0.6f);
}

// The popup checks work on identity: a config must recognise the address of its own LFO or
// envelope and refuse a neighbour of the same type.
TEST_F(SliderConfigWiring, PopupDataTransparencyAndLayout)
{
    EnvLfoSlConfig env_lfo(data, 1);
    EXPECT_TRUE(env_lfo.uses_lfo_data(&data.get_lfo(1)));
    EXPECT_FALSE(env_lfo.uses_lfo_data(&data.get_lfo(0)));
    LFOSlConfig lfo(data, 2);
    EXPECT_TRUE(lfo.uses_lfo_data(&data.get_lfo(2)));
    // The same index in the other bank, so a comparison by index alone would fail here.
    EXPECT_FALSE(lfo.uses_lfo_data(&data.get_mfo(2)));
    MorphSLConfig morph(data, 0);
    // A morph slider accepts the whole MFO bank, whichever morph index it was built with, but
    // neither a plain LFO nor the shared LFO object.
    for (int index = 0; index < VelkoraSynthData::MFO_COUNT; ++index)
        EXPECT_TRUE(morph.uses_lfo_data(&data.get_mfo(index))) << index;
    EXPECT_FALSE(morph.uses_lfo_data(&data.get_lfo(0)));
    EXPECT_FALSE(morph.uses_lfo_data(&LFOData::get_shared()));

    EQSlConfig band(data, 3);
    EXPECT_TRUE(band.uses_envelope_data(&data.get_eq().get_band_env(3)));
    EXPECT_FALSE(band.uses_envelope_data(&data.get_eq().get_band_env(2)));
    InputSlConfig input(data, 2, 1);
    EXPECT_TRUE(input.uses_envelope_data(&data.get_flt(2).get_input_env(1)));
    // The filter's main envelope and the same input on another filter are both refused, so filter
    // and input have to match together.
    EXPECT_FALSE(input.uses_envelope_data(&data.get_flt(2).get_env()));
    EXPECT_FALSE(input.uses_envelope_data(&data.get_flt(1).get_input_env(1)));

    struct LayoutCase
    {
        const char* label;
        MakeConfig config;
        bool transparent;
        bool linear;
    };
    // Covers both flags in both states. Of the envelope sliders the time and level ones are
    // linear, while the slope is not.
    const std::vector<LayoutCase> cases{
        {"eq", make<EQSlConfig>(0), true, false},
        {"env lfo", make<EnvLfoSlConfig>(0), true, false},
        {"lfo", make<LFOSlConfig>(0), true, false},
        {"morph", make<MorphSLConfig>(0), true, false},
        {"chorus", make<CModSlConfig>(), true, false},
        {"delay", make<DelaySlConfig>(), true, false},
        {"reflexion", make<DelayReflexSlConfig>(), true, false},
        {"input", make<InputSlConfig>(0, 0), true, false},
        {"cutoff", make<FCutoffSLConfig>(0), false, false},
        {"room", make<RRoomSlConfig>(), false, false},
        {"attack", make<FAttackSlConfig>(0), false, true},
        {"decay", make<FDecaySlConfig>(), false, true},
        {"sustain", make<FSustainSlConfig>(1), false, true},
        {"retrigger", make<FSustainTimeSlConfig>(), false, true},
        {"release", make<FReleaseSlConfig>(2), false, true},
        {"slope", make<FShapeSlConfig>(), false, false},
    };
    for (const LayoutCase& row : cases)
    {
        const Config config = row.config(data);
        EXPECT_EQ(config->is_transparent(), row.transparent) << row.label;
        EXPECT_EQ(config->is_linear(), row.linear) << row.label;
    }

    // The front knob draws the wave, so its text stays up; the FM mass shows on hover.
    WAVESlConfig wave(data, 0);
    // The display mode is worked out from the side in front at the time of the call, so the same
    // config gives two answers.
    EXPECT_EQ(wave.get_value_display_mode(), ModulationSliderConfigBase::DISPLAY_TEXT_ALWAYS);
    show_back(wave, true);
    EXPECT_EQ(wave.get_value_display_mode(), ModulationSliderConfigBase::DISPLAY_TEXT);
    show_back(wave, false);

    // On later filters the sign of an input picks its source: the text table shows -0.25 on FLT_2
    // as an oscillator and 0.0 as a filter. Filter 0 shows an oscillator for a positive value and
    // stops at 0, while filter 1 returns the OWN_MINIMUM marker in place of a limit chosen by the
    // config.
    EXPECT_EQ(InputSlConfig(data, 0, 1).get_range_minimum(), 0.0f);
    EXPECT_EQ(InputSlConfig(data, 1, 1).get_range_minimum(), ModulationSliderConfigBase::OWN_MINIMUM);
}

// OFF sits at opposite ends: at 0 for the decay and at 1 for the retrigger time, each time with an
// empty unit. An attack of 0 is not off but the shortest time, 1 ms.
TEST_F(SliderConfigEnvelopes, TimesInMillisecondsWithTheirOffValues)
{
    struct TimeCase
    {
        const char* label;
        MakeConfig config;
        float value;
        const char* text;
        const char* unit;
    };
    // The times fit 1 + 4999 * (e^(4x) - 1) / (e^4 - 1). For x = 0.5 that is 1 + 4999 * 6.389 /
    // 53.598 = 596.9, shown as 597; for x = 0.1 it is 46.9. Half the knob travel therefore covers
    // about the first 600 ms, which leaves fine control over short times.
    const std::vector<TimeCase> cases{
        {"attack shortest", make<FAttackSlConfig>(), 0.0f, "1", "ms"},
        {"attack", make<FAttackSlConfig>(1), 0.1f, "46.9", "ms"},
        {"attack longest", make<FAttackSlConfig>(2), 1.0f, "5000", "ms"},
        {"decay off", make<FDecaySlConfig>(0), 0.0f, "OFF", ""},
        {"decay", make<FDecaySlConfig>(), 0.5f, "597", "ms"},
        {"retrigger shortest", make<FSustainTimeSlConfig>(1), 0.004f, "2.5", "ms"},
        {"retrigger off", make<FSustainTimeSlConfig>(), 1.0f, "OFF", ""},
        {"release", make<FReleaseSlConfig>(0), 0.25f, "161", "ms"},
        {"sustain", make<FSustainSlConfig>(), 0.456f, "45.6", "%"},
    };
    for (const TimeCase& row : cases)
    {
        SCOPED_TRACE(row.label);
        const Config config = row.config(data);
        // Sets the raw position from 0 to 1, not milliseconds; the config converts it for display.
        config->get_front_parameter()->set_value(row.value);
        EXPECT_EQ(config->get_value_text(), row.text);
        EXPECT_EQ(config->get_unit_text(), row.unit);
    }
}

// Checks that value_from_text undoes the conversion of get_value_text, closely enough that the
// rounded text survives the round trip through a float position.
TEST_F(SliderConfigEnvelopes, TypedMillisecondsComeBackAsTheSameText)
{
    // The braces form one list because make returns the same std::function type for each config
    // kind; the lambdas inside have types of their own.
    for (const MakeConfig& make_config :
         {make<FAttackSlConfig>(), make<FDecaySlConfig>(2), make<FReleaseSlConfig>(1), make<FSustainTimeSlConfig>(0)})
    {
        const Config config = make_config(data);
        SCOPED_TRACE(name_of(config->get_front_parameter()));
        // The values lie strictly between 1 and 5000 ms, away from both ends, where a decay or
        // retrigger time could read "OFF" instead of a number.
        for (float typed : {2.5f, 46.9f, 597.0f, 4000.0f})
        {
            config->get_front_parameter()->set_value(config->value_from_text(typed));
            // The expectation goes through the same rounding as the slider text, so the number of
            // decimals need not be repeated here.
            EXPECT_EQ(config->get_value_text(), ModulationSliderConfigBase::display_rounded(typed)) << typed;
        }
        // A typed time at or below the 1 ms floor is the shortest time, not below it.
        EXPECT_EQ(config->value_from_text(1.0f), 0.0f);
        // Zero is below the floor and must be clamped, otherwise the inverse of the curve would
        // give a negative position.
        EXPECT_EQ(config->value_from_text(0.0f), 0.0f);
    }
    // Sustain is a level, so typed text is a percentage and converts by plain division: 45 becomes
    // 0.45.
    FSustainSlConfig sustain(data, 0);
    EXPECT_FLOAT_EQ(sustain.value_from_text(45.0f), 0.45f);
    EXPECT_EQ(sustain.get_range_minimum(), 0.0f);
}

// One class serves both kinds of envelope: built without an index it takes the amp envelope, and
// with an index the envelope of that filter. The parameter, the theme and the tooltip must all
// switch together.
TEST_F(SliderConfigEnvelopes, AmpAndFilterEnvelopesDifferInThemeAndWording)
{
    FAttackSlConfig amp(data);
    FAttackSlConfig filter(data, 1);
    EXPECT_EQ(amp.get_front_parameter(), &data.get_amp_env().attack);
    EXPECT_EQ(filter.get_front_parameter(), &data.get_flt(1).get_env().attack);
    EXPECT_EQ(amp.get_colour_theme(), SectionThemes::SECTION_FX_EQ_AMP);
    EXPECT_EQ(filter.get_colour_theme(), SectionThemes::SECTION_FILTERS);
    EXPECT_TRUE(amp.get_front_tooltip().startsWith("Define the amp envelope attack time in ms."));
    EXPECT_TRUE(filter.get_front_tooltip().startsWith("Define the filter envelope attack time in ms."));
}
}  // namespace
}  // namespace velkora
