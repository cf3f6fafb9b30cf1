#pragma once

#include "start/start_plan.h"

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
// a command: it is used only when it is one of the user's own local buses
// (outside_data/bus_address.h), and libdbus connects to the very socket
// that was checked. Anything else counts as no bus published. The machine
// id that names the selection is libdbus's, as dbus-launch names it.
//
// Leaves a session bus the environment or the user's runtime directory
// names alone; only then is the display read.
//
// Can go when libdbus stops autolaunching without an address (1.14 and 1.16,
// Debian 12, 13 and testing, still do).

// Plans the session bus: whether there is one, and the address libdbus is
// told; or the reading it needs first.
NextReading planTheSessionBus(const StartReadings &readings, StartPlan &plan);

// The address libdbus then opens for the session bus: the caller's, the
// user's in the runtime directory, or the published one that was checked;
// empty for none, or before the plan has read what it needs.
std::string sessionBusAddress(const StartReadings &readings);
