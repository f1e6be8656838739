#pragma once

#include <array>
#include <cstdint>

namespace velkora
{
// One colour set of the editor: an id and 14 ARGB colours, in the order of
// the theme file's attribute suffixes.
struct SectionTheme
{
    enum Slot
    {
        AREA_COLOUR = 0,
        AREA_FONT_COLOUR,
        VALUE_SLIDER_TRACK_COLOUR,
        VALUE_2_SLIDER_TRACK_COLOUR,
        MOD_SLIDER_TRACK_COLOUR,
        DISABLED_TRACK_COLOUR,
        SLIDER_BG_COLOUR,
        BUTTON_ON_FONT_COLOUR,
        BUTTON_ON_COLOUR,
        BUTTON_OFF_FONT_COLOUR,
        BUTTON_OFF_COLOUR,
        OSZI_1,
        OSZI_2,
        OSZI_3,
        SLOT_COUNT
    };

    static constexpr std::array<const char*, SLOT_COUNT> SLOT_NAMES{
        "area_colour",       "area_font_colour",      "value_slider_track_colour", "value_2_slider_track_colour",
        "mod_slider_track_colour", "disabled_track_colour", "slider_bg_colour",       "button_on_font_colour",
        "button_on_colour",  "button_off_font_colour", "button_off_colour",        "oszi_1",
        "oszi_2",            "oszi_3"};

    int id = 0;
    std::array<std::uint32_t, SLOT_COUNT> colours{};

    bool operator==(const SectionTheme&) const = default;
};

// The nine colour sets, one per editor section, and the MIDI-learn highlight.
class SectionThemes
{
public:
    enum Section
    {
        SECTION_OSCILLATORS = 0,
        SECTION_FM,
        SECTION_FILTERS,
        SECTION_FX_EQ_AMP,
        SECTION_MASTER_OUT,
        SECTION_ARPEGGIATOR,
        SECTION_MORPH,
        SECTION_BACKGROUND,
        SECTION_UNASSIGNED,
        SECTION_COUNT
    };

    static constexpr std::uint32_t DEFAULT_MIDI_LEARN_COLOUR = 0xffff0000;

    // The built-in defaults, before any theme is read: grey sections and a
    // magenta set for components never given a section.
    SectionThemes();

    SectionTheme& operator[](int section) { return sets[static_cast<std::size_t>(section)]; }
    const SectionTheme& operator[](int section) const { return sets[static_cast<std::size_t>(section)]; }

    std::uint32_t midi_learn_colour = DEFAULT_MIDI_LEARN_COLOUR;

    bool operator==(const SectionThemes&) const = default;

private:
    std::array<SectionTheme, SECTION_COUNT> sets;
};
}  // namespace velkora
