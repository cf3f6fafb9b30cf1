#pragma once

// Everything the start takes from outside the user's own processes, who
// reads it, and the rule it gets. Any client of the display can write an X
// property or own a selection; another local user can own a socket or a
// link on a path. Keep this list current when a reader is added.
//
// X properties and selections (read before and while the window shows):
// - _DBUS_SESSION_BUS_SELECTION_<user>_<machine>'s _DBUS_SESSION_BUS_ADDRESS
//   (us, where the environment names no bus): one local unix: bus of the
//   user's own that answers, pinned (start/start_readings.h,
//   start/find_session_bus..., outside_data/bus_address.h).
// - the root window's AT_SPI_BUS (Qt's accessibility bridge, where it has a
//   session bus): whatever it says, the bus is the one org.a11y.Bus names on
//   the session bus, asked by us first (no auto-start, within the deadline)
//   and checked; only where no launcher answers is the property read, under
//   the same rule, and handed to Qt, or replaced by no bus
//   (start/hand_qt_the_users_accessibility_bus.h). Where Qt reads it again
//   itself (Qt 6.4, and where it was absent): any address libdbus is asked
//   that the caller did not give opens the session's accessibility bus, or
//   where there is none, the socket we checked for that text, or is checked
//   as libdbus opens it (start/libdbus_opens_only_checked_buses.h). Limit:
//   on Qt 6.4, a property whose text is the caller's own session bus
//   address opens that bus, as libdbus cannot tell the two apart.
// - _XSETTINGS_S0's _XSETTINGS_SETTINGS (us, and GTK where it loads):
//   theme name, font name and size, DPI, read as data; font sizes kept
//   readable (fonts/pango_font_name.h). Where the theme name would leave the
//   look to Qt's GTK 3 theme (Qt 6.8 and 6.11, a theme whose colours are
//   not known here), GTK is loaded only when the X server names one of the
//   user's own processes as the selection's owner (outside_data/
//   selection_owner.h): GTK then loads the Gtk/Modules the settings name.
//   On X11 that is no proof: any client can make a window of the user's own
//   the owner, or write the property on the user's daemon's window. A user
//   who chooses QT_QPA_PLATFORMTHEME=gtk3 trusts every client of the
//   display.
// - _NET_SUPPORTED, _NET_SUPPORTING_WM_CHECK and the answer to
//   _NET_REQUEST_FRAME_EXTENTS (us, the unfocused announcement): only
//   whether a running window manager answers, within half a second
//   (window/window_manager_focus_decision.h).
// - _NET_WORKAREA, _NET_FRAME_EXTENTS and the rest of the window manager's
//   hints (Qt's xcb platform): Qt's own; nothing there names a file, a
//   command or a host.
//
// RESOURCE_MANAGER and XSETTINGS keys that name a file, a module, a size or
// a scale, per reader in the process (from each library's source: Qt 6.4.2,
// 6.8.2 and 6.11.2, libXcursor 1.2.x, libxcb-cursor 0.1.5, libX11 1.8):
// - Qt's xcb platform: Xft.dpi and Xft/DPI (the scale of everything) are
//   taken within 48-384 dpi, else as none, 96, also where a property is
//   longer than the 256 KiB we read; Qt is told the DPI taken every time
//   (QT_FONT_DPI, which Qt puts over both), so what it reads itself a moment
//   later, or in a form we skip, does not count
//   (start/bound_the_published_scale.h). Qt reads XSETTINGS again on every
//   change of its window's properties, the root's included: held while the
//   window is shown (window/display_settings_held.h).
//   Qt 6.4 falls back to XSETTINGS' Gtk/CursorThemeName when the theme has
//   no cursor it needs: a theme name, unbounded at the start.
// - libXcursor (Qt 6.4): Xcursor.theme (a folder) only as a plain name,
//   else "default", told every time through XCURSOR_THEME, which it takes
//   over the resource (start/cursor_theme_by_plain_name.h). Xcursor.size and
//   Xft.dpi pick a size among the theme's own images: the theme's files
//   bound it. It asks Xlib, whose parser would read the files "#include"
//   lines name, and any length: it reads neither
//   (start/xlib_reads_no_files_the_display_names.h). Xlib's parser reads
//   past a buffer of its own on some inputs (libX11 1.8.4, seen by our
//   fuzzer after many inputs): what it is handed stays unbounded in that
//   way; our own readers do not use it (outside_data/x_resources.h).
// - libxcb-cursor (Qt 6.5 and later): Xcursor.theme is taken as it stands,
//   "../" and all: unbounded, no lever (it reads no XCURSOR_THEME). Where it
//   blocks, a signal still ends the program (ending/quit_on_unix_signals.h).
//   Qt reads it again only on an XSETTINGS change, which is held.
//   Xcursor.size and Xft.dpi as for libXcursor.
// - GTK, where Qt's GTK 3 theme loads it: Gtk/Modules (modules) only as in
//   the _XSETTINGS_S0 entry above; its theme, cursor theme and DPI settings
//   are GTK's own, not bounded here.
// - Qt and libxcb-cursor read RESOURCE_MANAGER, and Qt XSETTINGS, whole:
//   their size is unbounded (a 256 MB property costs about 1 GB); a signal
//   still ends the program. Whether libxcb-cursor's resource parser follows
//   "#include" lines was not read: unbounded. Our own readers leave such
//   lines out (outside_data/x_resources.h).
//
// Sockets connected to before the first frame:
// - the X server in DISPLAY, the Wayland compositor in WAYLAND_DISPLAY, the
//   session bus in DBUS_SESSION_BUS_ADDRESS or $XDG_RUNTIME_DIR/bus: the
//   user's own environment, taken as given.
// - the published session and accessibility buses above: checked, with a
//   deadline of 400 ms each; another user's socket is not connected to at
//   all (its owner from its file, or for an abstract name from the kernel's
//   socket diagnostics; outside_data/bus_address.h).
// - the session bus, asked for org.a11y.Bus's address where the display
//   publishes an accessibility bus: one round trip, within 400 ms, at most
//   64 KiB read before the answer.
// - any other bus libdbus is asked to open by address, such as the
//   accessibility bus that org.a11y.Bus names on the session bus (Qt's
//   bridge asks it): the same check, as libdbus opens it
//   (start/libdbus_opens_only_checked_buses.h).
// - the desktop portal, through the session bus: its reply is read as data
//   within a deadline (look/dark_style_preference.h).
//
// Files not the user's own: GTK's settings.ini under /usr/share, /etc and
// $XDG_CONFIG_DIRS, read only when regular, without blocking, up to 64 KiB
// (look/gtk_settings.h); installed Qt plugins, found by whole file names
// (outside_data/qt_plugin_installed.h).
