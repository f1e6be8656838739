/*
 * Passes each index-based query or write straight on to the processor, without a range check,
 * cache or conversion. Callers therefore have to keep the index from 0 to count() - 1 themselves,
 * and see the processor's own answer each time.
 */
#include "legacy_parameters.h"

// JUCE marks its index-based parameter calls deprecated; they are the interface
// our processors implement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace velkora::clap_wrapper
{
int LegacyParameters::count() const
{
    return processor.getNumParameters();
}

juce::String LegacyParameters::name(int index) const
{
    return processor.getParameterName(index);
}

juce::String LegacyParameters::text(int index) const
{
    return processor.getParameterText(index);
}

juce::String LegacyParameters::label(int index) const
{
    return processor.getParameterLabel(index);
}

float LegacyParameters::value(int index) const
{
    return processor.getParameter(index);
}

float LegacyParameters::default_value(int index) const
{
    return processor.getParameterDefaultValue(index);
}

bool LegacyParameters::is_automatable(int index) const
{
    return processor.isParameterAutomatable(index);
}

// Const because only the referenced processor changes: this object keeps no copy of the value.
void LegacyParameters::set(int index, float value) const
{
    processor.setParameter(index, value);
}
}  // namespace velkora::clap_wrapper

#pragma GCC diagnostic pop
