#pragma once

#include "ARPData.h"
#include "CHRData.h"
#include "ENVData.h"
#include "EQData.h"
#include "FLTData.h"
#include "FMData.h"
#include "LFOData.h"
#include "LookAndFeelSettings.h"
#include "MorphGroup.h"
#include "OSCData.h"
#include "ParameterArray.h"
#include "VERBData.h"

#include "../parameters/Parameter.h"
#include "../parameters/ParameterListener.h"
#include "../parameters/SmoothManager.h"
#include "../parameters/SmoothedParameter.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace velkora
{
class EngineBuffers;
class RuntimeInfo;
struct TuningState;
class RuntimeNotifyer;
class UiLookAndFeel;
class VelkoraAudioProcessor;

constexpr int LEFT_MORPH_DATA_ID = 0;
constexpr int RIGHT_MORPH_DATA_ID = 1;
constexpr int MASTER_DATA_ID = 2;

enum MorphGroupIndex
{
    MORPH_GROUP_OSCILLATORS = 0,
    MORPH_GROUP_FILTERS = 1,
    MORPH_GROUP_EFFECTS = 2,
    MORPH_GROUP_ARPEGGIATOR = 3,
    MORPH_GROUP_COUNT = 4,
};

// The whole sound plus the persistent editor settings as one tree of parameters.
// The processor owns the master (id 2); the master owns a left (id 0) and a
// right (id 1) copy per morph group, which hold the two programs the group
// blends between. Only the master smooths, owns the lookup tables and listens.
//
// Members are declared in construction order: smoothers register with the
// manager, and are destroyed before it and before their parameters.
class VelkoraSynthData : public ParameterListener
{
public:
    static constexpr int OSCILLATOR_COUNT = 3;
    static constexpr int FILTER_COUNT = 3;
    static constexpr int LFO_COUNT = 3;
    static constexpr int MFO_COUNT = MORPH_GROUP_COUNT;
    static constexpr int AMP_ENVELOPE_ID = 3;
    static constexpr int BANK_COUNT = 26;
    static constexpr int RESTORE_TIME_MS_DEFAULT = 1500;
    static constexpr const char* UNDEFINED_MORPH_SOURCE = "UNDEFINED";
    static constexpr const char* USER_MORPH_SOURCE = "USER";

    // Copies get null for every shared object and the master as master.
    VelkoraSynthData(int id, UiLookAndFeel* look_and_feel, VelkoraAudioProcessor* audio_processor,
                     RuntimeNotifyer* runtime_notifyer, RuntimeInfo* runtime_info, EngineBuffers* engine_buffers,
                     VelkoraSynthData* master);
    ~VelkoraSynthData() override;

    // Master only: the morph switches pick a side, the morph sliders morph, and
    // any other ordinary change ends a ramp running on that parameter.
    void on_value_changed(Parameter* parameter) override;
    void on_value_set_by_automation(Parameter* parameter) override;

    // Morph operations of the master; groups outside 0 to 3 are ignored.
    void set_morph_side_from_switch(int group);
    void set_morph_position(int group, float position, bool set_slider);
    bool is_morph_switch_on(int group) const;
    void remorph_all_smoothly();
    void copy_to_morph_side(int group, bool right, bool remorph);
    // Loads a bank's program into one side of a morph group; false when it cannot be read.
    bool load_program_to_morph_side(int group, bool right, int bank, int program);

    // Program serialisation: only values that differ from the defaults are
    // written; absent attributes read as defaults. The master writes and reads
    // its eight copies as children.
    static void write_parameter(juce::XmlElement& element, const Parameter& parameter);
    static void read_parameter(const juce::XmlElement& element, Parameter& parameter);
    void write_to(juce::XmlElement& element);
    void read_from(const juce::XmlElement* element);

    // Banks "A" to "Z" under the data folder, one program file per program (master).
    static juce::File bank_folder(const juce::String& bank);
    static juce::File program_file(const juce::String& bank, const juce::String& name);
    static bool is_program_root(const juce::XmlElement& element);
    bool save_program(const juce::String& bank, const juce::String& name);
    bool load_program(const juce::String& bank, const juce::String& name);
    void scan_banks();
    void select_bank(int bank);
    void select_program(int program);
    void select_program_absolute(int absolute);
    juce::String program_name_at(int absolute) const;
    int get_program_count(int bank) const;
    bool load_selected_program();
    bool next_program();
    bool previous_program();
    bool replace_selected_program();
    bool create_program(const juce::String& name);
    bool rename_selected_program(const juce::String& name);
    // Moves the selected program's file to the data folder's "Trash".
    bool delete_selected_program();
    void load_factory_default();
    void set_current_program_info(const juce::String& program, const juce::String& bank);
    juce::String unique_program_name(const juce::String& bank, const juce::String& name) const;
    // First use: unpacks the factory banks and themes into the data folder
    // unless "version.cfg" is there, then scans the banks.
    void unpack_factory_content_once();
    void set_program_display_name(const juce::String& name) { program_display_name = name; }

    // Global settings and colour themes (master). Theme names become file
    // names and are refused when unsafe (see is_safe_file_name).
    static juce::File settings_file();
    static juce::File themes_folder();
    static juce::File theme_file(const juce::String& name);
    void write_colours(juce::XmlElement& element) const;
    void read_colours(const juce::XmlElement& element);
    const juce::StringArray& scan_themes();
    bool create_theme(const juce::String& name);
    bool save_theme(const juce::String& name);
    bool load_theme(const juce::String& name);
    juce::String unique_theme_name(const juce::String& name) const;
    void save_settings();
    // First use, then the settings file; a missing or foreign file keeps the defaults.
    void load_settings();
    const juce::StringArray& get_theme_names() const { return theme_names; }
    void set_current_theme_name(const juce::String& name) { current_theme_name = name; }
    // Null in the copies.
    LookAndFeelSettings* get_look_and_feel_settings() const { return look_and_feel_settings.get(); }
    const juce::String& get_last_program_name() const { return last_program_name; }
    const juce::String& get_last_bank_name() const { return last_bank_name; }

    // Enables or disables every pan parameter, values untouched, then stores the switch.
    void set_stereo(bool state);

    int get_id() const { return id; }
    bool is_master() const { return id == MASTER_DATA_ID; }
    VelkoraSynthData* get_master() const { return master; }
    UiLookAndFeel* get_look_and_feel() const { return look_and_feel; }
    VelkoraAudioProcessor* get_audio_processor() const { return audio_processor; }
    RuntimeNotifyer* get_runtime_notifyer() const { return runtime_notifyer; }
    RuntimeInfo* get_runtime_info() const { return runtime_info; }
    EngineBuffers* get_engine_buffers() const { return engine_buffers; }
    // Null in the copies.
    SmoothManager* get_smooth_manager() const { return smooth_manager.get(); }
    // Empty in the copies.
    const std::vector<float>& get_sine_table() const { return sine_table; }
    const std::vector<float>& get_cosine_table() const { return cosine_table; }
    const std::vector<float>& get_exp_table() const { return exp_table; }

    ENVData& get_amp_env() const { return *amp_env; }
    LFOData& get_lfo(int index) const { return *lfos[static_cast<std::size_t>(index)]; }
    LFOData& get_mfo(int index) const { return *mfos[static_cast<std::size_t>(index)]; }
    OSCData& get_osc(int index) const { return *oscs[static_cast<std::size_t>(index)]; }
    FMData& get_fm() const { return *fm; }
    FLTData& get_flt(int index) const { return *filters[static_cast<std::size_t>(index)]; }
    EQData& get_eq() const { return *eq; }
    ARPData& get_arp() const { return *arp; }
    VERBData& get_verb() const { return *verb; }
    CHRData& get_chr() const { return *chr; }

    // The order of program files and of the state chunk.
    const std::vector<Parameter*>& get_program_parameters() const { return program_parameters; }
    // The order of the settings file (master).
    const std::vector<Parameter*>& get_global_parameters() const { return global_parameters; }
    const std::vector<Parameter*>& get_saveable_parameters() const { return saveable_parameters; }
    // The order the host parameter list is built from (master).
    const std::vector<Parameter*>& get_automatable_parameters() const { return automatable_parameters; }
    // Pan parameters of the master and of all eight copies (master).
    const std::vector<Parameter*>& get_pan_parameters() const { return pan_parameters; }
    // Every parameter this instance owns, in construction order.
    const std::vector<Parameter*>& get_all_parameters() const { return all_parameters; }

    MorphGroup& get_morph_group(int group) const { return *morph_groups[static_cast<std::size_t>(group)]; }
    VelkoraSynthData& get_left_morph_data(int group) const { return *left_morph_data[static_cast<std::size_t>(group)]; }
    VelkoraSynthData& get_right_morph_data(int group) const
    {
        return *right_morph_data[static_cast<std::size_t>(group)];
    }
    const juce::String& get_morph_source_name(int group, bool right) const;
    void set_morph_source_name(int group, bool right, const juce::String& name);
    // Recursive: morphing, side switching and program loading nest under it.
    juce::CriticalSection& get_morph_lock() { return morph_lock; }

    const juce::String& get_current_theme_name() const { return current_theme_name; }
    const juce::String& get_program_display_name() const { return program_display_name; }
    const juce::String& get_error_name() const { return error_name; }
    const std::array<juce::String, BANK_COUNT>& get_bank_names() const { return bank_names; }
    const std::array<juce::StringArray, BANK_COUNT>& get_program_names() const { return program_names; }
    int get_current_bank() const { return current_bank; }
    int get_current_program() const { return current_program; }
    int get_current_program_absolute() const { return current_program_absolute; }
    // Written by whichever thread loads a program, read by the audio thread:
    // the counter is published after the flag, so a reader that sees a new
    // count also sees the flag of that change.
    int get_program_change_counter() const { return program_change_counter.load(std::memory_order_acquire); }
    // Whether the arpeggiator ran when the last program change began.
    bool get_arp_was_running() const { return arp_was_running.load(std::memory_order_relaxed); }
    int get_restore_time_ms() const { return restore_time_ms; }
    // Set by a program load, cleared by the engine once it has stopped the morph glides.
    std::atomic<bool>& get_program_loaded_flag() { return program_loaded_flag; }
    // The processor's microtuning state; null where no processor owns this data.
    TuningState* get_tuning_state() const { return tuning_state; }
    void set_tuning_state(TuningState* state) { tuning_state = state; }

private:
    const int id;
    VelkoraSynthData* const master;
    UiLookAndFeel* const look_and_feel;
    VelkoraAudioProcessor* const audio_processor;
    RuntimeNotifyer* const runtime_notifyer;
    RuntimeInfo* const runtime_info;
    EngineBuffers* const engine_buffers;

    std::unique_ptr<SmoothManager> smooth_manager;
    // The editor's colours and interface switches; the settings file stores them.
    std::unique_ptr<LookAndFeelSettings> look_and_feel_settings;
    std::vector<float> sine_table;
    std::vector<float> cosine_table;
    std::vector<float> exp_table;

public:
    // Global and effect parameters.
    BoolParameter stereo;
    Parameter volume;
    SmoothedParameter volume_smoothed;
    Parameter glide;
    SmoothedParameter glide_smoothed;
    Parameter delay;
    SmoothedParameter delay_smoothed;
    Parameter delay_pan;
    SmoothedParameter delay_pan_smoothed;
    IntParameter delay_reflexion;
    IntParameter record_size;
    Parameter record_release;
    SmoothedParameter record_release_smoothed;
    BoolParameter record;
    Parameter effect_bypass;
    SmoothedParameter effect_bypass_smoothed;
    Parameter shape;
    SmoothedParameter shape_smoothed;
    Parameter distortion;
    SmoothedParameter distortion_smoothed;
    IntParameter octave_offset;
    IntParameter arp_note_offset;
    BoolParameter sync;
    Parameter speed;
    IntParameter smooth_motor_time;
    IntParameter velocity_glide_time;
    BoolParameter shift;
    Parameter midi_pickup_offset;

    // Editor and global settings.
    BoolParameter osci_show_osc_1;
    BoolParameter osci_show_osc_2;
    BoolParameter osci_show_osc_3;
    BoolParameter osci_show_flt_env_1;
    BoolParameter osci_show_flt_env_2;
    BoolParameter osci_show_flt_env_3;
    BoolParameter osci_show_flt_1;
    BoolParameter osci_show_flt_2;
    BoolParameter osci_show_flt_3;
    BoolParameter osci_show_eq;
    BoolParameter osci_show_out;
    BoolParameter osci_show_out_env;
    Parameter osci_show_range;
    BoolParameter auto_close_env_popup;
    BoolParameter auto_switch_env_popup;
    BoolParameter is_osci_open;
    BoolParameter arp_on_always;
    BoolParameter arp_off_always;
    BoolParameter animate_envs;
    BoolParameter animate_sliders;
    BoolParameter animate_arp;
    BoolParameter animate_poly;
    BoolParameter show_tooltips;
    BoolParameter slider_rotary;
    IntParameter slider_sensi_rotary;
    IntParameter slider_sensi_linear;
    // Two switches under one persistent name; both read and write that attribute.
    BoolParameter rotary_velocity_mode_first;
    BoolParameter rotary_velocity_mode_second;
    BoolParameter only_use_rotary_sliders;
    BoolParameter ui_full_size;
    Parameter ui_scale_factor;

    // MIDI controls of the envelope and LFO popups.
    Parameter midi_lfo_wave;
    IntParameter midi_lfo_speed;
    Parameter midi_lfo_offset;
    IntParameter midi_lfo_popup;
    Parameter midi_env_attack;
    Parameter midi_env_decay;
    Parameter midi_env_sustain;
    Parameter midi_env_sustain_time;
    Parameter midi_env_release;
    Parameter midi_env_shape;
    IntParameter midi_env_popup;

private:
    std::unique_ptr<ENVData> amp_env;
    std::vector<std::unique_ptr<LFOData>> lfos;
    std::vector<std::unique_ptr<LFOData>> mfos;
    std::vector<std::unique_ptr<OSCData>> oscs;
    std::unique_ptr<FMData> fm;
    std::vector<std::unique_ptr<FLTData>> filters;
    std::unique_ptr<EQData> eq;
    std::unique_ptr<ARPData> arp;
    std::unique_ptr<VERBData> verb;
    std::unique_ptr<CHRData> chr;

public:
    // Morph controls, one per morph group.
    ParameterArray<Parameter> morph_state;
    ParameterArray<BoolParameter> is_morph_modulated;
    ParameterArray<Parameter> mfo_power;
    ParameterArray<BoolParameter> morph_switch_state;
    IntParameter morph_motor_time;

private:
    void build_groups();
    void fill_morph_groups();
    void create_morph_copies();
    void build_program_parameters();
    void build_global_parameters();
    void build_automatable_parameters();
    void build_pan_parameters();
    void collect_all_parameters();
    void listen_to_parameters();
    bool is_morph_group_of_master(int group) const;
    // The look-and-feel owns LF_1_show_values_always, which the settings file stores.
    Parameter* get_show_values_always() const;
    void recompute_program_absolute();
    void record_program_values();
    juce::String selected_program_name() const;
    // Called after a program was read: the seam for controller feedback.
    void after_program_read();
    void keep_written_member_values(const juce::XmlElement& element);

    std::vector<Parameter*> program_parameters;
    std::vector<Parameter*> global_parameters;
    std::vector<Parameter*> saveable_parameters;
    std::vector<Parameter*> automatable_parameters;
    std::vector<Parameter*> pan_parameters;
    std::vector<Parameter*> all_parameters;

    std::array<std::unique_ptr<MorphGroup>, MORPH_GROUP_COUNT> morph_groups;
    std::array<juce::String, MORPH_GROUP_COUNT> left_morph_source_names;
    std::array<juce::String, MORPH_GROUP_COUNT> right_morph_source_names;
    juce::CriticalSection morph_lock;
    std::vector<std::unique_ptr<VelkoraSynthData>> left_morph_data;
    std::vector<std::unique_ptr<VelkoraSynthData>> right_morph_data;

    juce::String current_theme_name = "DARK";
    juce::StringArray theme_names;
    juce::String program_display_name = "NO PROGRAM SELECTED";
    juce::String error_name = "ERROR";
    std::array<juce::String, BANK_COUNT> bank_names;
    std::array<juce::StringArray, BANK_COUNT> program_names;
    int current_bank = 0;
    int current_program = -1;
    int current_program_absolute = -1;
    juce::String last_program_name;
    juce::String last_bank_name;
    std::atomic<int> program_change_counter{-3};
    std::atomic<bool> arp_was_running{false};
    TuningState* tuning_state = nullptr;
    std::atomic<bool> program_loaded_flag{false};
    int restore_time_ms = RESTORE_TIME_MS_DEFAULT;
    std::unique_ptr<juce::XmlElement> factory_program;
};
}  // namespace velkora
