#pragma once

// While the window is shown, Qt's xcb platform reads the settings daemon's
// XSETTINGS again whenever a property of the daemon's window changes, and
// follows them: the DPI (every size in the window) and, on Qt 6.5 and later,
// the cursor theme, with RESOURCE_MANAGER's cursor keys read again (Qt 6.4,
// 6.8 and 6.11 alike). Any client of the display can change a property of
// any window, so what the start bounded (start/bound_the_published_scale.h)
// would not hold. Here property changes on other clients' windows never
// reach Qt: the display's settings stay as the window started with them.
// Changes on the root windows (the work area, what the window manager
// supports) and on the program's own windows reach Qt as before.
//
// Can go when Qt bounds what it reads again (see the start's rules).

// Call once Qt is connected to the display (X11 only).
void holdTheDisplaysSettings();
