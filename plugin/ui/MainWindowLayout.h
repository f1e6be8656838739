#pragma once

#include "data/SectionTheme.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace velkora::layout
{
// Everything is placed in this design space and scaled with the window.
constexpr int DESIGN_WIDTH = 1465;
constexpr int DESIGN_HEIGHT = 1210;
constexpr float DESIGN_RATIO = static_cast<float>(DESIGN_WIDTH) / static_cast<float>(DESIGN_HEIGHT);

constexpr float SECTION_CORNER = 10.0f;
constexpr float GROUP_OUTLINE = 2.0f;
constexpr int CAPTION_HEIGHT = 20;
constexpr int CAPTION_INSET = 4;

// One row per filter stage, each with its own oscillator, inputs, envelope,
// modulation and effects.
constexpr int FILTER_ROWS = 3;
constexpr int FILTER_ROW_TOP = 55;
constexpr int FILTER_ROW_HEIGHT = 170;
constexpr int FILTER_ROW_STEP = 175;

// A design-space rectangle that can live in constant tables.
struct Box
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    juce::Rectangle<int> rect() const { return {x, y, width, height}; }
};

enum class Extent
{
    single,  // one rectangle
    filter_rows,  // repeated in each filter row, the caption in the first
};

struct Section
{
    const char* caption;
    SectionThemes::Section theme;
    Box bounds;  // for filter_rows: the first row
    Extent extent;
};

inline constexpr std::array<Section, 16> SECTIONS{{
    {"", SectionThemes::SECTION_BACKGROUND, {10, 5, 250, 45}, Extent::single},
    // The program bar draws its own caption.
    {"", SectionThemes::SECTION_ARPEGGIATOR, {270, 5, 640, 45}, Extent::single},
    {"", SectionThemes::SECTION_BACKGROUND, {920, 5, 535, 45}, Extent::single},
    {"OSCs (O)", SectionThemes::SECTION_OSCILLATORS, {10, FILTER_ROW_TOP, 140, FILTER_ROW_HEIGHT}, Extent::filter_rows},
    {"FM (F)", SectionThemes::SECTION_FM, {155, FILTER_ROW_TOP, 75, FILTER_ROW_HEIGHT}, Extent::filter_rows},
    {"FILTER INPUTS",
     SectionThemes::SECTION_FILTERS,
     {235, FILTER_ROW_TOP, 205, FILTER_ROW_HEIGHT},
     Extent::filter_rows},
    {"FILTER ENVELOPE",
     SectionThemes::SECTION_FILTERS,
     {445, FILTER_ROW_TOP, 400, FILTER_ROW_HEIGHT},
     Extent::filter_rows},
    {"LFO (L)", SectionThemes::SECTION_FILTERS, {850, FILTER_ROW_TOP, 75, FILTER_ROW_HEIGHT}, Extent::filter_rows},
    {"MOD MIX (X)", SectionThemes::SECTION_FILTERS, {930, FILTER_ROW_TOP, 75, FILTER_ROW_HEIGHT}, Extent::filter_rows},
    {"FILTER CONFIG",
     SectionThemes::SECTION_FILTERS,
     {1010, FILTER_ROW_TOP, 80, FILTER_ROW_HEIGHT},
     Extent::filter_rows},
    {"FILTER FX", SectionThemes::SECTION_FILTERS, {1095, FILTER_ROW_TOP, 360, FILTER_ROW_HEIGHT}, Extent::filter_rows},
    {"OUTPUT", SectionThemes::SECTION_MASTER_OUT, {10, 585, 160, 200}, Extent::single},
    {"AMP ENVELOPE", SectionThemes::SECTION_FX_EQ_AMP, {175, 585, 340, 200}, Extent::single},
    {"FX / EQ", SectionThemes::SECTION_FX_EQ_AMP, {520, 585, 545, 200}, Extent::single},
    {"MORPH (MO) MIXER", SectionThemes::SECTION_MORPH, {1070, 585, 385, 200}, Extent::single},
    {"ARPEGGIATOR", SectionThemes::SECTION_ARPEGGIATOR, {10, 790, 1445, 210}, Extent::single},
}};

// The groups outlined together.
inline constexpr std::array<Box, 4> GROUPS{{
    {8, 53, 1449, FILTER_ROW_STEP*(FILTER_ROWS - 1) + FILTER_ROW_HEIGHT + 4},
    {8, 583, 1449, 204},
    {8, 788, 1449, 214},
    {8, 1003, 1449, 200},
}};

inline constexpr Box LOGO{14, 10, 242, 35};
inline constexpr Box OUTPUT_METER{20, 745, 140, 26};
inline constexpr Box KEYBOARD{12, 1005, 1445, 196};
inline constexpr Box CORNER{1441, 1196, 24, 14};

inline constexpr Box PROGRAM_BAR{270, 5, 640, 45};
inline constexpr Box MODE_BUTTONS{920, 5, 535, 45};
// Where the setup, morph editor, info and oscilloscope open: over the filter rows.
inline constexpr Box EDITOR_AREA{8, 53, 1449, 524};
inline constexpr Box PLAYBACK_PANEL{900, 55, 560, 300};

// Controls and buttons inside their sections.
constexpr int CONTROL_WIDTH = 60;
constexpr int CONTROL_HEIGHT = 130;
constexpr int CONTROL_TOP = 24;  // below the caption
constexpr int CONTROL_STEP = 65;
constexpr int SMALL_BUTTON_HEIGHT = 16;
constexpr int BUTTON_HEIGHT = 20;
constexpr int MODE_BUTTON_WIDTH = 62;
constexpr int MODE_BUTTON_STEP = 66;
constexpr int FILTER_TYPE_BUTTON_HEIGHT = 30;
constexpr int FILTER_TYPE_BUTTON_STEP = 34;
constexpr int ROW_CONTROL_STEP = 66;
constexpr int ARP_STEP_SPACING = 62;
constexpr int POPUP_WIDTH = 300;
constexpr int POPUP_HEIGHT = 200;

// The on-screen keyboard's range and the first key in view.
constexpr int KEYBOARD_LOWEST_NOTE = 12;
constexpr int KEYBOARD_HIGHEST_NOTE = 84;
constexpr int KEYBOARD_FIRST_VISIBLE_NOTE = 24;
}  // namespace velkora::layout
