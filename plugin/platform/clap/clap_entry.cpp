/*
 * Makes the plug-in visible to a CLAP host. The host finds clap_entry, calls its init, asks it for
 * the factory, and the factory describes a single plug-in and creates ClapInstance objects for it.
 * One shared descriptor serves both the listing and every instance. Each init retains the message
 * thread and each deinit releases it, so the two calls must stay paired.
 */
#include "clap_instance.h"
#include "message_thread.h"
#include "plugin_description.h"

#include <entry.h>
#include <plugin-factory.h>

#include <cstring>
#include <vector>

namespace velkora::clap_wrapper
{
namespace
{
// The ABI is that of CLAP 1.2 whatever the headers on this machine say.
constexpr clap_version_t WRAPPER_CLAP_VERSION{1, 2, 0};

// Replaces null so that the id comparison in the factory and the host's own reads always get a
// string.
const char* text_or_empty(const char* text)
{
    return text != nullptr ? text : "";
}

struct Descriptor
{
    // clap.features points into the vector's storage, so the vector must not grow after that
    // assignment and the object must not be copied. The list ends with a null pointer, which is
    // how a reader finds its end.
    Descriptor()
    {
        const PluginDescription& description = plugin_description();
        if (description.features != nullptr)
            for (const char* const* feature = description.features; *feature != nullptr; ++feature)
                features.push_back(*feature);
        features.push_back(nullptr);

        clap.clap_version = WRAPPER_CLAP_VERSION;
        clap.id = text_or_empty(description.id);
        clap.name = text_or_empty(description.name);
        clap.vendor = text_or_empty(description.vendor);
        clap.url = text_or_empty(description.url);
        clap.manual_url = text_or_empty(description.manual_url);
        clap.support_url = text_or_empty(description.support_url);
        clap.version = text_or_empty(description.version);
        clap.description = text_or_empty(description.description);
        clap.features = features.data();
    }

    std::vector<const char*> features;
    clap_plugin_descriptor_t clap{};
};

const clap_plugin_descriptor_t& descriptor()
{
    // Built on first use and kept until the library is unloaded, so the pointers handed to hosts
    // and instances stay valid.
    static const Descriptor shared;
    return shared.clap;
}

bool host_is_compatible(const clap_host_t* host)
{
    // Only the major number counts: a 1.0 host is accepted and a 0.x host is refused.
    return host != nullptr && host->clap_version.major >= WRAPPER_CLAP_VERSION.major;
}

const clap_plugin_factory_t factory{
    [](const clap_plugin_factory_t*) -> std::uint32_t { return 1; },
    [](const clap_plugin_factory_t*, std::uint32_t index) -> const clap_plugin_descriptor_t*
    { return index == 0 ? &descriptor() : nullptr; },
    [](const clap_plugin_factory_t*, const clap_host_t* host, const char* plugin_id) -> const clap_plugin_t*
    {
        if (!host_is_compatible(host) || plugin_id == nullptr || std::strcmp(plugin_id, descriptor().id) != 0)
            return nullptr;
        // Nothing here keeps the new instance. It belongs to the host, whose call to the plug-in's
        // destroy deletes it.
        return (new ClapInstance(host, &descriptor()))->clap_plugin();
    },
};

bool entry_init(const char*)
{
    message_thread::retain_entry();
    return true;
}

void entry_deinit()
{
    message_thread::release_entry();
}

const void* entry_get_factory(const char* factory_id)
{
    return factory_id != nullptr && std::strcmp(factory_id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
}
}  // namespace
}  // namespace velkora::clap_wrapper

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry{
    velkora::clap_wrapper::WRAPPER_CLAP_VERSION,
    velkora::clap_wrapper::entry_init,
    velkora::clap_wrapper::entry_deinit,
    velkora::clap_wrapper::entry_get_factory,
};
