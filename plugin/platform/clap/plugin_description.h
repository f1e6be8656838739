#pragma once

namespace juce
{
class AudioProcessor;
}

namespace velkora::clap_wrapper
{
// What the host's plug-in list shows. Every text is static and UTF-8; null
// texts are reported as empty.
struct PluginDescription
{
    const char* id = nullptr;  // reverse-domain, stable across versions
    const char* name = nullptr;
    const char* vendor = nullptr;
    const char* url = nullptr;
    const char* manual_url = nullptr;
    const char* support_url = nullptr;
    const char* version = nullptr;
    const char* description = nullptr;
    const char* const* features = nullptr;  // null-terminated list
};

// Defined by the plug-in.
const PluginDescription& plugin_description();
}  // namespace velkora::clap_wrapper

// Defined by the plug-in: a new processor, owned and deleted by the wrapper.
juce::AudioProcessor* createPluginFilter();
