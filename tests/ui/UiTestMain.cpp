#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

namespace
{
// A desktop's window manager interns these; a bare Xvfb has none, and JUCE's
// top-level windows expect them to exist.
// The connection stays open: a server with no clients left resets and forgets them.
::Display* intern_window_manager_atoms()
{
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return nullptr;
    for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                             "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
        XInternAtom(display, name, False);
    XSync(display, False);
    return display;
}
}  // namespace

// The editor's tests run on a JUCE message thread of their own: this one.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::Display* atoms_connection = intern_window_manager_atoms();
    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce_gui;
        result = RUN_ALL_TESTS();
    }
    if (atoms_connection != nullptr)
        XCloseDisplay(atoms_connection);
    return result;
}
