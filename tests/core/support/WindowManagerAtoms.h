#pragma once

#include <X11/Xlib.h>

#include <initializer_list>

namespace velkora::test
{
// A desktop's window manager and a host's toolkit intern these; a bare Xvfb
// has none, and JUCE's windows set properties with them unguarded. They last
// as long as the server has a client: keep the connection open.
inline void intern_window_manager_atoms(::Display* display)
{
    for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                             "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
        XInternAtom(display, name, False);
    XSync(display, False);
}
}  // namespace velkora::test
