// The editor through the CLAP ABI, as an embedding host sees it: an X window of
// the host's, the plug-in's window inside it, and sizes asked for and granted.

#include "clap_test_host.h"

#include <ext/gui.h>
#include <ext/timer-support.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// After gtest: Xlib defines None.
#include "support/WindowManagerAtoms.h"
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using wrapper_test::ClapLibrary;
using wrapper_test::InputEvents;
using wrapper_test::OutputEvents;
using wrapper_test::PluginInstance;

constexpr std::uint32_t DESIGN_WIDTH = 1465;
constexpr std::uint32_t DESIGN_HEIGHT = 1210;
// About 1.2107, width over height. The checks below allow some tolerance around it because window
// sizes are whole pixels.
constexpr double DESIGN_RATIO = static_cast<double>(DESIGN_WIDTH) / DESIGN_HEIGHT;
constexpr double RATE = 48000.0;
constexpr std::uint32_t BLOCK = 256;
// Upper bound for the polling loops, which return as soon as the awaited state is there; a slow
// server costs time and not a failure.
constexpr auto X_WAIT = std::chrono::seconds(5);

// A host with the gui and timer extensions, recording what the plug-in asks.
class GuiHost
{
public:
    // Keeps the calling thread with the size, so a test can check that the request came in on the
    // main thread.
    struct SizeRequest
    {
        std::uint32_t width;
        std::uint32_t height;
        std::thread::id thread;
    };

    GuiHost()
    {
        host.clap_version = CLAP_VERSION_INIT;
        host.host_data = this;
        host.name = "editor test host";
        host.vendor = "velkora tests";
        host.url = "";
        host.version = "1";
        host.get_extension = [](const clap_host_t* self, const char* id) -> const void*
        {
            // The callbacks are captureless lambdas that find their host through host_data, so the
            // GuiHost must outlive the instance it was given to.
            GuiHost& me = of(self);
            if (std::strcmp(id, CLAP_EXT_GUI) == 0)
                return &me.gui;
            if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0)
                return &me.timers;
            return nullptr;
        };
        host.request_restart = [](const clap_host_t*) {};
        host.request_process = [](const clap_host_t*) {};
        // Counts and does nothing more; the test thread notices the change and calls
        // on_main_thread itself.
        host.request_callback = [](const clap_host_t* self) { ++of(self).callback_requests; };

        gui.resize_hints_changed = [](const clap_host_t*) {};
        gui.request_resize = [](const clap_host_t* self, std::uint32_t width, std::uint32_t height)
        { return of(self).on_request_resize(width, height); };
        gui.request_show = [](const clap_host_t*) { return true; };
        gui.request_hide = [](const clap_host_t*) { return true; };
        gui.closed = [](const clap_host_t*, bool) {};

        timers.register_timer = [](const clap_host_t* self, std::uint32_t, clap_id* id)
        {
            *id = ++of(self).timers_registered;
            return true;
        };
        // Counts without looking at the id, so tests compare totals and not which timer went away.
        timers.unregister_timer = [](const clap_host_t* self, clap_id)
        {
            ++of(self).timers_unregistered;
            return true;
        };
    }

    const clap_host_t* clap() const { return &host; }

    // Copies under the lock, so the list stays valid for the test even if another request arrives.
    std::vector<SizeRequest> requests() const
    {
        const std::lock_guard lock(mutex);
        return resize_requests;
    }

    // Atomic because the plug-in may raise them from a thread of its own while the test polls.
    std::atomic<int> callback_requests{0};
    std::atomic<int> timers_registered{0};
    std::atomic<int> timers_unregistered{0};
    // Decides the answer to request_resize; a refused request is still recorded.
    bool grant = true;
    // Like some hosts: inside the request, read the size and set it.
    const clap_plugin_t* plugin = nullptr;
    // While this is null, a granted request is answered with true and no size is set.
    const clap_plugin_gui_t* plugin_gui = nullptr;

private:
    static GuiHost& of(const clap_host_t* self) { return *static_cast<GuiHost*>(self->host_data); }

    bool on_request_resize(std::uint32_t width, std::uint32_t height)
    {
        {
            // The lock ends with this inner block, before the calls into the plug-in below; a
            // request made from within set_size would otherwise deadlock on the same mutex.
            const std::lock_guard lock(mutex);
            resize_requests.push_back({width, height, std::this_thread::get_id()});
        }
        if (!grant)
            return false;
        if (plugin_gui != nullptr)
        {
            std::uint32_t w = 0;
            std::uint32_t h = 0;
            // The size read here is thrown away. The call is made to show that the plug-in can
            // answer get_size while its own request is still running.
            plugin_gui->get_size(plugin, &w, &h);
            plugin_gui->set_size(plugin, width, height);
        }
        return true;
    }

    clap_host_t host{};
    clap_host_gui_t gui{};
    clap_host_timer_support_t timers{};
    mutable std::mutex mutex;
    std::vector<SizeRequest> resize_requests;
};

// The host's window, on a display connection of the test's own.
class HostWindow
{
public:
    // Opens the display named by the environment. If that fails, the object exists without a
    // window, and open() tells the test so.
    HostWindow()
        : display(XOpenDisplay(nullptr))
    {
        if (display == nullptr)
            return;
        velkora::test::intern_window_manager_atoms(display);
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 800, 600, 0, 0, 0);
        XMapWindow(display, window);
        // Waits until the server has handled the creation and mapping, so the window id is known
        // there before it is given to the plug-in.
        XSync(display, False);
    }
    ~HostWindow()
    {
        if (display == nullptr)
            return;
        // The window goes first, as destroying it needs the connection that the next line closes.
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    bool open() const { return display != nullptr; }
    // Passes the window id by value; the window itself stays with this object, which has to live
    // as long as an editor sits in it.
    clap_window_t clap() const
    {
        clap_window_t handle{};
        handle.api = CLAP_WINDOW_API_X11;
        handle.x11 = window;
        return handle;
    }

    // The plug-in's window among our children, once the server has it at this size.
    ::Window wait_for_child(std::uint32_t width, std::uint32_t height, std::string& seen) const
    {
        // Polls the server, and not the plug-in, until the first child has exactly this size and
        // is viewable. On a timeout it returns 0, and seen holds the last size found, or "no
        // child", for the failure message.
        const auto until = std::chrono::steady_clock::now() + X_WAIT;
        while (std::chrono::steady_clock::now() < until)
        {
            XSync(display, False);
            ::Window root = 0;
            ::Window parent = 0;
            ::Window* children = nullptr;
            unsigned int count = 0;
            // Set anew on every pass, so the message describes the latest look and not an earlier
            // one.
            seen = "no child";
            if (XQueryTree(display, window, &root, &parent, &children, &count) != 0 && count > 0)
            {
                const ::Window child = children[0];
                // The list is Xlib's to allocate and ours to free, so the child's id is copied out
                // first.
                XFree(children);
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(display, child, &attributes) != 0)
                {
                    seen = std::to_string(attributes.width) + "x" + std::to_string(attributes.height);
                    // The size alone is not enough: IsViewable also asks that the child and its
                    // ancestors are mapped. A child of the right size that was not shown times
                    // out, with that right size in seen.
                    if (static_cast<std::uint32_t>(attributes.width) == width
                        && static_cast<std::uint32_t>(attributes.height) == height
                        && attributes.map_state == IsViewable)
                        return child;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }

    // Real key strokes through the server, as a user at the keyboard would
    // make them: JUCE reads the modifier state from the server, not the event.
    void type_with_ctrl(::Window target, KeySym symbol) const
    {
        // XTest events go to whichever window has the focus, so the target needs it before the
        // first key.
        XSetInputFocus(display, target, RevertToParent, CurrentTime);
        const ::KeyCode ctrl = XKeysymToKeycode(display, XK_Control_L);
        // Looks up a key and not a character. Ctrl is the one modifier held, so the symbol should
        // be one its key gives without Shift.
        const ::KeyCode key = XKeysymToKeycode(display, symbol);
        // Ctrl goes down first and comes up last, so the server reports it as held for the whole
        // stroke. Leaving it down would affect the strokes that follow.
        XTestFakeKeyEvent(display, ctrl, True, CurrentTime);
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XTestFakeKeyEvent(display, ctrl, False, CurrentTime);
        XSync(display, False);
    }

private:
    ::Display* display = nullptr;
    ::Window window = 0;
};

// The host's part of opening an editor that exists: its window as parent, then show.
bool embed(const clap_plugin_gui_t& gui, const clap_plugin_t* plugin, const HostWindow& window)
{
    // show() is reached only when set_parent succeeded. The editor must have been created already.
    const clap_window_t parent = window.clap();
    return gui.set_parent(plugin, &parent) && gui.show(plugin);
}

// Loads the library anew for each test. As a fixture member it outlives the instances, which are
// locals of the test bodies.
class EditorHostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(wrapper_test::restore_display()) << "run under an X server (Xvfb)"; }

    void SetUp() override
    {
        ASSERT_TRUE(library.loaded());
    }

    // Null when the plug-in offers no gui extension.
    static const clap_plugin_gui_t* gui_of(const PluginInstance& instance)
    {
        return instance.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    }

    ClapLibrary library{wrapper_test::plugin_path()};
};

// Walks through the refusals in life-cycle order: wrong window systems, calls before create, a
// second create, bad arguments to a living editor, and repeated destroy.
TEST_F(EditorHostTest, OffersAnEmbeddedX11EditorAndRefusesEverythingElse)
{
    GuiHost host;
    PluginInstance instance(library, host.clap());
    ASSERT_TRUE(instance.ready());
    const clap_plugin_gui_t* gui = gui_of(instance);
    ASSERT_NE(gui, nullptr);
    const clap_plugin_t* plugin = instance.clap();

    const char* api = nullptr;
    // Starts as true, so the check below shows that the plug-in really wrote false.
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(plugin, &api, &floating));
    EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE(floating);

    struct Case
    {
        const char* api;
        bool floating;
        bool supported;
    };
    // X11 embedded is the one supported combination; the same API as a floating window is refused,
    // as are Wayland, an empty name and a null name.
    for (const Case& c : {Case{CLAP_WINDOW_API_X11, false, true}, Case{CLAP_WINDOW_API_X11, true, false},
                          Case{CLAP_WINDOW_API_WAYLAND, false, false}, Case{"", false, false},
                          Case{nullptr, false, false}})
    {
        // A null pointer cannot be printed as text, hence the stand-alone word.
        SCOPED_TRACE(c.api == nullptr ? "null" : c.api);
        EXPECT_EQ(gui->is_api_supported(plugin, c.api, c.floating), c.supported);
        // Each create here has to fail. For the supported case that means asking for a floating
        // window, so no editor exists yet when the calls before create are checked below.
        EXPECT_FALSE(c.supported ? gui->create(plugin, c.api, true) : gui->create(plugin, c.api, c.floating));
    }

    // Before create every call answers false and nothing breaks.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    EXPECT_FALSE(gui->get_size(plugin, &width, &height));
    EXPECT_FALSE(gui->set_size(plugin, 100, 100));
    EXPECT_FALSE(gui->show(plugin));
    // Destroying an editor that was not created must do no harm.
    gui->destroy(plugin);

    ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui->create(plugin, CLAP_WINDOW_API_X11, false)) << "a second create";
    // Names the right API but carries window id 0, which is no window to embed into.
    clap_window_t null_window{};
    null_window.api = CLAP_WINDOW_API_X11;
    EXPECT_FALSE(gui->set_parent(plugin, &null_window));
    EXPECT_FALSE(gui->set_parent(plugin, nullptr));
    // Zero, a negative factor, NaN and an absurdly large one: a range check has to catch the NaN
    // too, although it compares false with everything.
    for (const double bad_scale : {0.0, -1.0, std::nan(""), 1e9})
        EXPECT_FALSE(gui->set_scale(plugin, bad_scale)) << bad_scale;
    EXPECT_FALSE(gui->get_size(plugin, nullptr, &height));
    gui->destroy(plugin);
    // The second call finds no editor left and has to return quietly.
    gui->destroy(plugin);
}

// Follows one editor from creation to destruction and compares what get_size answers with what the
// X server holds, first at the initial size, then after set_size, then after set_scale.
TEST_F(EditorHostTest, TheEditorIsAChildOfTheHostWindowAtItsSizeAndKeepsItsRatio)
{
    HostWindow window;
    ASSERT_TRUE(window.open());
    GuiHost host;
    PluginInstance instance(library, host.clap());
    const clap_plugin_gui_t* gui = gui_of(instance);
    const clap_plugin_t* plugin = instance.clap();
    ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
    // Creating the editor registers one timer; the end of the test expects it to be given back.
    EXPECT_EQ(host.timers_registered.load(), 1);
    ASSERT_TRUE(embed(*gui, plugin, window));

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ASSERT_TRUE(gui->get_size(plugin, &width, &height));
    EXPECT_NEAR(static_cast<double>(width) / height, DESIGN_RATIO, 0.01);
    std::string seen;
    // Asks the server on the test's own connection, so a plug-in that reports a size its window
    // does not have fails here.
    EXPECT_NE(window.wait_for_child(width, height, seen), 0u) << "child at " << seen << ", get_size " << width
                                                             << "x" << height;

    EXPECT_TRUE(gui->can_resize(plugin));
    clap_gui_resize_hints_t hints{};
    ASSERT_TRUE(gui->get_resize_hints(plugin, &hints));
    EXPECT_TRUE(hints.can_resize_horizontally && hints.can_resize_vertically && hints.preserve_aspect_ratio);
    EXPECT_NEAR(static_cast<double>(hints.aspect_ratio_width) / hints.aspect_ratio_height, DESIGN_RATIO, 0.001);

    // The ratio is kept, within a scale factor of 0.6 to 10.
    struct Case
    {
        std::uint32_t width;
        std::uint32_t height;
        double expected_height;
    };
    // The tighter side decides: 2000x1000 keeps height 1000 and narrows to about 1211, while
    // 1000x2000 keeps width 1000 and drops to about 826. 0x0 rises to 726, the largest request
    // stops at 12100, and 10x5000 also ends at 726, because its width asks for less than the
    // smallest scale.
    for (const Case& c : {Case{1465, 1210, 1210}, Case{2000, 1000, 1000}, Case{1000, 2000, 1000 / DESIGN_RATIO},
                          Case{0, 0, DESIGN_HEIGHT * 0.6}, Case{UINT32_MAX, UINT32_MAX, DESIGN_HEIGHT * 10.0},
                          Case{10, 5000, DESIGN_HEIGHT * 0.6}})
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::uint32_t w = c.width;
        std::uint32_t h = c.height;
        ASSERT_TRUE(gui->adjust_size(plugin, &w, &h));
        EXPECT_NEAR(h, c.expected_height, 1.0);
        // One pixel at the smallest height, 726, shifts the ratio by about 0.0014, so 0.002 leaves
        // room for rounding.
        EXPECT_NEAR(static_cast<double>(w) / h, DESIGN_RATIO, 0.002);
    }

    // A size the host sets is the size it gets back, and the window follows.
    std::uint32_t w = 1000;
    std::uint32_t h = 1000;
    // Turns 1000x1000 into about 1000x826. Setting an adjusted size is what allows the exact
    // comparison below.
    ASSERT_TRUE(gui->adjust_size(plugin, &w, &h));
    ASSERT_TRUE(gui->set_size(plugin, w, h));
    ASSERT_TRUE(gui->get_size(plugin, &width, &height));
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, h);
    EXPECT_NE(window.wait_for_child(w, h, seen), 0u) << "child at " << seen;

    // At scale 2 the editor takes twice the physical pixels.
    ASSERT_TRUE(gui->set_scale(plugin, 2.0));
    std::uint32_t scaled_width = 0;
    std::uint32_t scaled_height = 0;
    ASSERT_TRUE(gui->get_size(plugin, &scaled_width, &scaled_height));
    // Doubling may round on either side, so two pixels of difference are accepted: about 2000x1652
    // here.
    EXPECT_NEAR(scaled_width, 2.0 * w, 2.0);
    EXPECT_NEAR(scaled_height, 2.0 * h, 2.0);
    EXPECT_NE(window.wait_for_child(scaled_width, scaled_height, seen), 0u) << "child at " << seen;

    ASSERT_TRUE(gui->hide(plugin));
    gui->destroy(plugin);
    // Checked after destroy, which is where the timer has to be given back at the latest.
    EXPECT_EQ(host.timers_unregistered.load(), 1);
}

// The editor's own size change (ctrl + '+' and friends) reaches the host as
// request_resize on the host's main thread, from its callback or our timer.
TEST_F(EditorHostTest, ScaleKeysAskTheHostForANewSizeFromItsMainThread)
{
    HostWindow window;
    ASSERT_TRUE(window.open());
    GuiHost host;
    PluginInstance instance(library, host.clap());
    const clap_plugin_gui_t* gui = gui_of(instance);
    const clap_plugin_t* plugin = instance.clap();
    // Can be set only now, since the instance needs the host first. It has to happen before the
    // first key stroke, or a granted request would not change the size.
    host.plugin = plugin;
    host.plugin_gui = gui;
    ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
    // Small enough to grow on any screen.
    std::uint32_t w = 1;
    std::uint32_t h = 1;
    // 1x1 is raised to the smallest allowed size, about 879x726.
    ASSERT_TRUE(gui->adjust_size(plugin, &w, &h));
    ASSERT_TRUE(gui->set_size(plugin, w, h));
    ASSERT_TRUE(embed(*gui, plugin, window));
    std::string seen;
    const ::Window child = window.wait_for_child(w, h, seen);
    ASSERT_NE(child, 0u) << seen;

    struct Case
    {
        KeySym key;
        bool grows;
    };
    // The order matters: both growing keys run first, so the minus key starts from an enlarged
    // editor and has room to shrink.
    for (const Case& c : {Case{XK_equal, true}, Case{XK_KP_Add, true}, Case{XK_minus, false}})
    {
        SCOPED_TRACE(XKeysymToString(c.key));
        std::uint32_t before_width = 0;
        std::uint32_t before_height = 0;
        gui->get_size(plugin, &before_width, &before_height);
        // Both counters are read before the key stroke; read afterwards, they could already
        // include its effect, and the wait below would time out.
        const std::size_t asked_before = host.requests().size();
        const int callbacks_before = host.callback_requests.load();
        window.type_with_ctrl(child, c.key);

        const auto until = std::chrono::steady_clock::now() + X_WAIT;
        // The key is handled outside this thread, so the test waits for the plug-in to ask for a
        // main-thread call.
        while (host.callback_requests.load() == callbacks_before && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GT(host.callback_requests.load(), callbacks_before) << "the editor never asked for the main thread";
        // Plays the host's part in answering request_callback. The resize request is expected to
        // arrive in here, on this thread.
        plugin->on_main_thread(plugin);

        const auto requests = host.requests();
        // One stroke gives one request, neither lost nor repeated.
        ASSERT_EQ(requests.size(), asked_before + 1);
        const auto& request = requests.back();
        EXPECT_EQ(request.thread, std::this_thread::get_id());
        EXPECT_EQ(request.height > before_height, c.grows) << request.height << " after " << before_height;
        EXPECT_NEAR(static_cast<double>(request.width) / request.height, DESIGN_RATIO, 0.01);
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        gui->get_size(plugin, &width, &height);
        // The host granted the request and set that size inside it, so the editor must now report
        // the same height.
        EXPECT_EQ(height, request.height);
    }

    // A refused request leaves the host's size; the timer carries requests too.
    host.grant = false;
    // The size before the refused stroke, which has to be found unchanged afterwards.
    std::uint32_t kept_width = 0;
    std::uint32_t kept_height = 0;
    gui->get_size(plugin, &kept_width, &kept_height);
    const int callbacks_before = host.callback_requests.load();
    window.type_with_ctrl(child, XK_equal);
    const auto until = std::chrono::steady_clock::now() + X_WAIT;
    while (host.callback_requests.load() == callbacks_before && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto* timer = instance.extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    ASSERT_NE(timer, nullptr);
    // Drives the timer path in place of on_main_thread. Ids are handed out by counting up, so the
    // count of registrations is also the latest id.
    timer->on_timer(plugin, static_cast<clap_id>(host.timers_registered.load()));
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    gui->get_size(plugin, &width, &height);
    EXPECT_EQ(width, kept_width);
    EXPECT_EQ(height, kept_height);
    gui->destroy(plugin);
}

// Renders on its own thread, as a host's audio thread would, until stopped.
class NotePlayer
{
public:
    // The instance is held by reference and used from the new thread, so it must be active already
    // and outlive the player.
    explicit NotePlayer(PluginInstance& instance)
        : thread([this, &instance] { play(instance); })
    {
    }
    ~NotePlayer()
    {
        // The flag has to change before the join, because the loop ends on nothing else.
        running = false;
        thread.join();
    }
    NotePlayer(const NotePlayer&) = delete;
    NotePlayer& operator=(const NotePlayer&) = delete;

    // Gives the number of blocks whose peak passed the threshold, not a level. It may be read
    // while the thread is running.
    long loudest_block_count() const { return loud_blocks.load(); }

private:
    void play(PluginInstance& instance)
    {
        int block = 0;
        while (running)
        {
            InputEvents events;
            // A note starts at block 0 of each group of 40 and ends at block 30, which leaves 10
            // blocks of release. At 256 frames and 48 kHz, a group is about 213 ms of sound.
            if (block % 40 == 0 || block % 40 == 30)
            {
                clap_event_note_t note{};
                note.header = {sizeof(note), 0, CLAP_CORE_EVENT_SPACE_ID,
                               static_cast<std::uint16_t>(block % 40 == 0 ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF),
                               0};
                note.note_id = -1;
                note.port_index = 0;
                note.channel = 0;
                // The key depends on the group alone, so note-off names the same key as its
                // note-on: blocks 40 and 70 both give 49. After 24 groups it starts again at 48.
                note.key = 48 + (block / 40) % 24;
                note.velocity = 0.8;
                events.add(note);
            }
            OutputEvents out;
            const auto rendered = instance.render(BLOCK, events, out);
            // Compares by magnitude but yields the signed sample, which is why the test below
            // takes the absolute value again.
            const float peak = *std::max_element(rendered.channel0.begin(), rendered.channel0.end(),
                                                 [](float a, float b) { return std::abs(a) < std::abs(b); });
            if (std::abs(peak) > 1e-3f)
                ++loud_blocks;
            ++block;
        }
    }

    std::atomic<bool> running{true};
    std::atomic<long> loud_blocks{0};
    // Declared last, so the two atomics above are initialised before the thread starts reading
    // them.
    std::thread thread;
};

// Creates and destroys editors on the test thread while another thread renders from the same
// instance, so the two meet at many different moments.
TEST_F(EditorHostTest, OpensAndClosesAHundredTimesWhileNotesPlay)
{
    HostWindow window;
    ASSERT_TRUE(window.open());
    GuiHost host;
    PluginInstance instance(library, host.clap());
    ASSERT_TRUE(instance.activate(RATE, BLOCK));
    const clap_plugin_gui_t* gui = gui_of(instance);
    const clap_plugin_t* plugin = instance.clap();
    // Lives outside the inner scope because the player is gone by the time the count is checked.
    long loud_blocks = 0;
    {
        // The scope ends the audio thread before the last part of the test. A failed assertion in
        // the loop also leaves through it, so the thread is joined before the instance goes.
        NotePlayer player(instance);
        for (int round = 0; round < 100; ++round)
        {
            ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false)) << round;
            ASSERT_TRUE(embed(*gui, plugin, window));
            // Ten of the hundred rounds stay open for a while; the other ninety are destroyed
            // right after being shown, while the window may still be settling.
            if (round % 10 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(120));  // a few meter and refresher ticks
            gui->destroy(plugin);
        }
        loud_blocks = player.loudest_block_count();
    }
    EXPECT_GT(loud_blocks, 0) << "the notes played while the editor came and went";
    // Destroyed with the editor open: the editor goes first.
    ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
    // No destroy follows on purpose. Locals go in reverse order, so the instance ends first, while
    // its host and the parent window still exist.
    ASSERT_TRUE(embed(*gui, plugin, window));
}

TEST_F(EditorHostTest, TwoInstancesShowTheirEditorsSideBySide)
{
    HostWindow first_window;
    HostWindow second_window;
    GuiHost first_host;
    GuiHost second_host;
    PluginInstance first(library, first_host.clap());
    PluginInstance second(library, second_host.clap());
    for (auto [instance, window] : {std::pair{&first, &first_window}, std::pair{&second, &second_window}})
    {
        const clap_plugin_gui_t* gui = gui_of(*instance);
        ASSERT_TRUE(gui->create(instance->clap(), CLAP_WINDOW_API_X11, false));
        ASSERT_TRUE(embed(*gui, instance->clap(), *window));
    }
    // A second pass, after both editors are up, so trouble that opening the second one causes in
    // the first shows here as well.
    for (auto [instance, window] : {std::pair{&first, &first_window}, std::pair{&second, &second_window}})
    {
        std::uint32_t w = 0;
        std::uint32_t h = 0;
        ASSERT_TRUE(gui_of(*instance)->get_size(instance->clap(), &w, &h));
        std::string seen;
        EXPECT_NE(window->wait_for_child(w, h, seen), 0u) << seen;
    }
    // The first editor closes while the second is still open, so whatever the two share has to
    // survive it.
    gui_of(first)->destroy(first.clap());
    gui_of(second)->destroy(second.clap());
}

// Does without the fixture, since loading and unloading the library in every round is the point.
TEST(EditorLibraryTest, LoadOpenCloseUnloadTenTimes)
{
    ASSERT_TRUE(wrapper_test::restore_display()) << "run under an X server (Xvfb)";
    // Stays open across the rounds, so the host's connection and window see the library come and
    // go.
    HostWindow window;
    ASSERT_TRUE(window.open());
    for (int round = 0; round < 10; ++round)
    {
        // Declared before the instance and so destroyed after it; the code must stay loaded until
        // the instance is gone.
        ClapLibrary library(wrapper_test::plugin_path());
        ASSERT_TRUE(library.loaded()) << round;
        GuiHost host;
        PluginInstance instance(library, host.clap());
        const auto* gui = instance.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
        ASSERT_NE(gui, nullptr);
        ASSERT_TRUE(gui->create(instance.clap(), CLAP_WINDOW_API_X11, false)) << round;
        ASSERT_TRUE(embed(*gui, instance.clap(), window));
        gui->destroy(instance.clap());
    }
}

// Without an X server: no editor, and the sound goes on.
void render_without_display()
{
    // Comes before the library is loaded, so the plug-in sees no display from the start. This
    // function ends the process and reports by exit code: 2 for the editor, 3 for activation, 4
    // for silence, 0 for success.
    unsetenv("DISPLAY");
    ClapLibrary library(wrapper_test::plugin_path());
    GuiHost host;
    PluginInstance instance(library, host.clap());
    const auto* gui = instance.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    // A missing gui extension counts as a failure too: it should be offered, and create should
    // then answer false.
    if (gui == nullptr || gui->create(instance.clap(), CLAP_WINDOW_API_X11, false))
        std::exit(2);
    if (!instance.activate(RATE, BLOCK))
        std::exit(3);
    float peak = 0.0f;
    // 200 blocks of 256 frames are about 1.07 s of sound, with a single note started in the first
    // block and held to the end.
    for (int block = 0; block < 200; ++block)
    {
        InputEvents events;
        if (block == 0)
        {
            clap_event_note_t note{};
            note.header = {sizeof(note), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0};
            note.note_id = -1;
            note.key = 60;
            note.velocity = 1.0;
            events.add(note);
        }
        OutputEvents out;
        for (const float sample : instance.render(BLOCK, events, out).channel0)
            peak = std::max(peak, std::abs(sample));
    }
    // The loudest sample must pass 0.001, or -60 dB; a render that gives silence does not count as
    // the sound going on.
    std::exit(peak > 1e-3f ? 0 : 4);
}

TEST(EditorWithoutDisplayTest, CreateAnswersFalseAndAudioGoesOn)
{
    // This style runs the test program again for the child instead of continuing from a bare fork,
    // so threads left by earlier tests do not matter. The removed DISPLAY stays within that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(render_without_display(), ::testing::ExitedWithCode(0), "");
}
}  // namespace
