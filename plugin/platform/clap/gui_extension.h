#pragma once

#include <ext/gui.h>
#include <ext/timer-support.h>
#include <host.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

namespace velkora::clap_wrapper
{
class EditorFrame;

// The processor's editor as an X11 window embedded in the host's. Gui calls
// arrive on the host's main thread; all JUCE work runs on our message thread,
// which the caller waits for. The message thread never waits for the host: a
// size the editor wants waits until the host's main thread comes by (its
// callback or our timer) and goes out from there as request_resize.
class ClapGui
{
public:
    ClapGui(juce::AudioProcessor& processor, const clap_host_t* host);
    ~ClapGui();
    ClapGui(const ClapGui&) = delete;
    ClapGui& operator=(const ClapGui&) = delete;

    static const clap_plugin_gui_t* gui_extension();
    static const clap_plugin_timer_support_t* timer_extension();

    bool is_api_supported(const char* api, bool floating) const;
    bool create(const char* api, bool floating);
    void destroy();
    bool set_scale(double scale);
    bool get_size(std::uint32_t& width, std::uint32_t& height) const;
    bool can_resize() const;
    bool get_resize_hints(clap_gui_resize_hints_t& hints) const;
    bool adjust_size(std::uint32_t& width, std::uint32_t& height) const;
    bool set_size(std::uint32_t width, std::uint32_t height);
    bool set_parent(const clap_window_t& window);
    bool show();
    bool hide();

    // Host main thread: sends a size the editor asked for.
    void on_main_thread();
    void on_timer(clap_id timer);

    // Message thread, from the frame.
    void editor_wants_size();
    void frame_resized(int width, int height);

private:
    void run_on_message_thread(const std::function<void()>& work) const;
    void send_pending_resize();

    juce::AudioProcessor& processor;
    const clap_host_t* host;
    const clap_host_gui_t* host_gui = nullptr;
    const clap_host_timer_support_t* host_timers = nullptr;

    // Message thread.
    std::unique_ptr<EditorFrame> frame;

    // Host main thread.
    bool created = false;
    clap_id timer_id = CLAP_INVALID_ID;
    // The size the host last set or granted, in physical pixels.
    struct HostSize
    {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };
    HostSize host_size;

    std::atomic<double> scale{1.0};
    // The frame's size in physical pixels, for get_size without a thread hop.
    std::atomic<std::uint32_t> frame_width{0};
    std::atomic<std::uint32_t> frame_height{0};
    // What the editor asked for and the host has not yet been told.
    std::atomic<bool> resize_pending{false};
    // Limits and ratio of the editor in physical pixels at scale 1, read at create.
    struct Limits
    {
        int min_width = 1;
        int min_height = 1;
        int max_width = 1;
        int max_height = 1;
        double ratio = 0.0;  // 0: free
        bool resizable = false;
    };
    Limits limits;
};
}  // namespace velkora::clap_wrapper
