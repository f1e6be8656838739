/*
 * Gives every section its starting colours and an id equal to its index.
 */
#include "data/SectionTheme.h"

namespace velkora
{
namespace
{
// Entries follow the Slot enum, so both must be reordered together; the first, 0xff333333, is
// AREA_COLOUR.
constexpr std::array<std::uint32_t, SectionTheme::SLOT_COUNT> DEFAULT_SECTION{
    0xff333333, 0xffffffff, 0xffffffff, 0xffdddddd, 0xffaaaaaa, 0xff555555, 0xff050505,
    0xff050505, 0xffffffff, 0xffffffff, 0xff050505, 0xffffffff, 0xffffffff, 0xffffffff};
// Stands out on a component that was never given a section.
constexpr std::uint32_t UNASSIGNED_COLOUR = 0xffff00ff;
}  // namespace

SectionThemes::SectionThemes()
{
    for (int section = 0; section < SECTION_COUNT; ++section)
    {
        SectionTheme& set = sets[static_cast<std::size_t>(section)];
        set.id = section;
        // The unassigned section gets one colour in all 14 slots.
        if (section == SECTION_UNASSIGNED)
            set.colours.fill(UNASSIGNED_COLOUR);
        else
            set.colours = DEFAULT_SECTION;
    }
}
}  // namespace velkora
