#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace velkora
{
class Parameter;
class ParameterListener;

// The host's flat, index-based view of the parameters: a value entry per
// exposed parameter, followed by a modulation entry where it has a modulation
// amount. Values travel normalised to 0..1.
class HostParameterTable
{
public:
    // Reorders and filters the candidates by the display-name table, renames
    // them to their display names and lays out the entries. The listener is
    // registered with every exposed parameter, in both of its lists.
    void build(std::vector<Parameter*>& candidates, ParameterListener* listener);
    // Takes the listener out of every exposed parameter again.
    void unregister(ParameterListener* listener);

    int size() const { return static_cast<int>(entries.size()); }
    bool is_valid_index(int index) const { return index >= 0 && index < size(); }
    // The parameter behind an index, for value and modulation entries alike.
    Parameter* parameter_at(int index) const;
    bool is_modulation_entry(int index) const;
    const std::vector<Parameter*>& exposed_parameters() const { return parameters; }

    juce::String name(int index) const;
    float value(int index) const;
    // Applies a host value, naming the listener as the one not to tell.
    void set_value(int index, float normalised, ParameterListener* ignore) const;
    juce::String text(int index) const;
    // The text of any normalised value, as text() would show it once set, with
    // the label; and its inverse, which reads such a text (label optional) back
    // to a normalised value whose text is the same.
    juce::String text_for_value(int index, float normalised) const;
    bool value_for_text(int index, const juce::String& text, float& normalised) const;
    juce::String label(int index) const;
    int num_steps(int index) const;
    float default_value(int index) const;
    bool is_automatable(int index) const;
    bool is_meta(int index) const;

    static float normalised_value(const Parameter& parameter);
    static float normalised_modulation(const Parameter& parameter);

private:
    struct Entry
    {
        Parameter* parameter;
        bool modulation;
    };
    std::vector<Entry> entries;
    std::vector<Parameter*> parameters;
};
}  // namespace velkora
