#pragma once

#include <string>
#include <string_view>

// Without a session bus address, D-Bus "autolaunches" one: from the
// toolkit's D-Bus thread it forks and runs dbus-launch, then waits for it
// without a time limit, and the window waits on that thread. A child forked
// from a process with other threads can block forever before its exec, and
// the daemon it starts outlives the program. This does, without a child,
// what dbus-launch would do first: it reads the address of the bus already
// published on the display (as a screen reader started in such a session
// publishes it), and uses that. When the display has none, the program goes
// without a session bus: it is only needed to be found by screen readers,
// and none runs there.
//
// Leaves a session bus the environment or the user's runtime directory
// names alone. Must be called before any thread exists, since it sets an
// environment variable.
void findSessionBusWithoutLaunchingOne();

// The readers of what other programs wrote, for the tests.
// The id in a machine-id file's text: 32 lower-case hexadecimal digits on
// its first line, or empty.
std::string machineIdFrom(std::string_view fileText);
// The bus address in a display's _DBUS_SESSION_BUS_ADDRESS property, or
// empty where it cannot be one (libdbus takes a C string).
std::string sessionBusAddressFrom(std::string_view property);
