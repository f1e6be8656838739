#pragma once

#include <host.h>

#include <atomic>
#include <cstdint>

namespace harness
{
// The host description handed to the plug-in. It offers no extensions; the two
// request flags are the only state a plug-in may touch from its own threads.
class HarnessHost
{
public:
    HarnessHost();
    HarnessHost(const HarnessHost&) = delete;
    HarnessHost& operator=(const HarnessHost&) = delete;

    const clap_host_t* description() const { return &host; }

    // Each request is seen exactly once, whichever thread raised it.
    bool take_restart_request() { return restart_requested.exchange(0) != 0; }
    bool take_callback_request() { return callback_requested.exchange(0) != 0; }

private:
    static HarnessHost& owner_of(const clap_host_t* host);
    static const void* get_extension(const clap_host_t* host, const char* extension_id);
    static void request_restart(const clap_host_t* host);
    static void request_process(const clap_host_t* host);
    static void request_callback(const clap_host_t* host);

    clap_host_t host;
    std::atomic<std::uint8_t> restart_requested{0};
    std::atomic<std::uint8_t> callback_requested{0};
};
}  // namespace harness
