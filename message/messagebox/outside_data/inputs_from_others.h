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
//   session bus): the same rule, read by us first and handed to Qt, or
//   replaced by no bus (start/hand_qt_the_users_accessibility_bus.h). Where
//   it is absent when we read it, and on Qt 6.4, Qt reads it again itself
//   a moment later: the text we checked at a path opens the socket we
//   pinned, and any other, an abstract name included, is checked as libdbus
//   opens it
//   (start/libdbus_opens_only_checked_buses.h).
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
// - RESOURCE_MANAGER, _NET_WORKAREA, _NET_FRAME_EXTENTS and the rest of the
//   window manager's hints (Qt's xcb platform): Qt's own; nothing there
//   names a file, a command or a host, but Xft.dpi (and XSETTINGS'
//   Xft/DPI) scale the window without a bound of ours.
//
// Sockets connected to before the first frame:
// - the X server in DISPLAY, the Wayland compositor in WAYLAND_DISPLAY, the
//   session bus in DBUS_SESSION_BUS_ADDRESS or $XDG_RUNTIME_DIR/bus: the
//   user's own environment, taken as given.
// - the published session and accessibility buses above: checked, with a
//   deadline of 400 ms each.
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
