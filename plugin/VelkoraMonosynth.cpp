// The plug-in's entry: what the host's plug-in list shows, and the processor
// each new instance gets.
#include "VelkoraAudioProcessor.h"
#include "plugin_description.h"

namespace velkora::clap_wrapper
{
const PluginDescription& plugin_description()
{
    static const char* const features[] = {"instrument", "synthesizer", "mono synth", "basses", "leads", nullptr};
    static const PluginDescription description{
        "com.quillfen.velkora",
        "Velkora",
        "Quillfen",
        "https://quillfen.example/velkora",
        "",
        "",
        "1.2",
        "Monophonic synthesizer with three oscillators, filters, EQ, effects and a step sequencer",
        features,
    };
    return description;
}
}  // namespace velkora::clap_wrapper

juce::AudioProcessor* createPluginFilter()
{
    return new velkora::VelkoraAudioProcessor();
}
