// What the open editor costs while nothing plays: the plug-in's CPU time over a
// stretch with its editor open in an X window, against the same stretch closed,
// with silent blocks rendered at real-time pace on an audio thread meanwhile.
// With --note a key is held from the first block on (animation is on by
// default), which shows what the editor costs while it follows a playing sound.
// --scope opens the oscilloscope with the editor (by a click on its "OSCI"
// button, the way a user does) and --scope-all also turns on all twelve of its
// signals first, through the settings file; both run in a temporary home
// folder, so the user's own settings stay untouched.
// Run under an X server:
//   xvfb-run -a build/bench/editor_idle_cpu [seconds] [--no-audio | --note] [--scope | --scope-all]

#include <entry.h>
#include <ext/gui.h>
#include <plugin-factory.h>
#include <plugin.h>
#include <process.h>

#include "support/WindowManagerAtoms.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double RATE = 48000.0;
constexpr std::uint32_t BLOCK = 512;
constexpr double DEFAULT_SECONDS = 10.0;
// Waited out at the start of every measurement, ahead of the first clock reading, so that the work
// of opening or closing the editor stays out of the figures.
constexpr auto SETTLE = std::chrono::seconds(2);
constexpr auto VOICE_REST = std::chrono::seconds(20);

// Covers all threads of this process, so the audio thread and whatever threads the plug-in starts
// are counted together. Only the difference between two readings is used.
double process_cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Silent blocks at the pace a host would ask for them.
class AudioThread
{
public:
    AudioThread(const clap_plugin_t* plugin, bool hold_note)
        : held_note(hold_note)
        , thread(
              [this, plugin]
              {
                  run(plugin);
              })
    {
    }
    ~AudioThread()
    {
        running = false;
        thread.join();
    }
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

private:
    void run(const clap_plugin_t* plugin)
    {
        std::vector<float> left(BLOCK);
        std::vector<float> right(BLOCK);
        float* channels[] = {left.data(), right.data()};
        clap_audio_buffer_t output{};
        output.data32 = channels;
        output.channel_count = 2;
        // The note-on goes out with the first block only.
        clap_event_note_t note_on{};
        note_on.header.size = sizeof(note_on);
        note_on.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        note_on.header.type = CLAP_EVENT_NOTE_ON;
        note_on.note_id = -1;
        note_on.port_index = 0;
        note_on.channel = 0;
        note_on.key = HELD_KEY;
        note_on.velocity = HELD_VELOCITY;
        pending_note = held_note ? &note_on : nullptr;
        clap_input_events_t in{};
        in.ctx = this;
        in.size = [](const clap_input_events_t* list) -> std::uint32_t
        {
            return static_cast<const AudioThread*>(list->ctx)->pending_note != nullptr ? 1 : 0;
        };
        in.get = [](const clap_input_events_t* list, std::uint32_t) -> const clap_event_header_t*
        {
            const auto* self = static_cast<const AudioThread*>(list->ctx);
            return self->pending_note != nullptr ? &self->pending_note->header : nullptr;
        };
        clap_output_events_t out{};
        out.try_push = [](const clap_output_events_t*, const clap_event_header_t*)
        {
            return true;
        };
        clap_process_t process{};
        process.frames_count = BLOCK;
        process.audio_outputs = &output;
        process.audio_outputs_count = 1;
        process.in_events = &in;
        process.out_events = &out;
        plugin->start_processing(plugin);
        const auto period = std::chrono::duration<double>(BLOCK / RATE);
        auto next = std::chrono::steady_clock::now();
        while (running)
        {
            plugin->process(plugin, &process);
            pending_note = nullptr;
            process.steady_time += BLOCK;
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
        plugin->stop_processing(plugin);
    }

    static constexpr std::int16_t HELD_KEY = 48;
    static constexpr double HELD_VELOCITY = 0.8;

    const bool held_note;
    const clap_event_note_t* pending_note = nullptr;
    // Declared before the thread because members are initialised in this order: run must find the
    // flag already true.
    std::atomic<bool> running{true};
    std::thread thread;
};

// The main window's design size and the centre of its "OSCI" button in it.
constexpr double EDITOR_DESIGN_WIDTH = 1465.0;
constexpr double EDITOR_DESIGN_HEIGHT = 1210.0;
constexpr double OSCI_BUTTON_X = 1088.0;
constexpr double OSCI_BUTTON_Y = 27.0;
constexpr auto CLICK_HOLD = std::chrono::milliseconds(100);
constexpr auto EDITOR_SETTLE = std::chrono::milliseconds(500);
constexpr const char* SETTINGS_PATH = "/.config/Quillfen/Velkora/session.vkcfg";
constexpr const char* SETTINGS_ROOT = "<SETTINGS-1.0";
constexpr const char* SCOPE_SWITCHES[] = {
    "SD_2_osci_show_osc_1", "SD_2_osci_show_osc_2",     "SD_2_osci_show_osc_3",     "SD_2_osci_show_flt_env_1",
    "SD_2_osci_show_flt_env_2", "SD_2_osci_show_flt_env_3", "SD_2_osci_show_flt_1",     "SD_2_osci_show_flt_2",
    "SD_2_osci_show_flt_3",     "SD_2_osci_show_eq",        "SD_2_osci_show_out",       "SD_2_osci_show_out_env"};

// A left click at a point of the window, delivered to the innermost child
// under it (the editor's own window inside the plug-in's frame).
void click(::Display* display, ::Window window, int x, int y)
{
    ::Window target = window;
    for (;;)
    {
        ::Window child = 0;
        int child_x = 0;
        int child_y = 0;
        XTranslateCoordinates(display, target, target, x, y, &child_x, &child_y, &child);
        if (child == 0)
            break;
        ::Window ignored = 0;
        XTranslateCoordinates(display, target, child, x, y, &child_x, &child_y, &ignored);
        target = child;
        x = child_x;
        y = child_y;
    }
    XEvent event{};
    event.xbutton.type = ButtonPress;
    event.xbutton.display = display;
    event.xbutton.window = target;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    event.xbutton.time = CurrentTime;
    XSendEvent(display, target, True, ButtonPressMask, &event);
    XFlush(display);
    std::this_thread::sleep_for(CLICK_HOLD);
    event.xbutton.type = ButtonRelease;
    event.xbutton.state = Button1Mask;
    XSendEvent(display, target, True, ButtonReleaseMask, &event);
    XFlush(display);
}

// A home folder of the bench's own, made before the plug-in is loaded.
bool use_temporary_home()
{
    char folder[] = "/tmp/editor_idle_cpu_XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return false;
    return setenv("HOME", folder, 1) == 0;
}

// Turns every scope switch on in the settings file a previous instance saved.
bool switch_on_all_signals()
{
    const std::string path = std::string(std::getenv("HOME")) + SETTINGS_PATH;
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t root = text.find(SETTINGS_ROOT);
    if (root == std::string::npos)
        return false;
    std::string switches;
    for (const char* name : SCOPE_SWITCHES)
    {
        // Values equal to the default are not written; any that is, goes.
        const std::string attribute = std::string(" ") + name + "=\"";
        if (const std::size_t at = text.find(attribute); at != std::string::npos)
            text.erase(at, text.find('"', at + attribute.size()) + 1 - at);
        switches += std::string(" ") + name + "=\"1\"";
    }
    text.insert(root + std::strlen(SETTINGS_ROOT), switches);
    std::ofstream out(path, std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// Percent of one core: 0.5 s of CPU time over 10 s gives 5, and several busy threads can pass 100.
// The calling thread only sleeps between the readings and adds next to nothing. The length must be
// above 0, as it is the divisor.
double cpu_share_over(double seconds)
{
    std::this_thread::sleep_for(SETTLE);
    const double before = process_cpu_seconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return (process_cpu_seconds() - before) / seconds * 100.0;
}
}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : DEFAULT_SECONDS;
    bool with_audio = true;
    bool with_note = false;
    bool with_scope = false;
    bool all_signals = false;
    for (int index = 2; index < argc; ++index)
    {
        with_audio = with_audio && std::strcmp(argv[index], "--no-audio") != 0;
        with_note = with_note || std::strcmp(argv[index], "--note") == 0;
        all_signals = all_signals || std::strcmp(argv[index], "--scope-all") == 0;
        with_scope = with_scope || all_signals || std::strcmp(argv[index], "--scope") == 0;
    }
    if (with_scope && !use_temporary_home())
    {
        std::fprintf(stderr, "no temporary home folder\n");
        return 1;
    }
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 1;
    }
    // As a host's toolkit does, so that JUCE finds the window manager's atoms.
    velkora::test::intern_window_manager_atoms(display);
    const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1200, 1000, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);

    void* library = dlopen(VELKORA_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    const auto* entry = library != nullptr ? static_cast<const clap_plugin_entry_t*>(dlsym(library, "clap_entry"))
                                           : nullptr;
    if (entry == nullptr || !entry->init(VELKORA_PLUGIN))
    {
        std::fprintf(stderr, "cannot load %s\n", VELKORA_PLUGIN);
        return 1;
    }
    const auto* factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    clap_host_t host{};
    host.clap_version = CLAP_VERSION_INIT;
    host.name = "editor idle cpu";
    host.vendor = "velkora bench";
    host.url = "";
    host.version = "1";
    host.get_extension = [](const clap_host_t*, const char*) -> const void*
    {
        return nullptr;
    };
    host.request_restart = [](const clap_host_t*) {};
    host.request_process = [](const clap_host_t*) {};
    host.request_callback = [](const clap_host_t*) {};
    const char* plugin_id = factory->get_plugin_descriptor(factory, 0)->id;
    if (all_signals)
    {
        // A first instance writes the settings file when it goes.
        const clap_plugin_t* first = factory->create_plugin(factory, &host, plugin_id);
        if (first == nullptr || !first->init(first))
            return 1;
        first->destroy(first);
        if (!switch_on_all_signals())
        {
            std::fprintf(stderr, "cannot switch the scope's signals on\n");
            return 1;
        }
    }
    const clap_plugin_t* plugin = factory->create_plugin(factory, &host, plugin_id);
    if (plugin == nullptr || !plugin->init(plugin) || !plugin->activate(plugin, RATE, BLOCK, BLOCK))
        return 1;
    const auto* gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));

    double first_closed = 0.0;
    double open = 0.0;
    double closed = 0.0;
    {
        std::unique_ptr<AudioThread> audio;
        if (with_audio)
            audio = std::make_unique<AudioThread>(plugin, with_note);
        // A new instance rings out its first seconds (reverb, echo and loop
        // tails) before the voice rests; that is not the editor's.
        std::this_thread::sleep_for(VOICE_REST);
        first_closed = cpu_share_over(seconds);
        clap_window_t parent{};
        parent.api = CLAP_WINDOW_API_X11;
        parent.x11 = window;
        if (gui == nullptr || !gui->create(plugin, CLAP_WINDOW_API_X11, false) || !gui->set_parent(plugin, &parent)
            || !gui->show(plugin))
        {
            std::fprintf(stderr, "the editor did not open\n");
            return 1;
        }
        if (with_scope)
        {
            std::uint32_t width = 0;
            std::uint32_t height = 0;
            gui->get_size(plugin, &width, &height);
            std::this_thread::sleep_for(EDITOR_SETTLE);
            click(display, window, static_cast<int>(OSCI_BUTTON_X * width / EDITOR_DESIGN_WIDTH),
                  static_cast<int>(OSCI_BUTTON_Y * height / EDITOR_DESIGN_HEIGHT));
        }
        open = cpu_share_over(seconds);
        gui->destroy(plugin);
        closed = cpu_share_over(seconds);
    }
    std::printf("CPU over %.0f s each, %s%s, in %% of a core: closed %.2f, open %.2f, "
                "closed again %.2f; the open editor costs %.2f\n",
                seconds,
                with_note    ? "a held note at real-time pace"
                : with_audio ? "silent blocks at real-time pace"
                             : "no audio",
                all_signals  ? ", the oscilloscope open with all signals"
                : with_scope ? ", the oscilloscope open"
                             : "",
                first_closed, open, closed, open - 0.5 * (first_closed + closed));

    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    entry->deinit();
    dlclose(library);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
