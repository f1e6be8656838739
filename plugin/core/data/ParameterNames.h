#pragma once

#include <juce_core/juce_core.h>

namespace velkora
{
// The id in the names of the groups that exist once (SD, EQ, ARP, VERB, CHR).
constexpr int SINGLE_GROUP_ID = 2;

// Persistent names are the attribute names of every file and never change:
// prefix_id_name, array elements add _index (from 0).
juce::String persistent_name(const juce::String& prefix, int id, const juce::String& name);
juce::String persistent_name(const juce::String& prefix, int id, const juce::String& name, int index);

// Display names count from 1. Indexed groups: GROUP_{id+1}_label.
juce::String indexed_short_name(const juce::String& group, int id, const juce::String& label);
// Groups that exist once: GROUP__label.
juce::String single_short_name(const juce::String& group, const juce::String& label);
// Array elements: GROUP_label_{index+1}.
juce::String element_short_name(const juce::String& group, const juce::String& label, int index);
// Array elements of an indexed group: GROUP_{id+1}_label_{index+1}.
juce::String indexed_element_short_name(const juce::String& group, int id, const juce::String& label, int index);
}  // namespace velkora
