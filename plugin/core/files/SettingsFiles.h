#pragma once

#include <juce_core/juce_core.h>

namespace velkora
{
class VelkoraSynthData;

// The settings file and the colour themes in the data folder. Theme names
// become file names and are refused when unsafe (see is_safe_theme_name).
class SettingsFiles
{
public:
    static constexpr int RESTORE_TIME_MS_DEFAULT = 1500;

    explicit SettingsFiles(VelkoraSynthData& data);

    static juce::File settings_file();
    static juce::File themes_folder();
    static juce::File theme_file(const juce::String& name);
    // A safe file name that is not hidden (a scan would never list it) and
    // whose file stays directly inside the themes folder.
    static bool is_safe_theme_name(const juce::String& name);
    // Moves the theme's file to the data folder's "Trash", as deleted
    // programs go; false for an unsafe name or a missing file.
    static bool delete_theme(const juce::String& name);
    // Without look-and-feel settings (the copies) nothing is written or read.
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
    const juce::String& get_current_theme_name() const { return current_theme_name; }
    void set_current_theme_name(const juce::String& name) { current_theme_name = name; }
    int get_restore_time_ms() const { return restore_time_ms; }

private:
    VelkoraSynthData& data;
    juce::String current_theme_name = "DARK";
    juce::StringArray theme_names;
    int restore_time_ms = RESTORE_TIME_MS_DEFAULT;
};
}  // namespace velkora
