// The X11 declarations JUCE keeps behind this switch: the display and window calls.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui_extension.h"

#include "clap_instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velkora::clap_wrapper
{
namespace
{
// Host scales outside this range are refused rather than followed.
constexpr double SMALLEST_SCALE = 0.25;
constexpr double LARGEST_SCALE = 8.0;
// While the editor is open the host's timer also carries our size requests,
// for hosts that never answer request_callback.
constexpr std::uint32_t RESIZE_TIMER_MS = 100;

// Offered only by instances that have one.
ClapGui& gui_of(const clap_plugin_t* plugin)
{
    return *ClapInstance::of(plugin).editor_gui();
}

// Filled by position, so the entries must keep the order of the members in clap_plugin_gui_t. The
// lambdas check the host's pointers before they are dereferenced; the ClapGui methods take
// references and rely on that. Only embedded X11 windows are offered, which is why the
// transient-window entry refuses and the title entry does nothing.
const clap_plugin_gui_t GUI_EXTENSION{
    [](const clap_plugin_t* plugin, const char* api, bool floating)
    { return gui_of(plugin).is_api_supported(api, floating); },
    [](const clap_plugin_t*, const char** api, bool* floating)
    {
        if (api == nullptr || floating == nullptr)
            return false;
        *api = CLAP_WINDOW_API_X11;
        *floating = false;
        return true;
    },
    [](const clap_plugin_t* plugin, const char* api, bool floating) { return gui_of(plugin).create(api, floating); },
    [](const clap_plugin_t* plugin) { gui_of(plugin).destroy(); },
    [](const clap_plugin_t* plugin, double scale) { return gui_of(plugin).set_scale(scale); },
    [](const clap_plugin_t* plugin, std::uint32_t* width, std::uint32_t* height)
    { return width != nullptr && height != nullptr && gui_of(plugin).get_size(*width, *height); },
    [](const clap_plugin_t* plugin) { return gui_of(plugin).can_resize(); },
    [](const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints)
    { return hints != nullptr && gui_of(plugin).get_resize_hints(*hints); },
    [](const clap_plugin_t* plugin, std::uint32_t* width, std::uint32_t* height)
    { return width != nullptr && height != nullptr && gui_of(plugin).adjust_size(*width, *height); },
    [](const clap_plugin_t* plugin, std::uint32_t width, std::uint32_t height)
    { return gui_of(plugin).set_size(width, height); },
    [](const clap_plugin_t* plugin, const clap_window_t* window)
    { return window != nullptr && gui_of(plugin).set_parent(*window); },
    [](const clap_plugin_t*, const clap_window_t*) { return false; },
    [](const clap_plugin_t*, const char*) {},
    [](const clap_plugin_t* plugin) { return gui_of(plugin).show(); },
    [](const clap_plugin_t* plugin) { return gui_of(plugin).hide(); },
};

const clap_plugin_timer_support_t TIMER_EXTENSION{
    [](const clap_plugin_t* plugin, clap_id timer) { gui_of(plugin).on_timer(timer); },
};

std::uint32_t to_pixels(double value)
{
    // Never returns 0, so a window keeps at least one pixel: 0.3 gives 1 and 799.6 gives 800.
    return static_cast<std::uint32_t>(std::max(1.0, std::round(value)));
}
}  // namespace

// The host's child window: holds the editor, scaled by the host's factor, and
// follows it when the editor changes its own size.
class EditorFrame final : public juce::Component
{
public:
    EditorFrame(ClapGui& gui, std::unique_ptr<juce::AudioProcessorEditor> processor_editor, double scale)
        : owner(gui)
        , editor(std::move(processor_editor))
    {
        setOpaque(true);
        // Scaled before the editor becomes a child, so this change does not reach
        // childBoundsChanged. The fit below then reports the first size to the owner, whose frame
        // pointer is still null at that point; frame_resized must therefore not use it.
        editor->setScaleFactor(static_cast<float>(scale));
        addAndMakeVisible(*editor);
        fit_to_editor();
    }

    ~EditorFrame() override
    {
        // Open menus go first, as they may belong to components of the editor. The editor is then
        // deleted while the frame's window still exists; left to the member's own destruction it
        // would outlive the window.
        juce::PopupMenu::dismissAllActiveMenus();
        removeChildComponent(editor.get());
        editor.reset();
        if (isOnDesktop())
            removeFromDesktop();
    }

    void set_scale(double scale)
    {
        // Scaling moves the editor's bounds as seen from the frame, which JUCE reports through
        // childBoundsChanged. With the flag set that is not taken for a wish of the editor, and
        // the host gets no size request in answer to its own call.
        const juce::ScopedValueSetter<bool> quiet(host_is_resizing, true);
        editor->setScaleFactor(static_cast<float>(scale));
        fit_to_editor();
    }

    // Takes pixels as the host counts them; resized converts them to the editor's units.
    void set_physical_size(int width, int height)
    {
        const juce::ScopedValueSetter<bool> quiet(host_is_resizing, true);
        setSize(width, height);
    }

    void attach_to(::Window parent)
    {
        if (isOnDesktop())
            removeFromDesktop();
        // Hidden while the native window is created and moved into its parent, so it does not show
        // up on its own in between.
        setVisible(false);
        addToDesktop(0, reinterpret_cast<void*>(parent));
        if (::Display* display = juce::XWindowSystem::getInstance()->getDisplay())
        {
            // Tell the server now: hosts move and resize the window right after.
            auto* x11 = juce::X11Symbols::getInstance();
            x11->xReparentWindow(display, reinterpret_cast<::Window>(getWindowHandle()), parent, 0, 0);
            x11->xFlush(display);
        }
        setVisible(true);
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }

    // Until the user clicks into the editor nothing inside has the focus, and
    // keys the window gets arrive here.
    bool keyPressed(const juce::KeyPress& key) override { return editor->keyPressed(key); }
    bool keyStateChanged(bool is_down) override { return editor->keyStateChanged(is_down); }

    // Runs for size changes from either side. When the host sets the size, the editor is laid out
    // to match, with the scale undone: a frame of 1200 x 900 at scale 1.5 gives an editor of 800 x
    // 600. When the frame is following the editor, the editor already has its size and must be
    // left alone. The owner learns the new size in both cases.
    void resized() override
    {
        if (!following_editor)
        {
            // The setter puts back the previous value, not false, so the flag stays set when this
            // runs inside set_physical_size.
            const juce::ScopedValueSetter<bool> quiet(host_is_resizing, true);
            editor->setBounds(editor->getLocalArea(this, getLocalBounds()).withPosition(0, 0));
        }
        owner.frame_resized(getWidth(), getHeight());
    }

    void childBoundsChanged(juce::Component*) override
    {
        // A change the host caused ends here. Otherwise the editor resized itself: the frame takes
        // that size at once, and the host is asked afterwards and may still refuse.
        if (host_is_resizing)
            return;
        fit_to_editor();
        owner.editor_wants_size();
    }

private:
    void fit_to_editor()
    {
        const juce::ScopedValueSetter<bool> following(following_editor, true);
        // Maps the editor's bounds through its scale: 800 x 600 at 1.5 gives 1200 x 900. The
        // minimum of 1 keeps the window from having an empty size.
        const juce::Rectangle<int> area = getLocalArea(editor.get(), editor->getLocalBounds());
        setSize(std::max(1, area.getWidth()), std::max(1, area.getHeight()));
    }

    ClapGui& owner;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    // These two flags break the loop between frame and editor, each of which resizes the other.
    // This one mutes childBoundsChanged; following_editor keeps resized from laying out the
    // editor.
    bool host_is_resizing = false;
    bool following_editor = false;
};

ClapGui::ClapGui(juce::AudioProcessor& audio_processor, const clap_host_t* clap_host)
    : processor(audio_processor)
    , host(clap_host)
{
    // CLAP forbids asking the host for extensions before the plug-in's init, so this object must
    // not be built earlier. Extensions the host lacks come back null and are checked at each use.
    if (host != nullptr && host->get_extension != nullptr)
    {
        host_gui = static_cast<const clap_host_gui_t*>(host->get_extension(host, CLAP_EXT_GUI));
        host_timers = static_cast<const clap_host_timer_support_t*>(host->get_extension(host, CLAP_EXT_TIMER_SUPPORT));
    }
}

ClapGui::~ClapGui()
{
    destroy();
}

const clap_plugin_gui_t* ClapGui::gui_extension()
{
    return &GUI_EXTENSION;
}

const clap_plugin_timer_support_t* ClapGui::timer_extension()
{
    return &TIMER_EXTENSION;
}

// Returns only after the work is done, which is why callers may capture locals and read the
// results straight away. The calling thread must not hold a lock that the work needs, or both
// would wait forever.
void ClapGui::run_on_message_thread(const std::function<void()>& work) const
{
    // The instance keeps our message thread running for as long as it lives.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    // The work is skipped without a report. In create this leaves frame null, which counts as
    // failure.
    if (messages == nullptr)
        return;
    if (messages->isThisTheMessageThread())
    {
        work();
        return;
    }
    messages->callFunctionOnMessageThread(
        [](void* context) -> void*
        {
            (*static_cast<const std::function<void()>*>(context))();
            return nullptr;
        },
        const_cast<void*>(static_cast<const void*>(&work)));
}

bool ClapGui::is_api_supported(const char* api, bool floating) const
{
    return api != nullptr && std::strcmp(api, CLAP_WINDOW_API_X11) == 0 && !floating;
}

bool ClapGui::create(const char* api, bool floating)
{
    if (created || !is_api_supported(api, floating) || !processor.hasEditor())
        return false;
    run_on_message_thread(
        [this]
        {
            // Without an X server there is nothing to show; audio goes on.
            if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
                return;
            std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
            if (editor == nullptr)
                return;
            // Limits are in the editor's own units, without the scale; adjust_size applies that
            // later.
            Limits found;
            found.resizable = editor->isResizable();
            if (const juce::ComponentBoundsConstrainer* constrainer = editor->getConstrainer();
                constrainer != nullptr && found.resizable)
            {
                found.min_width = std::max(1, constrainer->getMinimumWidth());
                found.min_height = std::max(1, constrainer->getMinimumHeight());
                // Raised to the minimum if need be, because std::clamp in adjust_size requires a
                // lower bound no greater than the upper one.
                found.max_width = std::max(found.min_width, constrainer->getMaximumWidth());
                found.max_height = std::max(found.min_height, constrainer->getMaximumHeight());
                found.ratio = constrainer->getFixedAspectRatio();
            }
            else
            {
                // An editor without a constrainer counts as fixed even if it calls itself
                // resizable. Equal minimum and maximum make adjust_size answer with that one size,
                // scaled.
                found.resizable = false;
                found.min_width = found.max_width = std::max(1, editor->getWidth());
                found.min_height = found.max_height = std::max(1, editor->getHeight());
            }
            // Written on the message thread while the caller waits, so the later reads on the
            // host's thread need no lock.
            limits = found;
            frame = std::make_unique<EditorFrame>(*this, std::move(editor), scale.load());
        });
    // The work cannot return a value, so a missing frame is the sign that there was no display or
    // no editor.
    created = frame != nullptr;
    if (!created)
        return false;
    // The frame has already reported its first size while being built. It becomes the size to fall
    // back to if the host refuses a later request.
    host_size = {frame_width.load(), frame_height.load()};
    if (host_timers != nullptr && host_timers->register_timer != nullptr
        && !host_timers->register_timer(host, RESIZE_TIMER_MS, &timer_id))
        timer_id = CLAP_INVALID_ID;
    return true;
}

void ClapGui::destroy()
{
    if (!created)
        return;
    // Cleared before the teardown, so a timer or main-thread call arriving meanwhile finds nothing
    // to do. The timer goes next, before the frame it serves.
    created = false;
    if (timer_id != CLAP_INVALID_ID && host_timers != nullptr && host_timers->unregister_timer != nullptr)
        host_timers->unregister_timer(host, timer_id);
    timer_id = CLAP_INVALID_ID;
    run_on_message_thread([this] { frame.reset(); });
    // Reset after the frame is gone, since the frame can set it until then. Left set, it would
    // make editor_wants_size return early for the next editor.
    resize_pending.store(false);
    frame_width.store(0);
    frame_height.store(0);
}

bool ClapGui::set_scale(double new_scale)
{
    // NaN fails both range comparisons and would pass them, hence the separate test.
    if (!std::isfinite(new_scale) || new_scale < SMALLEST_SCALE || new_scale > LARGEST_SCALE)
        return false;
    // Kept even without an editor: hosts may set the scale before or after create, and create
    // passes the stored value to the new frame.
    scale.store(new_scale);
    if (created)
        run_on_message_thread([this, new_scale] { frame->set_scale(new_scale); });
    return true;
}

bool ClapGui::get_size(std::uint32_t& width, std::uint32_t& height) const
{
    if (!created)
        return false;
    width = frame_width.load();
    height = frame_height.load();
    return true;
}

bool ClapGui::can_resize() const
{
    return created && limits.resizable;
}

bool ClapGui::get_resize_hints(clap_gui_resize_hints_t& hints) const
{
    if (!created)
        return false;
    hints.can_resize_horizontally = limits.resizable;
    hints.can_resize_vertically = limits.resizable;
    hints.preserve_aspect_ratio = limits.ratio > 0.0;
    const double ratio_scale = 1000.0;  // whole numbers for the ratio
    // A ratio of 1.5 is given as 1500 to 1000, since the hints hold whole numbers.
    hints.aspect_ratio_width = limits.ratio > 0.0 ? to_pixels(limits.ratio * ratio_scale) : 0;
    hints.aspect_ratio_height = limits.ratio > 0.0 ? static_cast<std::uint32_t>(ratio_scale) : 0;
    return true;
}

bool ClapGui::adjust_size(std::uint32_t& width, std::uint32_t& height) const
{
    if (!created)
        return false;
    // The host's sizes are pixels and the limits are editor units: at scale 2 a minimum width of
    // 400 becomes 800. Doubles leave room for a very large maximum times the scale.
    const double s = scale.load();
    const double min_width = limits.min_width * s;
    const double max_width = limits.max_width * s;
    const double min_height = limits.min_height * s;
    const double max_height = limits.max_height * s;
    double w = std::clamp(static_cast<double>(width), min_width, max_width);
    double h = std::clamp(static_cast<double>(height), min_height, max_height);
    // With ratio 2 and limits that do not interfere, a request of 1000 x 300 gives w = min(1000,
    // 600) = 600 and h = 300.
    if (limits.ratio > 0.0)
    {
        // The largest size of the ratio that fits the request, within the limits.
        w = std::clamp(std::min(w, h * limits.ratio), min_width, max_width);
        h = w / limits.ratio;
    }
    width = to_pixels(w);
    height = to_pixels(h);
    return true;
}

bool ClapGui::set_size(std::uint32_t width, std::uint32_t height)
{
    // adjust_size changes both local values in place, so a size outside the limits is corrected,
    // not refused.
    if (!created || !adjust_size(width, height))
        return false;
    // Recorded here as the last size the host chose; send_pending_resize also reads it to notice a
    // set_size made from inside its request.
    host_size = {width, height};
    run_on_message_thread(
        [this, width, height] { frame->set_physical_size(static_cast<int>(width), static_cast<int>(height)); });
    return true;
}

bool ClapGui::set_parent(const clap_window_t& window)
{
    // The window handle sits in a union, so x11 has a meaning only once the api string has been
    // matched.
    if (!created || window.api == nullptr || std::strcmp(window.api, CLAP_WINDOW_API_X11) != 0 || window.x11 == 0)
        return false;
    run_on_message_thread([this, parent = window.x11] { frame->attach_to(static_cast<::Window>(parent)); });
    return true;
}

bool ClapGui::show()
{
    if (!created)
        return false;
    run_on_message_thread([this] { frame->setVisible(true); });
    return true;
}

bool ClapGui::hide()
{
    if (!created)
        return false;
    run_on_message_thread([this] { frame->setVisible(false); });
    return true;
}

void ClapGui::frame_resized(int width, int height)
{
    // Called by the frame on the message thread and read by get_size on the host's, hence the
    // atomics.
    frame_width.store(static_cast<std::uint32_t>(std::max(0, width)));
    frame_height.store(static_cast<std::uint32_t>(std::max(0, height)));
}

void ClapGui::editor_wants_size()
{
    // A burst of changes leads to one request. No size is stored with it, because
    // send_pending_resize reads the latest one when it runs.
    if (resize_pending.exchange(true))
        return;
    if (host != nullptr && host->request_callback != nullptr)
        host->request_callback(host);
}

void ClapGui::on_main_thread()
{
    // The callback and the timer lead to the same place; whichever comes first takes the flag and
    // the other finds nothing pending.
    send_pending_resize();
}

void ClapGui::on_timer(clap_id timer)
{
    if (timer == timer_id)
        send_pending_resize();
}

void ClapGui::send_pending_resize()
{
    // The flag is taken before the size is read, so a change that comes in later sets it again and
    // is not lost.
    if (!created || !resize_pending.exchange(false))
        return;
    const std::uint32_t width = frame_width.load();
    const std::uint32_t height = frame_height.load();
    // Nothing to ask for when the editor is back at the size the host already has.
    if (width == host_size.width && height == host_size.height)
        return;
    // No lock held: hosts call get_size and set_size from inside the request.
    const HostSize asked_from = host_size;
    // Say the host has 800 x 600 and is asked for 1000 x 700. If it calls set_size with 900 x 650
    // during the request, host_size no longer equals asked_from and 900 x 650 stands; if it merely
    // agrees, 1000 x 700 is recorded.
    const bool granted = host_gui != nullptr && host_gui->request_resize != nullptr
                         && host_gui->request_resize(host, width, height);
    if (granted)
    {
        // A host that set a size of its own from inside the request keeps that one.
        if (host_size.width == asked_from.width && host_size.height == asked_from.height)
            host_size = {width, height};
        return;
    }
    // Refused: back to the size the host gave us.
    const HostSize kept = host_size;
    // Uses the host-driven path, so going back does not raise a new request that the host could
    // refuse again without end.
    run_on_message_thread([this, kept]
                          { frame->set_physical_size(static_cast<int>(kept.width), static_cast<int>(kept.height)); });
}
}  // namespace velkora::clap_wrapper
