/*
 * Converts a set of section themes to and from attributes of one XML child element, one attribute
 * per set and slot. Writer and reader build the attribute names through the same helper, so the
 * two stay in step. Reading changes the caller's themes in place, and a partial file overlays the
 * colours already there.
 */
#include "files/ThemeFiles.h"

namespace velkora
{
namespace
{
constexpr const char* COLOURS = "COLOURS";
// An XML name may not begin with a digit, which the bare set number would make it do.
constexpr const char* PREFIX = "c_";
constexpr const char* MIDI_LEARN_COLOUR = "ml_col";

juce::String slot_attribute(int set, int slot)
{
    return juce::String(set) + "_" + SectionTheme::SLOT_NAMES[static_cast<std::size_t>(slot)];
}

// Non-hexadecimal characters are skipped, as older files may carry them.
std::uint32_t parse_colour(const juce::String& text)
{
    // Text without a hexadecimal digit gives 0.
    return static_cast<std::uint32_t>(text.getHexValue32());
}
}  // namespace

juce::String colour_text(std::uint32_t argb)
{
    // Widening from unsigned keeps the value positive. 0x00ff8000 becomes "ff8000", which
    // parse_colour reads back as the same number.
    return juce::String::toHexString(static_cast<juce::int64>(argb)).toLowerCase();
}

void write_colours(juce::XmlElement& parent, const SectionThemes& themes)
{
    auto* colours = parent.createNewChildElement(COLOURS);
    for (int set = 0; set < SectionThemes::SECTION_COUNT; ++set)
        for (int slot = 0; slot < SectionTheme::SLOT_COUNT; ++slot)
            colours->setAttribute(PREFIX + slot_attribute(set, slot),
                                  colour_text(themes[set].colours[static_cast<std::size_t>(slot)]));
}

void read_colours(const juce::XmlElement& parent, SectionThemes& themes)
{
    const auto* colours = parent.getChildByName(COLOURS);
    if (colours == nullptr)
        return;
    for (int set = 0; set < SectionThemes::SECTION_COUNT; ++set)
    {
        for (int slot = 0; slot < SectionTheme::SLOT_COUNT; ++slot)
        {
            const juce::String older = slot_attribute(set, slot);
            const juce::String prefixed = PREFIX + older;
            // The prefixed name wins when a file carries both forms.
            if (colours->hasAttribute(prefixed))
                themes[set].colours[static_cast<std::size_t>(slot)] = parse_colour(colours->getStringAttribute(prefixed));
            else if (colours->hasAttribute(older))
                themes[set].colours[static_cast<std::size_t>(slot)] = parse_colour(colours->getStringAttribute(older));
        }
    }
    // Unlike a slot, this colour does not keep its old value when the attribute is absent but
    // returns to the default.
    themes.midi_learn_colour = colours->hasAttribute(MIDI_LEARN_COLOUR)
                                   ? parse_colour(colours->getStringAttribute(MIDI_LEARN_COLOUR))
                                   : SectionThemes::DEFAULT_MIDI_LEARN_COLOUR;
}
}  // namespace velkora
