/*
 * Builds the synth's complete parameter set and drives the morph between two sides of it. The same
 * class serves as the master and as its copies: the master owns a left and a right copy for each
 * morph group, and takes one group from each copy. Construction creates the members first, then
 * the groups, then the lists derived from them, which hold raw pointers into this object. Later,
 * control arrives through the listener callbacks, which pass slider and switch changes to the
 * matching group under morph_lock. Copying to a side runs the other way, from the master's members
 * into a copy.
 */
#include "data/VelkoraSynthData.h"

#include "data/LookupTables.h"
#include "data/ParameterNames.h"
#include "parameters/ChangeParamOverTime.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace velkora
{
namespace
{
constexpr const char* SD_PREFIX = "SD";
constexpr const char* MIDI_PREFIX = "MIDI";
constexpr int MIDI_POPUP_ID = 0;
// Limits for a modulation amount that copy_to_morph_side writes into a side.
constexpr float MODULATION_MIN = -1.0f;
constexpr float MODULATION_MAX = 1.0f;

// With SINGLE_GROUP_ID being 2, volume becomes SD_2_volume.
juce::String sd_name(const char* name)
{
    return persistent_name(SD_PREFIX, SINGLE_GROUP_ID, name);
}

// The id here is 0, so lfo_wave becomes MIDI_0_lfo_wave and cannot collide with an SD name.
juce::String midi_name(const char* name)
{
    return persistent_name(MIDI_PREFIX, MIDI_POPUP_ID, name);
}

// A ramp is a message-thread timer. Deleting it from another thread could race
// with its tick, so there it is only asked to stop at its next tick.
void stop_running_ramp(Parameter& parameter)
{
    // existsAndIsCurrentThread() is also false when no message manager exists, so in that case too
    // the ramp is only flagged and not deleted.
    ParameterRuntimeInfo& runtime = parameter.get_runtime_info();
    if (juce::MessageManager::existsAndIsCurrentThread())
        runtime.running_ramp.reset();
    else
        runtime.ramp_stop_requested.store(true);
}

// Takes a braced list of addresses, so a call may mix parameter kinds as long as they all derive
// from Parameter.
void append(std::vector<Parameter*>& list, std::initializer_list<Parameter*> parameters)
{
    list.insert(list.end(), parameters);
}

// The two vectors must be different objects, because insert() may not read from the container it
// is growing.
void append(std::vector<Parameter*>& list, const std::vector<Parameter*>& parameters)
{
    list.insert(list.end(), parameters.begin(), parameters.end());
}

// Every envelope parameter but velosivity, which never morphs.
std::array<Parameter*, 6> morphing_envelope_parameters(ENVData& env)
{
    // The order is fixed here once for the master and the sides, which keeps their envelope
    // entries paired by position.
    return {&env.attack, &env.decay, &env.sustain, &env.retrigger, &env.release, &env.shape};
}

// Copies values by position, entry k to entry k, so both lists must have been filled in the same
// order. Modulation amounts are not part of this; copy_to_morph_side transfers them separately.
void copy_entries(const std::vector<Parameter*>& from, const std::vector<Parameter*>& to)
{
    // Stops at the shorter list, so an empty one on either side copies nothing.
    const std::size_t count = std::min(from.size(), to.size());
    for (std::size_t k = 0; k < count; ++k)
        to[k]->set_value_by_morph(from[k]->get_value());
}
}  // namespace

// Members are initialised in the order the class declares them, not the order written here. The
// declaration therefore has to keep all_parameters ahead of the parameters that add themselves to
// it, smooth_manager ahead of the smoothers that receive it, and each parameter ahead of its own
// smoother. A copy gets a null manager and empty lookup tables, so code that reads the tables has
// to go through the master.
VelkoraSynthData::VelkoraSynthData(int data_id, const SynthDataServices& shared, VelkoraSynthData* master_data)
    : id(data_id)
    , master(master_data)
    , services(shared)
    , smooth_manager(is_master() ? std::make_unique<SmoothManager>(shared.runtime_notifyer) : nullptr)
    , sine_table(is_master() ? make_sine_table() : std::vector<float>())
    , cosine_table(is_master() ? make_cosine_table() : std::vector<float>())
    , exp_table(is_master() ? make_exp_table() : std::vector<float>())
    , stereo(all_parameters, true, sd_name("stereo"), single_short_name("AUDIO", "stereo"))
    , volume(all_parameters, 0.0f, 1.0f, 0.9f, 1000, sd_name("volume"), single_short_name("MAIN", "volume"))
    , volume_smoothed(smooth_manager.get(), &volume, services.runtime_notifyer)
    , glide(all_parameters, 0.0f, 1.0f, 0.05f, 1000, sd_name("glide"), single_short_name("GLOB", "note_glide"))
    , glide_smoothed(smooth_manager.get(), &glide, services.runtime_notifyer)
    , delay(all_parameters, 0.0f, 1.0f, 0.0f, 1000, sd_name("delay"), single_short_name("FX", "delay"))
    , delay_smoothed(smooth_manager.get(), &delay, services.runtime_notifyer)
    , delay_pan(all_parameters, -1.0f, 1.0f, 0.0f, 2000, sd_name("delay_pan"), single_short_name("FX", "delay_pan"))
    , delay_pan_smoothed(smooth_manager.get(), &delay_pan, services.runtime_notifyer)
    , delay_reflexion(all_parameters, 0, 19, 11, sd_name("delay_reflexion"), single_short_name("FX", "delay_refexion"))
    , record_size(all_parameters, 17, 19, 17, sd_name("record_size"), single_short_name("FX", "record_size"))
    , record_release(all_parameters, 0.0f, 1.0f, 1.0f, 1000, sd_name("record_release"),
                     single_short_name("FX", "record_release"))
    , record_release_smoothed(smooth_manager.get(), &record_release, services.runtime_notifyer)
    , record(all_parameters, false, sd_name("record"), single_short_name("FX", "record"))
    , effect_bypass(all_parameters, 0.0f, 1.0f, 1.0f, 1000, sd_name("effect_bypass"), single_short_name("FX", "mix"))
    , effect_bypass_smoothed(smooth_manager.get(), &effect_bypass, services.runtime_notifyer)
    , shape(all_parameters, 0.0f, 1.0f, 0.05f, 1000, sd_name("shape"), single_short_name("EQ", "resonance"))
    , shape_smoothed(smooth_manager.get(), &shape, services.runtime_notifyer)
    , distortion(all_parameters, 0.0f, 1.0f, 0.6f, 1000, sd_name("distortion"), single_short_name("FX", "destroy"))
    , distortion_smoothed(smooth_manager.get(), &distortion, services.runtime_notifyer)
    , octave_offset(all_parameters, -2, 2, 0, sd_name("octave_offset"), single_short_name("GLOB", "octave"))
    , arp_note_offset(all_parameters, 0, 12, 0, sd_name("arp_note_offset"), single_short_name("GLOB", "note_offset"))
    , sync(all_parameters, true, sd_name("sync"), single_short_name("GLOB", "speed_sync"))
    , speed(all_parameters, 20.0f, 1000.0f, 128.0f, 9800, sd_name("speed"), single_short_name("GLOB", "speed"))
    , smooth_motor_time(all_parameters, 1, 1000, 50, sd_name("smooth_motor_time"),
                        single_short_name("GLOB", "smooth_motor_time"))
    , velocity_glide_time(all_parameters, 0, 999, 30, sd_name("velocity_glide_time"),
                          single_short_name("GLOB", "velocity_glide"))
    , shift(all_parameters, false, sd_name("shift"), single_short_name("GLOB", "shift"))
    , midi_pickup_offset(all_parameters, 0.0f, 1.0f, 1.0f, 1000, sd_name("midi_pickup_offset"),
                         single_short_name("MIDI", "cc_pick_up"))
    , osci_show_osc_1(all_parameters, true, sd_name("osci_show_osc_1"), single_short_name("CONF", "osci_show_osc_1"))
    , osci_show_osc_2(all_parameters, true, sd_name("osci_show_osc_2"), single_short_name("CONF", "osci_show_osc_2"))
    , osci_show_osc_3(all_parameters, true, sd_name("osci_show_osc_3"), single_short_name("CONF", "osci_show_osc_3"))
    , osci_show_flt_env_1(all_parameters, false, sd_name("osci_show_flt_env_1"),
                          single_short_name("CONF", "osci_show_flt_env_1"))
    , osci_show_flt_env_2(all_parameters, false, sd_name("osci_show_flt_env_2"),
                          single_short_name("CONF", "osci_show_flt_env_2"))
    , osci_show_flt_env_3(all_parameters, false, sd_name("osci_show_flt_env_3"),
                          single_short_name("CONF", "osci_show_flt_env_3"))
    , osci_show_flt_1(all_parameters, true, sd_name("osci_show_flt_1"), single_short_name("CONF", "osci_show_flt_1"))
    , osci_show_flt_2(all_parameters, true, sd_name("osci_show_flt_2"), single_short_name("CONF", "osci_show_flt_2"))
    , osci_show_flt_3(all_parameters, true, sd_name("osci_show_flt_3"), single_short_name("CONF", "osci_show_flt_3"))
    , osci_show_eq(all_parameters, false, sd_name("osci_show_eq"), single_short_name("CONF", "osci_show_eq"))
    , osci_show_out(all_parameters, true, sd_name("osci_show_out"), single_short_name("CONF", "osci_show_out"))
    , osci_show_out_env(all_parameters, false, sd_name("osci_show_out_env"),
                        single_short_name("CONF", "osci_show_out_env"))
    , osci_show_range(all_parameters, 0.0f, 1.0f, 0.05f, 100, sd_name("osci_show_range"),
                      single_short_name("CONF", "osci_show_range"))
    , auto_close_env_popup(all_parameters, true, sd_name("auto_close_env_popup"),
                           single_short_name("POP", "auto_close_env_popup"))
    , auto_switch_env_popup(all_parameters, true, sd_name("auto_switch_env_popup"),
                            single_short_name("POP", "auto_switch_env_popup"))
    , is_osci_open(all_parameters, false, sd_name("is_osci_open"), single_short_name("CONF", "is_osci_open"))
    , arp_on_always(all_parameters, false, sd_name("arp_ON_always"), single_short_name("GLOB", "arp_ON_always"))
    , arp_off_always(all_parameters, false, sd_name("arp_OFF_always"), single_short_name("GLOB", "arp_OFF_always"))
    , animate_envs(all_parameters, true, sd_name("animate_envs"), single_short_name("CONF", "animate_envs"))
    , animate_sliders(all_parameters, true, sd_name("animate_sliders"), single_short_name("CONF", "animate_sliders"))
    , animate_arp(all_parameters, true, sd_name("animate_arp"), single_short_name("CONF", "animate_arp"))
    , animate_poly(all_parameters, true, sd_name("animate_poly"), single_short_name("CONF", "animate_poly"))
    , show_tooltips(all_parameters, true, sd_name("show_tooltips"), single_short_name("CONF", "show_tooltips"))
    , slider_rotary(all_parameters, false, sd_name("slider_rotary"), single_short_name("CONF", "slider_type"))
    , slider_sensi_rotary(all_parameters, 100, 2000, 300, sd_name("slider_sensi_rotary"),
                          single_short_name("CONF", "rotary_sensitivity"))
    , slider_sensi_linear(all_parameters, 200, 5000, 2000, sd_name("slider_sensi_linear"),
                          single_short_name("CONF", "linear_sensitivity"))
    , rotary_velocity_mode_first(all_parameters, false, sd_name("rotary_velocity_mode"),
                                 single_short_name("CONF", "rotary_velocity_mode"))
    , rotary_velocity_mode_second(all_parameters, true, sd_name("rotary_velocity_mode"),
                                  single_short_name("CONF", "rotary_velocity_mode"))
    , only_use_rotary_sliders(all_parameters, false, sd_name("only_use_rotary_sliders"),
                              single_short_name("CONF", "only_rotary_sliders"))
    , ui_full_size(all_parameters, true, sd_name("ui_full_size"), single_short_name("CONF", "ui_full_size"))
    , ui_scale_factor(all_parameters, 0.6f, 10.0f, 0.7f, 1000, sd_name("ui_scale_factor"),
                      single_short_name("CONF", "ui_scale_factor"))
    , midi_lfo_wave(all_parameters, 0.0f, 1.0f, 0.0f, 1000, midi_name("lfo_wave"),
                    single_short_name("POPUP", "lfo_wave"))
    , midi_lfo_speed(all_parameters, 0, 17, 4, midi_name("lfo_speed"), single_short_name("POPUP", "lfo_speed"))
    , midi_lfo_offset(all_parameters, 0.0f, 1.0f, 0.0f, 1000, midi_name("lfo_offset"),
                      single_short_name("POPUP", "lfo_offset"))
    , midi_lfo_popup(all_parameters, 0, 10, 0, midi_name("lfo_popup"), single_short_name("POPUP", "open_LFO"))
    , midi_env_attack(all_parameters, 0.0f, 1.0f, 0.0f, 1000, midi_name("env_attack"),
                      single_short_name("POPUP", "env_attack"))
    , midi_env_decay(all_parameters, 0.0f, 1.0f, 0.0f, 1000, midi_name("env_decay"),
                     single_short_name("POPUP", "env_decay"))
    , midi_env_sustain(all_parameters, 0.0f, 1.0f, 0.0f, 1000, midi_name("env_sustain"),
                       single_short_name("POPUP", "env_sustain"))
    , midi_env_sustain_time(all_parameters, 0.0f, 1.0f, 0.0f, 1000, midi_name("env_sustain_time"),
                            single_short_name("POPUP", "env_sustain_time"))
    , midi_env_release(all_parameters, 0.0f, 1.0f, 0.0f, 1000, midi_name("env_release"),
                       single_short_name("POPUP", "env_release"))
    , midi_env_shape(all_parameters, -1.0f, 1.0f, 0.0f, 2000, midi_name("env_shape"),
                     single_short_name("POPUP", "env_shape"))
    , midi_env_popup(all_parameters, 0, 19, 0, midi_name("env_popup"), single_short_name("POPUP", "open_ENV"))
    , morph_motor_time(20, 20000, 1000, sd_name("morph_motor_time"), single_short_name("CONF", "morph_motor"))
{
    // The order of these three calls matters: the morph groups and the program list both store
    // addresses of objects that build_groups() creates. Master and copies both run them, so a copy
    // has the same groups and program list as its master.
    build_groups();
    fill_morph_groups();
    build_program_parameters();

    if (is_master())
    {
        // Has to exist before build_global_parameters(), which leaves out show_values_always when
        // the settings are null.
        look_and_feel_settings = std::make_unique<LookAndFeelSettings>();
        build_global_parameters();
        // Program parameters come first and the global ones follow; the program list must be
        // complete at this point because it is copied, not referred to.
        saveable_parameters = program_parameters;
        append(saveable_parameters, global_parameters);
        // Starts from the finished program list, and the pan list after it needs the morph copies
        // that fill_morph_groups() created.
        build_automatable_parameters();
        build_pan_parameters();
        // Comes after the groups and rows are built, since the callbacks index morph_switch_state
        // and morph_state on every change.
        listen_to_parameters();
        scan_banks();
    }
}

// The body runs while all members are still alive, which is the last moment at which groups and
// parameters can be detached from each other.
VelkoraSynthData::~VelkoraSynthData()
{
    for (auto& group : morph_groups)
    {
        // The timer is stopped first, so no remorph tick is left to run on a group that is being
        // taken apart.
        group->stop_remorph();
        group->stop_listening();
    }
    // Undoes listen_to_parameters() through the same list, before the parameters are destroyed.
    for (Parameter* parameter : all_parameters)
        parameter->remove_listener(this);
}

// Creates the grouped objects and appends their parameters to all_parameters, behind the single
// parameters that joined during initialisation. The order of the blocks fixes both the order in
// that list and the order in which the smoothers are built.
void VelkoraSynthData::build_groups()
{
    // Null in a morph copy, whose smoothers then exist without being processed.
    SmoothManager* manager = smooth_manager.get();
    RuntimeNotifyer* notifyer = services.runtime_notifyer;

    amp_env = std::make_unique<ENVData>(AMP_ENVELOPE_ID, manager, notifyer);
    append(all_parameters, amp_env->get_parameters());
    eq = std::make_unique<EQData>(manager, notifyer);
    append(all_parameters, eq->get_parameters());
    for (int band = 0; band < EQData::BAND_COUNT; ++band)
        append(all_parameters, eq->get_band_env(band).get_parameters());
    arp = std::make_unique<ARPData>(manager, notifyer);
    append(all_parameters, arp->get_parameters());
    verb = std::make_unique<VERBData>(manager, notifyer);
    append(all_parameters, verb->get_parameters());
    chr = std::make_unique<CHRData>(manager, notifyer);
    append(all_parameters, chr->get_parameters());

    // The rows start out empty and are move-assigned here. Their elements live on the heap, so the
    // addresses taken further down stay valid. Group 0 is stored as SD_2_morph_state_0 and
    // displayed as SD_morph_1.
    morph_state = ParameterArray<Parameter>(MORPH_GROUP_COUNT,
                                            [](int group)
                                            {
                                                return std::make_unique<Parameter>(
                                                    0.0f, 1.0f, 0.0f, 1000,
                                                    persistent_name(SD_PREFIX, SINGLE_GROUP_ID, "morph_state", group),
                                                    element_short_name(SD_PREFIX, "morph", group));
                                            });
    // Stored under the SD prefix like the other rows, but displayed under the MFO prefix, since it
    // belongs to the modulator of that group.
    is_morph_modulated = ParameterArray<BoolParameter>(
        MORPH_GROUP_COUNT,
        [](int group)
        {
            return std::make_unique<BoolParameter>(
                false, persistent_name(SD_PREFIX, SINGLE_GROUP_ID, "is_morph_modulated", group),
                element_short_name(LFOData::MFO_PREFIX, "is_morph_mod", group));
        });
    mfo_power = ParameterArray<Parameter>(MORPH_GROUP_COUNT,
                                          [](int group)
                                          {
                                              return std::make_unique<Parameter>(
                                                  0.0f, 1.0f, 0.0f, 1000,
                                                  persistent_name(SD_PREFIX, SINGLE_GROUP_ID, "mfo_power", group),
                                                  element_short_name(SD_PREFIX, "morph_mod_power", group));
                                          });
    morph_switch_state = ParameterArray<BoolParameter>(
        MORPH_GROUP_COUNT,
        [](int group)
        {
            return std::make_unique<BoolParameter>(
                false, persistent_name(SD_PREFIX, SINGLE_GROUP_ID, "morph_switch_state", group),
                element_short_name(SD_PREFIX, "morph_tgl", group));
        });
    // Appends group by group and not row by row: the four parameters of group 0 come first, then
    // the four of group 1. All four rows must be built before this loop takes their addresses.
    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
        append(all_parameters, {&morph_state[group], &is_morph_modulated[group], &mfo_power[group],
                                &morph_switch_state[group]});
    // Built without the tree argument, so unlike the other single parameters it has to be added by
    // hand; that places it right behind the morph rows.
    all_parameters.push_back(&morph_motor_time);

    // Only creates empty groups; fill_morph_groups() adds the members once the oscillators,
    // filters and LFOs below exist.
    for (auto& group : morph_groups)
        group = std::make_unique<MorphGroup>();

    fm = std::make_unique<FMData>(manager, notifyer);
    append(all_parameters, fm->get_parameters());
    for (int index = 0; index < OSCILLATOR_COUNT; ++index)
    {
        // The vector holds owning pointers, so an oscillator keeps its address when the vector
        // grows, and the pointers already in all_parameters stay valid.
        oscs.push_back(std::make_unique<OSCData>(index, manager, notifyer));
        append(all_parameters, oscs.back()->get_parameters());
    }
    for (int index = 0; index < LFO_COUNT; ++index)
    {
        lfos.push_back(std::make_unique<LFOData>(LFOData::LFO_PREFIX, index, manager, notifyer));
        append(all_parameters, lfos.back()->get_parameters());
    }
    for (int index = 0; index < MFO_COUNT; ++index)
    {
        mfos.push_back(std::make_unique<LFOData>(LFOData::MFO_PREFIX, index, manager, notifyer));
        append(all_parameters, mfos.back()->get_parameters());
    }
    for (int index = 0; index < FILTER_COUNT; ++index)
    {
        filters.push_back(std::make_unique<FLTData>(index, manager, notifyer));
        // Refers to the heap object and not to the vector slot, so it does not depend on the
        // vector's storage.
        const FLTData& filter = *filters.back();
        append(all_parameters, filter.get_parameters());
        append(all_parameters, filter.get_env().get_parameters());
        for (int input = 0; input < FLTData::INPUT_COUNT; ++input)
            append(all_parameters, filter.get_input_env(input).get_parameters());
    }
}

// The members of each group and their order within floats, switches and
// integers: entry k pairs the master with both sides, and a morph notifies the
// host of its changes in this order.
void VelkoraSynthData::fill_morph_groups()
{
    // Both sides start without a known source; copy_to_morph_side() later replaces the name of the
    // side it writes.
    left_morph_source_names.fill(UNDEFINED_MORPH_SOURCE);
    right_morph_source_names.fill(UNDEFINED_MORPH_SOURCE);

    // Only the master follows its members' edits to write them back into the sides.
    const bool listen = is_master();
    // add() files each member by its type, so one call may mix floats, switches and integers. Only
    // the order among members of the same kind decides which entries are paired.
    const auto join = [listen](MorphGroup& group, std::initializer_list<Parameter*> members)
    {
        for (Parameter* member : members)
            group.add(member, listen);
    };
    // Adds the six morphing envelope parameters in their fixed order, so an envelope takes up the
    // same positions in the master and in both sides.
    const auto join_envelope = [listen](MorphGroup& group, ENVData& env)
    {
        for (Parameter* member : morphing_envelope_parameters(env))
            group.add(member, listen);
    };

    MorphGroup& oscillators = *morph_groups[MORPH_GROUP_OSCILLATORS];
    OSCData& osc_0 = get_osc(0);
    OSCData& osc_1 = get_osc(1);
    OSCData& osc_2 = get_osc(2);
    // Oscillator 0 contributes master_shift where the others contribute their octave, because its
    // own octave follows the played note and has nothing to morph.
    join(oscillators, {&osc_0.wave, &fm->master_shift, &osc_0.fm_power, &osc_1.wave, &osc_1.octave, &osc_1.fm_power,
                       &osc_2.wave, &osc_2.octave, &osc_2.fm_power, &fm->fm_multi, &fm->fm_swing, &fm->fm_phase});
    // Switch entries alternate per oscillator: is_lfo_mod and sync of oscillator 0, then the same
    // two of oscillator 1, and so on.
    for (const auto& osc : oscs)
        join(oscillators, {&osc->is_lfo_mod, &osc->sync});

    MorphGroup& filter_group = *morph_groups[MORPH_GROUP_FILTERS];
    for (int index = 0; index < FILTER_COUNT; ++index)
    {
        FLTData& filter = get_flt(index);
        join(filter_group, {&filter.adsr_lfo_mix, &filter.distortion, &filter.cutoff, &filter.resonance, &filter.output,
                            &filter.pan});
        for (int input = 0; input < FLTData::INPUT_COUNT; ++input)
        {
            join_envelope(filter_group, filter.get_input_env(input));
            join(filter_group, {&filter.input_sustain[input]});
        }
        // LFO number index morphs together with the filter of the same number, so there must be at
        // least as many LFOs as filters.
        join(filter_group, {&get_lfo(index).wave, &get_lfo(index).phase});
        join_envelope(filter_group, filter.get_env());
    }
    // A separate pass keeps the filter switches together in the order shown. Merging it into the
    // loop above could move them relative to the envelope members, and a morph notifies the host
    // in list order.
    for (int index = 0; index < FILTER_COUNT; ++index)
    {
        FLTData& filter = get_flt(index);
        join(filter_group, {&filter.modulate_distortion, &filter.modulate_cutoff, &filter.modulate_resonance,
                            &filter.modulate_pan, &filter.modulate_output});
        for (int input = 0; input < FLTData::INPUT_COUNT; ++input)
            join(filter_group, {&filter.input_hold[input]});
    }
    for (int index = 0; index < FILTER_COUNT; ++index)
        join(filter_group, {&get_flt(index).filter_type, &get_lfo(index).speed});

    MorphGroup& effects = *morph_groups[MORPH_GROUP_EFFECTS];
    join(effects, {&volume});
    join_envelope(effects, *amp_env);
    for (int band = 0; band < EQData::BAND_COUNT; ++band)
    {
        join(effects, {&eq->velocity[band]});
        join_envelope(effects, eq->get_band_env(band));
    }
    join(effects, {&eq->mix, &distortion, &shape, &effect_bypass, &verb->room, &verb->dry_wet, &verb->width, &verb->pan,
                   &delay, &delay_pan, &chr->modulation, &chr->pan});
    for (int band = 0; band < EQData::BAND_COUNT; ++band)
        join(effects, {&eq->hold[band]});
    join(effects, {&delay_reflexion});

    MorphGroup& arpeggiator = *morph_groups[MORPH_GROUP_ARPEGGIATOR];
    // Steps are added whole, so the entries run velocity, step and tune of step 0, then those of
    // step 1.
    for (int step = 0; step < ARPData::STEP_COUNT; ++step)
        join(arpeggiator, {&arp->velocity[step], &arp->step[step], &arp->tune[step]});
    join(arpeggiator,
         {&glide, &arp->connect, &arp->shuffle, &arp->step_offset, &arp->fine_offset, &velocity_glide_time});

    // Ends the recursion: the master creates the copies below, and a copy running this same method
    // leaves here without creating any of its own.
    if (!is_master())
        return;

    // Must come before the loop, which takes the addresses of the groups inside the copies.
    create_morph_copies();
    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
    {
        MorphGroup& morph_group = *morph_groups[static_cast<std::size_t>(group)];
        // Group number group is taken from copy number group on each side. For group 1, that is
        // group 1 of the second left copy and group 1 of the second right copy; the remaining
        // groups of those copies are not used as morph sources here. The slider and switch values
        // are passed along, so the group starts in agreement with them.
        morph_group.set_sources(&get_left_morph_data(group).get_morph_group(group),
                                &get_right_morph_data(group).get_morph_group(group), morph_state[group].get_value(),
                                morph_switch_state[group].get_value() != 0.0f);
        // Needs the complete float list, because it records each smoothed member together with its
        // index in that list.
        morph_group.collect_smoothed_members();
        morph_state[group].add_listener(this);
    }
}

// Creates one complete left and one complete right data set per morph group. Keeping a pair for
// each group lets every group blend between its own two programs, independently of the others.
void VelkoraSynthData::create_morph_copies()
{
    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
    {
        // Passing this as the master is what makes the new object a copy. It gets
        // default-constructed services, and being held by pointer it keeps its address as the
        // vector grows, which the groups' source pointers rely on.
        left_morph_data.push_back(std::make_unique<VelkoraSynthData>(LEFT_MORPH_DATA_ID, SynthDataServices{}, this));
        // Each side starts from the factory default, so a morph has a defined program at both ends
        // before anything is loaded or copied into it.
        left_morph_data.back()->load_factory_default();
        right_morph_data.push_back(std::make_unique<VelkoraSynthData>(RIGHT_MORPH_DATA_ID, SynthDataServices{}, this));
        right_morph_data.back()->load_factory_default();
    }
}

// Lists the parameters that belong to a program. The order is written out by hand and differs from
// all_parameters, and build_automatable_parameters() starts from it, so moving an entry here also
// moves it there.
void VelkoraSynthData::build_program_parameters()
{
    for (const auto& osc : oscs)
    {
        append(program_parameters, {&osc->sync, &osc->wave, &osc->fm_power});
        // The note decides that oscillator's octave; it is never stored.
        if (!osc->follows_note())
            program_parameters.push_back(&osc->octave);
        program_parameters.push_back(&osc->is_lfo_mod);
    }
    append(program_parameters, {&fm->master_shift, &fm->fm_multi, &fm->sync, &fm->fm_swing, &fm->fm_phase});
    for (const auto& lfo : lfos)
        append(program_parameters, lfo->get_parameters());
    for (int index = 0; index < MFO_COUNT; ++index)
    {
        append(program_parameters, get_mfo(index).get_parameters());
        // The row has one switch per morph group but is indexed by modulator, so MFO_COUNT must
        // not exceed MORPH_GROUP_COUNT.
        program_parameters.push_back(&is_morph_modulated[index]);
    }
    for (const auto& filter : filters)
    {
        // For each filter, all input levels, holds and input envelopes come first, then the
        // filter's own envelope, then its remaining parameters.
        for (int input = 0; input < FLTData::INPUT_COUNT; ++input)
        {
            append(program_parameters, {&filter->input_sustain[input], &filter->input_hold[input]});
            append(program_parameters, filter->get_input_env(input).get_parameters());
        }
        append(program_parameters, filter->get_env().get_parameters());
        append(program_parameters,
               {&filter->adsr_lfo_mix, &filter->filter_type, &filter->cutoff, &filter->modulate_cutoff,
                &filter->resonance, &filter->modulate_resonance, &filter->distortion, &filter->modulate_distortion,
                &filter->output, &filter->modulate_output, &filter->pan, &filter->modulate_pan});
    }
    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
        append(program_parameters, {&morph_state[group], &morph_switch_state[group]});
    append(program_parameters, {&shape, &distortion, &delay_reflexion, &delay, &delay_pan, &record_size,
                                &record_release, &verb->room, &verb->width, &verb->dry_wet, &verb->pan,
                                &chr->modulation, &chr->pan, &effect_bypass});
    append(program_parameters, amp_env->get_parameters());
    for (int band = 0; band < EQData::BAND_COUNT; ++band)
    {
        append(program_parameters, {&eq->velocity[band], &eq->hold[band]});
        append(program_parameters, eq->get_band_env(band).get_parameters());
    }
    append(program_parameters, {&eq->mix, &volume, &glide, &velocity_glide_time, &arp->is_on, &arp->is_seq});
    for (int step = 0; step < ARPData::STEP_COUNT; ++step)
        append(program_parameters, {&arp->step[step], &arp->tune[step], &arp->velocity[step]});
    append(program_parameters, {&arp->shuffle, &arp->step_offset, &arp->connect, &arp->fine_offset,
                                &arp->speed_multi, &sync, &speed, &octave_offset, &arp_note_offset});
}

// Lists the settings that are saved but do not belong to a program. The constructor calls this for
// the master alone, so the list stays empty in a copy at that point.
void VelkoraSynthData::build_global_parameters()
{
    append(global_parameters,
           {&stereo, &osci_show_osc_1, &osci_show_osc_2, &osci_show_osc_3, &osci_show_flt_env_1, &osci_show_flt_env_2,
            &osci_show_flt_env_3, &osci_show_flt_1, &osci_show_flt_2, &osci_show_flt_3, &osci_show_eq, &osci_show_out,
            &osci_show_out_env, &osci_show_range, &auto_close_env_popup, &auto_switch_env_popup, &animate_envs,
            &animate_sliders, &animate_arp, &animate_poly, &show_tooltips, &slider_rotary, &slider_sensi_rotary,
            &rotary_velocity_mode_first, &rotary_velocity_mode_second, &only_use_rotary_sliders,
            &slider_sensi_linear, &ui_full_size, &ui_scale_factor, &midi_pickup_offset, &smooth_motor_time,
            &morph_motor_time});
    // The look-and-feel owns LF_1_show_values_always, which the settings file stores.
    if (look_and_feel_settings != nullptr)
        global_parameters.push_back(&look_and_feel_settings->show_values_always);
    // Follows show_values_always, so the entries from here on sit one position later when the
    // look-and-feel settings exist.
    append(global_parameters,
           {&record, &midi_lfo_wave, &midi_lfo_speed, &midi_lfo_offset, &midi_lfo_popup, &midi_env_attack,
            &midi_env_decay, &midi_env_sustain, &midi_env_sustain_time, &midi_env_release, &midi_env_shape,
            &midi_env_popup, &shift});
}

// Takes the program list and rearranges it: master_shift and shift get places of their own, and
// the remaining global controls go to the end. Those controls are absent from the program list, so
// nothing is listed twice.
void VelkoraSynthData::build_automatable_parameters()
{
    automatable_parameters = program_parameters;
    auto& list = automatable_parameters;
    // master_shift must be in the list, as build_program_parameters() ensures, because erasing the
    // end iterator is undefined.
    list.erase(std::find(list.begin(), list.end(), &fm->master_shift));
    // Inserts in front of the found entry, so oscillator 0 reads sync, wave, fm_power,
    // master_shift, is_lfo_mod.
    list.insert(std::find(list.begin(), list.end(), &get_osc(0).is_lfo_mod), &fm->master_shift);
    // Also inserts in front, which puts shift between delay_pan and record_size.
    list.insert(std::find(list.begin(), list.end(), &record_size), &shift);
    append(list, {&midi_pickup_offset, &smooth_motor_time, &morph_motor_time, &record, &midi_lfo_popup,
                  &midi_lfo_wave, &midi_lfo_speed, &midi_lfo_offset, &midi_env_popup, &midi_env_attack,
                  &midi_env_decay, &midi_env_sustain, &midi_env_sustain_time, &midi_env_release, &midi_env_shape});
}

// Collects every pan that set_stereo() switches, in the master and in all morph copies. It needs
// the copies, so it can run only after fill_morph_groups().
void VelkoraSynthData::build_pan_parameters()
{
    // Takes the data object as an argument, so the same selection serves the master and each copy,
    // while the results all go into the master's list.
    auto add_pans_of = [this](VelkoraSynthData& data)
    {
        for (int index = 0; index < FILTER_COUNT; ++index)
            append(pan_parameters, {&data.get_flt(index).pan, &data.get_flt(index).modulate_pan});
        append(pan_parameters, {&data.get_verb().pan, &data.delay_pan, &data.get_chr().pan});
    };
    add_pans_of(*this);
    // With four groups this visits eight copies, so together with the master nine sets of pans are
    // listed.
    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
    {
        add_pans_of(get_left_morph_data(group));
        add_pans_of(get_right_morph_data(group));
    }
}

// The constructor calls this for the master alone, so it registers the master's own parameters and
// none of the copies'.
void VelkoraSynthData::listen_to_parameters()
{
    // The morph sliders are already followed (they joined with the morph sources).
    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
        morph_switch_state[group].add_listener(this);
    // Every other parameter too: an ordinary change of it ends a ramp running on it.
    for (Parameter* parameter : all_parameters)
        parameter->add_listener(this);
}

// Guards the morph entry points: a copy has no sides to blend, and a group below 0 or at
// MORPH_GROUP_COUNT would index past the rows. Callers return without doing anything when this is
// false.
bool VelkoraSynthData::is_morph_group_of_master(int group) const
{
    return is_master() && group >= 0 && group < MORPH_GROUP_COUNT;
}

// Sorts a change by the address of the parameter. A morph switch selects the side of its group and
// is finished; any other parameter first loses a ramp that may still be moving it, and a morph
// slider then moves its group.
void VelkoraSynthData::on_value_changed(Parameter* parameter)
{
    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
    {
        if (parameter == &morph_switch_state[group])
        {
            set_morph_side_from_switch(group);
            return;
        }
    }
    // The ramp is stopped before the morph, because a ramp left running could overwrite the value
    // that was just set.
    stop_running_ramp(*parameter);
    on_value_set_by_automation(parameter);
}

// Does only the morph part of a change and leaves a running ramp alone; on_value_changed() reuses
// it after ending the ramp. For parameters other than the morph sliders it has no effect.
void VelkoraSynthData::on_value_set_by_automation(Parameter* parameter)
{
    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
    {
        if (parameter == &morph_state[group] && is_morph_group_of_master(group))
        {
            // Morphs and side changes of the groups share this lock, so two of them cannot write
            // the members at the same time.
            const juce::ScopedLock lock(morph_lock);
            get_morph_group(group).morph(parameter->get_value());
            return;
        }
    }
}

// Takes no side as an argument but reads the switch, so the switch has to hold its new value
// before this is called: off selects the left side, on the right.
void VelkoraSynthData::set_morph_side_from_switch(int group)
{
    if (!is_morph_group_of_master(group))
        return;
    const juce::ScopedLock lock(morph_lock);
    get_morph_group(group).set_side(is_morph_switch_on(group));
}

// Moves a group to a position, with or without moving its slider. With set_slider false,
// morph_state keeps its old value while the members follow the new position.
void VelkoraSynthData::set_morph_position(int group, float position, bool set_slider)
{
    if (!is_morph_group_of_master(group))
        return;
    // juce::ScopedLock holds a re-entrant CriticalSection, so if setting the slider calls back
    // into on_value_changed() on this thread, the second lock there does not block.
    const juce::ScopedLock lock(morph_lock);
    if (set_slider)
    {
        // Ended before the slider is set, so the ramp does not pull it away from the new position.
        stop_running_ramp(morph_state[group]);
        morph_state[group].set_value(position);
    }
    get_morph_group(group).morph(position);
}

// The range is tested before the row is indexed, so an invalid group simply reads as off. Unlike
// the morph methods, this one also answers for a copy.
bool VelkoraSynthData::is_morph_switch_on(int group) const
{
    return group >= 0 && group < MORPH_GROUP_COUNT && morph_switch_state[group].get_value() != 0.0f;
}

// Starts the glide in every group and returns; the groups' own timers carry it out. A copy returns
// at once because its groups have no sources.
void VelkoraSynthData::remorph_all_smoothly()
{
    if (!is_master())
        return;
    for (auto& group : morph_groups)
        group->remorph_smoothly();
}

// Stores the master's current values of one group into its left or right side, which makes that
// side reproduce the sound as it is now. Values, modulation amounts, switches and integers are all
// taken over; the master's own members change only if a remorph is requested.
void VelkoraSynthData::copy_to_morph_side(int group, bool right, bool remorph)
{
    if (!is_morph_group_of_master(group))
        return;
    // The side no longer matches a loaded program, so its name is replaced with the one for user
    // content.
    set_morph_source_name(group, right, USER_MORPH_SOURCE);

    const MorphGroup& source = get_morph_group(group);
    // Picks the copy that serves this group on the chosen side; its group of the same number has
    // its members in the same order as the master's.
    VelkoraSynthData& side = right ? get_right_morph_data(group) : get_left_morph_data(group);
    const MorphGroup& target = side.get_morph_group(group);

    copy_entries(source.get_morph_params(), target.get_morph_params());
    const std::size_t float_count = std::min(source.get_morph_params().size(), target.get_morph_params().size());
    // A second pass over the same float pairs, since copy_entries() transfers values only. Entries
    // without modulation are skipped.
    for (std::size_t k = 0; k < float_count; ++k)
    {
        const Parameter& from = *source.get_morph_params()[k];
        if (!from.has_modulation())
            continue;
        // An amount closer to zero than the snap distance is stored as exactly 0, and the rest is
        // limited to the range from -1 to 1, so 1.2 would be stored as 1.
        float amount = from.get_modulation_amount();
        if (std::abs(amount) < PARAMETER_SNAP_DISTANCE)
            amount = 0.0f;
        target.get_morph_params()[k]->set_modulation_amount_silently(
            std::clamp(amount, MODULATION_MIN, MODULATION_MAX));
    }
    copy_entries(source.get_switch_params(), target.get_switch_params());
    copy_entries(source.get_int_params(), target.get_int_params());

    // Glides all groups to their blended targets, not just the one whose side was written.
    if (remorph)
        remorph_all_smoothly();
}

// Enables or disables the pan controls of the master and of every morph copy along with the stereo
// switch.
void VelkoraSynthData::set_stereo(bool state)
{
    // The flags are set before the switch, so a listener that reacts to the stereo change already
    // finds them updated.
    for (Parameter* pan : pan_parameters)
        pan->get_runtime_info().enabled = state;
    stereo.set_value(state ? 1.0f : 0.0f);
}

// The group is used as an index without a range check, so it must lie between 0 and
// MORPH_GROUP_COUNT - 1. The result refers to the stored name and shows a later change made by
// set_morph_source_name().
const juce::String& VelkoraSynthData::get_morph_source_name(int group, bool right) const
{
    const auto index = static_cast<std::size_t>(group);
    return right ? right_morph_source_names[index] : left_morph_source_names[index];
}

// Changes the name only; the values of the side stay as they are. The group must be in range here
// as well, which copy_to_morph_side() checks before calling.
void VelkoraSynthData::set_morph_source_name(int group, bool right, const juce::String& name)
{
    const auto index = static_cast<std::size_t>(group);
    (right ? right_morph_source_names : left_morph_source_names)[index] = name;
}
}  // namespace velkora
