#pragma once

#include "start/display_before_the_toolkit.h"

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
// The address comes from any client of the display, so it is data, never
// a command: only a local bus address of the form a bus launcher publishes
// is used (unix:path= or unix:abstract=, with an optional guid=, one
// address), and only when the bus is the user's own (the process
// listening there runs as the user). Anything else
// would let another program choose what libdbus does: unixexec: runs a
// program, autolaunch: starts dbus-launch again and again, tcp: reaches a
// host. It counts as no bus published. The machine id that names the
// selection is libdbus's, as dbus-launch names it.
//
// Leaves a session bus the environment or the user's runtime directory
// names alone. Must be called before any thread exists, since it sets an
// environment variable, which libdbus reads. Says whether there is a bus.
//
// Can go when libdbus stops autolaunching without an address (1.14 and 1.16,
// Debian 12, 13 and testing, still do).
enum class SessionBus { Present, None };
SessionBus findSessionBusWithoutLaunchingOne(DisplayBeforeTheToolkit &display);

// For the tests: the bus address in a display's _DBUS_SESSION_BUS_ADDRESS property when it
// is one local unix: address as above, or empty.
std::string sessionBusAddressFrom(std::string_view property);
