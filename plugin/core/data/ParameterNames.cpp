#include "ParameterNames.h"

namespace velkora
{
namespace
{
constexpr const char* separator = "_";

juce::String counted_from_one(int index)
{
    return juce::String(index + 1);
}
}  // namespace

juce::String persistent_name(const juce::String& prefix, int id, const juce::String& name)
{
    return prefix + separator + juce::String(id) + separator + name;
}

juce::String persistent_name(const juce::String& prefix, int id, const juce::String& name, int index)
{
    return persistent_name(prefix, id, name) + separator + juce::String(index);
}

juce::String indexed_short_name(const juce::String& group, int id, const juce::String& label)
{
    return group + separator + counted_from_one(id) + separator + label;
}

juce::String single_short_name(const juce::String& group, const juce::String& label)
{
    return group + separator + separator + label;
}

juce::String element_short_name(const juce::String& group, const juce::String& label, int index)
{
    return group + separator + label + separator + counted_from_one(index);
}

juce::String indexed_element_short_name(const juce::String& group, int id, const juce::String& label, int index)
{
    return indexed_short_name(group, id, label) + separator + counted_from_one(index);
}
}  // namespace velkora
