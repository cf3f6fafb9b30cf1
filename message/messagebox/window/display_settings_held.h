#pragma once

#include <cstdint>
#include <vector>
#include <xcb/xcb.h>

// While the window is shown, Qt's xcb platform reads the settings daemon's
// XSETTINGS again whenever a property of the daemon's window changes (which
// may be a root window), and follows them: the DPI (every size in the
// window) and, on Qt 6.5 and later, the cursor theme, with RESOURCE_MANAGER's
// cursor keys read again (Qt 6.4, 6.8 and 6.11 alike). Any client of the
// display can change a property of any window, so what the start bounded
// (start/bound_the_published_scale.h, start/cursor_theme_by_plain_name.h)
// would not hold. So only the property changes Qt needs reach it: those on
// the program's own windows, and the work area and what the window manager
// supports on the root windows. The display's settings stay as the window
// started with them.
//
// Can go when Qt bounds what it reads again (see the start's rules).

// What tells the program's own windows and the root windows apart, and the
// root window properties Qt follows.
struct WindowsQtWatches {
    uint32_t ownIdBase = 0;
    uint32_t ownIdMask = 0;
    std::vector<xcb_window_t> roots;
    xcb_atom_t workArea = XCB_ATOM_NONE;  // _NET_WORKAREA
    xcb_atom_t supported = XCB_ATOM_NONE; // _NET_SUPPORTED
};

// Whether a change of that property of that window reaches Qt.
bool propertyChangeReachesQt(xcb_window_t window, xcb_atom_t atom, const WindowsQtWatches &watched);

// Call once Qt is connected to the display (X11 only).
void holdTheDisplaysSettings();
