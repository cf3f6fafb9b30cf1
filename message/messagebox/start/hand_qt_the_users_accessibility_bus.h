#pragma once

#include "start/start_plan.h"

// On X11, when the environment names no accessibility bus, Qt's bridge
// connects to the bus named in the root window's AT_SPI_BUS property, at
// once and without a time limit, before the window shows: any client of
// the display can write that property, and point it at a program (unixexec:),
// a host (tcp:), another user's bus or a socket that never answers. Qt 6.4,
// 6.8 and 6.11 take AT_SPI_BUS_ADDRESS over the property, so this reads the
// property first. So the bus is the one the accessibility bus launcher
// names on the user's session bus, asked first (without starting anything,
// within a deadline), whatever the property says: a client that writes junk,
// or the user's session bus, into the property, even while Qt reads it,
// cannot switch the screen reader off. Only where no launcher answers is the
// property read: taken when it names the user's own bus, and otherwise the
// program goes without the accessibility bus (an address libdbus refuses at
// once), as it would without a screen reader. Either way the bus is checked
// as a published one (outside_data/bus_address.h), and Qt is handed the
// very socket that was checked, where its bridge then turns on (6.8, 6.11);
// elsewhere (6.4, whose bridge would stay off, and a Qt no rule knows) Qt
// reads the property itself, and libdbus opens the checked socket for
// whatever it says (start/libdbus_opens_only_checked_buses.h). Without a
// launcher and a property, and where the user's environment names the bus,
// Qt is left to find it.
//
// Qt reads the property only on X11 and where it has a session bus, so only
// then is it read here.
//
// Can go when Qt checks the accessibility bus it is given, or stops reading
// it from the display (Qt 6.4, 6.8 and 6.11 read it).

// Plans the accessibility bus Qt is told of, after the platform and the
// session bus; or the reading it needs first.
NextReading planTheAccessibilityBus(const StartReadings &readings, StartPlan &plan);
