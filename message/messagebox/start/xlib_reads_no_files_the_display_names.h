#pragma once

// Xlib's resource parser follows "#include" lines to the files they name,
// reading each to its end, and parses any length at a cost that grows
// faster than the length. Xlib hands it RESOURCE_MANAGER, which any client
// of the display writes, when a library asks for a resource: libXcursor does
// for its theme and size, as Qt 6.4 loads cursors. A FIFO named there would
// keep the window from ever showing, a large file or property would take
// seconds and gigabytes. Xlib calls XrmGetStringDatabase through its
// exported name, so the program's own comes first: it leaves out the lines
// that would read a file, and takes no text longer than the bound
// (outside_data/x_resources.h) at all. The user's own resource files
// (~/.Xdefaults) are read by another call, as before.
//
// Can go when Xlib stops following directives in text from the display
// (libX11 1.8, Debian 12, 13 and testing, follows them).

#include <X11/Xresource.h>

extern "C" XrmDatabase XrmGetStringDatabase(const char *data);
