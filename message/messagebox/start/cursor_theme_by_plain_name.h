#pragma once

#include "start/start_plan.h"

#include <string_view>

// The cursor theme comes from RESOURCE_MANAGER's Xcursor.theme, which any
// client of the display writes (read here from its "Xcursor.theme:" lines;
// a wildcard that names it for Xlib counts as none named). The cursor
// libraries join the name to their icon folders as it stands, so "../"
// leads anywhere: into another user's files, where a FIFO keeps the window
// from ever showing (a signal still ends the program,
// ending/quit_on_unix_signals.h), a sparse 8 GiB index.theme keeps a core
// busy, and a sparse 32767x32767 cursor costs gigabytes. Only a plain name
// is taken, looked up in the library's own icon folders: the
// system's and the user's. Any other name is as if none were named
// ("default"). The library is told the theme every time: what it reads
// itself a moment later may not be what was read here.
//
// The lever is XCURSOR_THEME, which libXcursor takes over the resource: Qt
// 6.4 loads libXcursor. Qt 6.5 and later load their cursors through
// libxcb-cursor (0.1.5), which reads only the resource and has no such lever,
// so there the theme stays unbounded. A theme the caller names stands.
//
// Can go when the cursor libraries take only plain theme names.

// Whether a theme name is a plain name: no "/", no leading ".".
bool isPlainCursorThemeName(std::string_view name);

// Plans the cursor theme libXcursor is told of, on X11; or the reading it
// needs first.
NextReading planTheCursorTheme(const StartReadings &readings, StartPlan &plan);
