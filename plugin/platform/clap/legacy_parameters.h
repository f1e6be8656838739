#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velkora::clap_wrapper
{
// The processor's index-based parameter list, the one surface the host sees.
// Values are the processor's normalised 0..1 values.
class LegacyParameters
{
public:
    explicit LegacyParameters(juce::AudioProcessor& processor)
        : processor(processor)
    {
    }

    int count() const;
    juce::String name(int index) const;
    juce::String text(int index) const;  // of the current value
    juce::String label(int index) const;
    float value(int index) const;
    float default_value(int index) const;
    bool is_automatable(int index) const;
    void set(int index, float value) const;

private:
    juce::AudioProcessor& processor;
};
}  // namespace velkora::clap_wrapper
