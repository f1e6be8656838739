/*
 * Joins prefix, number and label with underscores; oscillator 0 is stored as OSC_0_wave but
 * displayed as OSC_1_wave.
 */
#include "data/ParameterNames.h"

namespace velkora
{
namespace
{
constexpr const char* SEPARATOR = "_";

juce::String counted_from_one(int index)
{
    return juce::String(index + 1);
}
}  // namespace

juce::String persistent_name(const juce::String& prefix, int id, const juce::String& name)
{
    return prefix + SEPARATOR + juce::String(id) + SEPARATOR + name;
}

// The index is not raised: id 2 and index 0 give SD_2_morph_state_0.
juce::String persistent_name(const juce::String& prefix, int id, const juce::String& name, int index)
{
    return persistent_name(prefix, id, name) + SEPARATOR + juce::String(index);
}

juce::String indexed_short_name(const juce::String& group, int id, const juce::String& label)
{
    return group + SEPARATOR + counted_from_one(id) + SEPARATOR + label;
}

// The missing number leaves two separators in a row, so FX and delay give FX__delay.
juce::String single_short_name(const juce::String& group, const juce::String& label)
{
    return group + SEPARATOR + SEPARATOR + label;
}

juce::String element_short_name(const juce::String& group, const juce::String& label, int index)
{
    return group + SEPARATOR + label + SEPARATOR + counted_from_one(index);
}

// Both numbers are raised by one: id 0 and index 2 end up as GROUP_1_label_3.
juce::String indexed_element_short_name(const juce::String& group, int id, const juce::String& label, int index)
{
    return indexed_short_name(group, id, label) + SEPARATOR + counted_from_one(index);
}
}  // namespace velkora
