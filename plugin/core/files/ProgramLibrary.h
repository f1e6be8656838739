#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

namespace velkora
{
class Parameter;
struct ParameterInfo;
class VelkoraSynthData;

// The program element format, the banks "A" to "Z" under the data folder (one
// file per program) and the selection the editor's and host's program
// controls move. Every instance has one; the master's does the scanning and
// hands the listing to the copies.
class ProgramLibrary
{
public:
    static constexpr int BANK_COUNT = 26;

    explicit ProgramLibrary(VelkoraSynthData& data);

    // Only values that differ from the defaults are written; absent attributes
    // read as defaults.
    static void write_parameter(juce::XmlElement& element, const Parameter& parameter);
    static void read_parameter(const juce::XmlElement& element, Parameter& parameter);
    // The stored value (or modulation amount) of a parameter, its default when
    // absent; a hostile file may hold "nan" or "inf", and neither may reach the sound.
    static float stored_value(const juce::XmlElement& element, const ParameterInfo& info);
    static float stored_modulation(const juce::XmlElement& element, const ParameterInfo& info);
    static juce::String morph_source_attribute(bool right, int group);
    static juce::String morph_child_name(bool right, int group);
    static const char* factory_source_name();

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
    bool delete_selected_program();
    void load_factory_default();
    bool load_program_to_morph_side(int group, bool right, int bank, int program);
    void set_current_program_info(const juce::String& program, const juce::String& bank);
    // After a program was written or read: its values become the program values
    // and it becomes the current program.
    void take_as_current_program();
    juce::String unique_program_name(const juce::String& bank, const juce::String& name) const;
    void unpack_factory_content_once();

    void set_program_display_name(const juce::String& name) { program_display_name = name; }
    const juce::String& get_program_display_name() const { return program_display_name; }
    const juce::String& get_error_name() const { return error_name; }
    const std::array<juce::String, BANK_COUNT>& get_bank_names() const { return bank_names; }
    const std::array<juce::StringArray, BANK_COUNT>& get_program_names() const { return program_names; }
    int get_current_bank() const { return current_bank; }
    int get_current_program() const { return current_program; }
    int get_current_program_absolute() const { return current_program_absolute; }
    const juce::String& get_last_program_name() const { return last_program_name; }
    const juce::String& get_last_bank_name() const { return last_bank_name; }
    // Written by whichever thread loads a program, read by the audio thread:
    // the counter is published after the flag, so a reader that sees a new
    // count also sees the flag of that change.
    int get_program_change_counter() const { return program_change_counter.load(std::memory_order_acquire); }
    bool get_arp_was_running() const { return arp_was_running.load(std::memory_order_relaxed); }
    // Counts every change of the current program's name or bank, from any
    // thread; the editor compares it on its tick instead of being called.
    int get_program_info_counter() const { return program_info_counter.load(std::memory_order_relaxed); }

private:
    void recompute_program_absolute();
    void record_program_values();
    juce::String selected_program_name() const;
    const juce::String& current_bank_name() const;
    // Lists the banks again and selects the named program of the current bank.
    void select_after_rescan(const juce::String& name);

    VelkoraSynthData& data;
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
    std::atomic<int> program_info_counter{0};
    std::unique_ptr<juce::XmlElement> factory_program;
};
}  // namespace velkora
