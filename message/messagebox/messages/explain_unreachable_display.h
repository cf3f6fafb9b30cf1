#pragma once

#include <string>

// Qt's report of a display it cannot open ends in advice to reinstall the
// program and a list of plugins, while the display is what is wrong. This is
// the one line said instead: the display in DISPLAY and why it cannot be
// opened, given what the X libraries wrote while trying (the server's reason
// when it refused us).
//
// Can go when Qt's own report names the display and the reason (not in Qt
// 6.4, 6.8 or 6.11).
std::string unreachableDisplayExplanation(const std::string &xLibrariesSaid);

// The same for Qt's Wayland platform: the display in WAYLAND_DISPLAY (or
// Wayland's default) and the reason Qt gave, such as "(No such file or
// directory)".
std::string unreachableWaylandDisplayExplanation(const std::string &reason);
