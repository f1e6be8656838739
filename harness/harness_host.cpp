/*
 * Fills in the host description handed to a plug-in and turns its requests into flags. A restart
 * or callback request only sets a flag, from whichever thread raised it; the take methods read and
 * clear that flag later in one atomic step. Extension queries get null, and a process request has
 * no effect.
 */
#include "harness_host.h"

#include <type_traits>

namespace harness
{
// host_data stays null, so the callbacks reach their owner through the
// description itself, which is the host object's first member.
static_assert(std::is_standard_layout_v<HarnessHost>);

HarnessHost& HarnessHost::owner_of(const clap_host_t* host)
{
    return *reinterpret_cast<HarnessHost*>(const_cast<clap_host_t*>(host));
}

namespace
{
constexpr clap_version_t REPORTED_CLAP_VERSION{1, 2, 6};
constexpr const char* HOST_NAME = "Tessivar";


}  // namespace

HarnessHost::HarnessHost()
{
    host.clap_version = REPORTED_CLAP_VERSION;
    host.host_data = nullptr;
    host.name = HOST_NAME;
    host.vendor = HOST_NAME;
    host.url = "";
    host.version = "1";
    host.get_extension = &HarnessHost::get_extension;
    host.request_restart = &HarnessHost::request_restart;
    host.request_process = &HarnessHost::request_process;
    host.request_callback = &HarnessHost::request_callback;
}

const void* HarnessHost::get_extension(const clap_host_t*, const char*)
{
    return nullptr;
}

void HarnessHost::request_restart(const clap_host_t* host)
{
    // Setting a flag that is already set changes nothing, so several requests before the next take
    // count as one.
    owner_of(host).restart_requested.exchange(1);
}

void HarnessHost::request_process(const clap_host_t*)
{
}

void HarnessHost::request_callback(const clap_host_t* host)
{
    owner_of(host).callback_requested.exchange(1);
}
}  // namespace harness
