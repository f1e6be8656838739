#pragma once

#include "data/ARPData.h"
#include "data/CHRData.h"
#include "data/ENVData.h"
#include "data/EQData.h"
#include "data/FLTData.h"
#include "data/FMData.h"
#include "data/LFOData.h"
#include "data/LookAndFeelSettings.h"
#include "data/MorphGroup.h"
#include "data/OSCData.h"
#include "data/ParameterArray.h"
#include "data/TreeParameter.h"
#include "data/VERBData.h"
#include "files/ProgramLibrary.h"
#include "files/SettingsFiles.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterListener.h"
#include "parameters/SmoothManager.h"
#include "parameters/SmoothedParameter.h"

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

// The objects an instance shares with the processor and the engine; a default
// one means none (the morph copies, and tests that need no engine).
struct SynthDataServices
{
    UiLookAndFeel* look_and_feel = nullptr;
    VelkoraAudioProcessor* audio_processor = nullptr;
    RuntimeNotifyer* runtime_notifyer = nullptr;
    RuntimeInfo* runtime_info = nullptr;
    EngineBuffers* engine_buffers = nullptr;
};

// The whole sound plus the persistent editor settings as one tree of parameters.
// The processor owns the master (id 2); the master owns a left (id 0) and a
// right (id 1) copy per morph group, which hold the two programs the group
// blends between. Only the master smooths, owns the lookup tables and listens.
// Program files and banks are its ProgramLibrary's, settings and themes its
// SettingsFiles'; the operations below forward to them.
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
    static constexpr int BANK_COUNT = ProgramLibrary::BANK_COUNT;
    static constexpr int RESTORE_TIME_MS_DEFAULT = SettingsFiles::RESTORE_TIME_MS_DEFAULT;
    static constexpr const char* UNDEFINED_MORPH_SOURCE = "UNDEFINED";
    static constexpr const char* USER_MORPH_SOURCE = "USER";

    // Copies get no shared objects and the master as master.
    explicit VelkoraSynthData(int id, const SynthDataServices& services = {}, VelkoraSynthData* master = nullptr);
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
    bool load_program_to_morph_side(int group, bool right, int bank, int program)
    {
        return library.load_program_to_morph_side(group, right, bank, program);
    }

    // Program serialisation (see ProgramLibrary for the element format). The
    // master writes and reads its eight copies as children.
    static void write_parameter(juce::XmlElement& element, const Parameter& parameter)
    {
        ProgramLibrary::write_parameter(element, parameter);
    }
    static void read_parameter(const juce::XmlElement& element, Parameter& parameter)
    {
        ProgramLibrary::read_parameter(element, parameter);
    }
    void write_to(juce::XmlElement& element);
    void read_from(const juce::XmlElement* element);

    // Program files and banks: forwarded to the program library.
    static juce::File bank_folder(const juce::String& bank) { return ProgramLibrary::bank_folder(bank); }
    static juce::File program_file(const juce::String& bank, const juce::String& name)
    {
        return ProgramLibrary::program_file(bank, name);
    }
    static bool is_program_root(const juce::XmlElement& element) { return ProgramLibrary::is_program_root(element); }
    bool save_program(const juce::String& bank, const juce::String& name) { return library.save_program(bank, name); }
    bool load_program(const juce::String& bank, const juce::String& name) { return library.load_program(bank, name); }
    void scan_banks() { library.scan_banks(); }
    void select_bank(int bank) { library.select_bank(bank); }
    void select_program(int program) { library.select_program(program); }
    void select_program_absolute(int absolute) { library.select_program_absolute(absolute); }
    juce::String program_name_at(int absolute) const { return library.program_name_at(absolute); }
    int get_program_count(int bank) const { return library.get_program_count(bank); }
    bool load_selected_program() { return library.load_selected_program(); }
    bool next_program() { return library.next_program(); }
    bool previous_program() { return library.previous_program(); }
    bool replace_selected_program() { return library.replace_selected_program(); }
    bool create_program(const juce::String& name) { return library.create_program(name); }
    bool rename_selected_program(const juce::String& name) { return library.rename_selected_program(name); }
    // Moves the selected program's file to the data folder's "Trash".
    bool delete_selected_program() { return library.delete_selected_program(); }
    void load_factory_default() { library.load_factory_default(); }
    void set_current_program_info(const juce::String& program, const juce::String& bank)
    {
        library.set_current_program_info(program, bank);
    }
    juce::String unique_program_name(const juce::String& bank, const juce::String& name) const
    {
        return library.unique_program_name(bank, name);
    }
    // First use: unpacks the factory banks and themes into the data folder
    // unless "version.cfg" is there, then scans the banks.
    void unpack_factory_content_once() { library.unpack_factory_content_once(); }
    void set_program_display_name(const juce::String& name) { library.set_program_display_name(name); }
    ProgramLibrary& get_program_library() { return library; }

    // Global settings and colour themes (master): forwarded to the settings files.
    static juce::File settings_file() { return SettingsFiles::settings_file(); }
    static juce::File themes_folder() { return SettingsFiles::themes_folder(); }
    static juce::File theme_file(const juce::String& name) { return SettingsFiles::theme_file(name); }
    void write_colours(juce::XmlElement& element) const { settings.write_colours(element); }
    void read_colours(const juce::XmlElement& element) { settings.read_colours(element); }
    const juce::StringArray& scan_themes() { return settings.scan_themes(); }
    bool create_theme(const juce::String& name) { return settings.create_theme(name); }
    bool save_theme(const juce::String& name) { return settings.save_theme(name); }
    bool load_theme(const juce::String& name) { return settings.load_theme(name); }
    juce::String unique_theme_name(const juce::String& name) const { return settings.unique_theme_name(name); }
    void save_settings() { settings.save_settings(); }
    // First use, then the settings file; a missing or foreign file keeps the defaults.
    void load_settings() { settings.load_settings(); }
    const juce::StringArray& get_theme_names() const { return settings.get_theme_names(); }
    void set_current_theme_name(const juce::String& name) { settings.set_current_theme_name(name); }
    // Null in the copies.
    LookAndFeelSettings* get_look_and_feel_settings() const { return look_and_feel_settings.get(); }
    const juce::String& get_last_program_name() const { return library.get_last_program_name(); }
    const juce::String& get_last_bank_name() const { return library.get_last_bank_name(); }

    // Enables or disables every pan parameter, values untouched, then stores the switch.
    void set_stereo(bool state);

    int get_id() const { return id; }
    bool is_master() const { return id == MASTER_DATA_ID; }
    VelkoraSynthData* get_master() const { return master; }
    UiLookAndFeel* get_look_and_feel() const { return services.look_and_feel; }
    VelkoraAudioProcessor* get_audio_processor() const { return services.audio_processor; }
    RuntimeNotifyer* get_runtime_notifyer() const { return services.runtime_notifyer; }
    RuntimeInfo* get_runtime_info() const { return services.runtime_info; }
    EngineBuffers* get_engine_buffers() const { return services.engine_buffers; }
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

    const juce::String& get_current_theme_name() const { return settings.get_current_theme_name(); }
    const juce::String& get_program_display_name() const { return library.get_program_display_name(); }
    const juce::String& get_error_name() const { return library.get_error_name(); }
    const std::array<juce::String, BANK_COUNT>& get_bank_names() const { return library.get_bank_names(); }
    const std::array<juce::StringArray, BANK_COUNT>& get_program_names() const { return library.get_program_names(); }
    int get_current_bank() const { return library.get_current_bank(); }
    int get_current_program() const { return library.get_current_program(); }
    int get_current_program_absolute() const { return library.get_current_program_absolute(); }
    // See ProgramLibrary: published after the flag of the same change.
    int get_program_change_counter() const { return library.get_program_change_counter(); }
    int get_program_info_counter() const { return library.get_program_info_counter(); }
    // Whether the arpeggiator ran when the last program change began.
    bool get_arp_was_running() const { return library.get_arp_was_running(); }
    int get_restore_time_ms() const { return settings.get_restore_time_ms(); }
    // Set by a program load, cleared by the engine once it has stopped the morph glides.
    std::atomic<bool>& get_program_loaded_flag() { return program_loaded_flag; }
    // The processor's microtuning state; null where no processor owns this data.
    TuningState* get_tuning_state() const { return tuning_state; }
    void set_tuning_state(TuningState* state) { tuning_state = state; }

private:
    const int id;
    VelkoraSynthData* const master;
    const SynthDataServices services;
    // Every parameter this instance owns: the tree parameters below join as they
    // are built, the sections' parameters as build_groups creates them.
    std::vector<Parameter*> all_parameters;

    std::unique_ptr<SmoothManager> smooth_manager;
    // The editor's colours and interface switches; the settings file stores them.
    std::unique_ptr<LookAndFeelSettings> look_and_feel_settings;
    std::vector<float> sine_table;
    std::vector<float> cosine_table;
    std::vector<float> exp_table;

public:
    // Global and effect parameters; all parameters of this block join the tree.
    TreeParameter<BoolParameter> stereo;
    TreeParameter<Parameter> volume;
    SmoothedParameter volume_smoothed;
    TreeParameter<Parameter> glide;
    SmoothedParameter glide_smoothed;
    TreeParameter<Parameter> delay;
    SmoothedParameter delay_smoothed;
    TreeParameter<Parameter> delay_pan;
    SmoothedParameter delay_pan_smoothed;
    TreeParameter<IntParameter> delay_reflexion;
    TreeParameter<IntParameter> record_size;
    TreeParameter<Parameter> record_release;
    SmoothedParameter record_release_smoothed;
    TreeParameter<BoolParameter> record;
    TreeParameter<Parameter> effect_bypass;
    SmoothedParameter effect_bypass_smoothed;
    TreeParameter<Parameter> shape;
    SmoothedParameter shape_smoothed;
    TreeParameter<Parameter> distortion;
    SmoothedParameter distortion_smoothed;
    TreeParameter<IntParameter> octave_offset;
    TreeParameter<IntParameter> arp_note_offset;
    TreeParameter<BoolParameter> sync;
    TreeParameter<Parameter> speed;
    TreeParameter<IntParameter> smooth_motor_time;
    TreeParameter<IntParameter> velocity_glide_time;
    TreeParameter<BoolParameter> shift;
    TreeParameter<Parameter> midi_pickup_offset;

    // Editor and global settings.
    TreeParameter<BoolParameter> osci_show_osc_1;
    TreeParameter<BoolParameter> osci_show_osc_2;
    TreeParameter<BoolParameter> osci_show_osc_3;
    TreeParameter<BoolParameter> osci_show_flt_env_1;
    TreeParameter<BoolParameter> osci_show_flt_env_2;
    TreeParameter<BoolParameter> osci_show_flt_env_3;
    TreeParameter<BoolParameter> osci_show_flt_1;
    TreeParameter<BoolParameter> osci_show_flt_2;
    TreeParameter<BoolParameter> osci_show_flt_3;
    TreeParameter<BoolParameter> osci_show_eq;
    TreeParameter<BoolParameter> osci_show_out;
    TreeParameter<BoolParameter> osci_show_out_env;
    TreeParameter<Parameter> osci_show_range;
    TreeParameter<BoolParameter> auto_close_env_popup;
    TreeParameter<BoolParameter> auto_switch_env_popup;
    TreeParameter<BoolParameter> is_osci_open;
    TreeParameter<BoolParameter> arp_on_always;
    TreeParameter<BoolParameter> arp_off_always;
    TreeParameter<BoolParameter> animate_envs;
    TreeParameter<BoolParameter> animate_sliders;
    TreeParameter<BoolParameter> animate_arp;
    TreeParameter<BoolParameter> animate_poly;
    TreeParameter<BoolParameter> show_tooltips;
    TreeParameter<BoolParameter> slider_rotary;
    TreeParameter<IntParameter> slider_sensi_rotary;
    TreeParameter<IntParameter> slider_sensi_linear;
    // Two switches under one persistent name; both read and write that attribute.
    TreeParameter<BoolParameter> rotary_velocity_mode_first;
    TreeParameter<BoolParameter> rotary_velocity_mode_second;
    TreeParameter<BoolParameter> only_use_rotary_sliders;
    TreeParameter<BoolParameter> ui_full_size;
    TreeParameter<Parameter> ui_scale_factor;

    // MIDI controls of the envelope and LFO popups.
    TreeParameter<Parameter> midi_lfo_wave;
    TreeParameter<IntParameter> midi_lfo_speed;
    TreeParameter<Parameter> midi_lfo_offset;
    TreeParameter<IntParameter> midi_lfo_popup;
    TreeParameter<Parameter> midi_env_attack;
    TreeParameter<Parameter> midi_env_decay;
    TreeParameter<Parameter> midi_env_sustain;
    TreeParameter<Parameter> midi_env_sustain_time;
    TreeParameter<Parameter> midi_env_release;
    TreeParameter<Parameter> midi_env_shape;
    TreeParameter<IntParameter> midi_env_popup;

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
    // Joins the tree after the morph rows (build_groups).
    IntParameter morph_motor_time;

private:
    void build_groups();
    void fill_morph_groups();
    void create_morph_copies();
    void build_program_parameters();
    void build_global_parameters();
    void build_automatable_parameters();
    void build_pan_parameters();
    void listen_to_parameters();
    bool is_morph_group_of_master(int group) const;
    // After a program was read: controllers with feedback follow it.
    void after_program_read();
    void keep_written_member_values(const juce::XmlElement& element);

    std::vector<Parameter*> program_parameters;
    std::vector<Parameter*> global_parameters;
    std::vector<Parameter*> saveable_parameters;
    std::vector<Parameter*> automatable_parameters;
    std::vector<Parameter*> pan_parameters;

    std::array<std::unique_ptr<MorphGroup>, MORPH_GROUP_COUNT> morph_groups;
    std::array<juce::String, MORPH_GROUP_COUNT> left_morph_source_names;
    std::array<juce::String, MORPH_GROUP_COUNT> right_morph_source_names;
    juce::CriticalSection morph_lock;
    std::vector<std::unique_ptr<VelkoraSynthData>> left_morph_data;
    std::vector<std::unique_ptr<VelkoraSynthData>> right_morph_data;

    ProgramLibrary library{*this};
    SettingsFiles settings{*this};
    TuningState* tuning_state = nullptr;
    std::atomic<bool> program_loaded_flag{false};
};
}  // namespace velkora
