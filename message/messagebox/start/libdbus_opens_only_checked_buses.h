#pragma once

// Whatever in the process opens a D-Bus connection by address goes through
// libdbus's dbus_connection_open(_private), which Qt's D-Bus module and
// libdbus's own session bus lookup call. Some of those addresses were not
// checked by us: Qt's accessibility bridge reads the root window's
// AT_SPI_BUS again itself (where it was absent when we looked, and on
// Qt 6.4 always), and takes what org.a11y.Bus answers. A client that
// writes the property in that moment would choose what libdbus does.
//
// Once told, libdbus opens an address unchanged only when the caller's
// environment gave it (the session bus and accessibility bus variables as
// the program was started with them, or the user's bus in the runtime
// directory). An address the start checked and pinned (a path), in its
// pinned form or as the text that was published, opens the checked socket
// without a second check. Where the start found the accessibility bus the
// session's launcher names, any other address opens that bus (checked
// again where it is an abstract name): Qt 6.4 reads the root window's
// AT_SPI_BUS again itself, and a client may have changed it since. Else any
// other address, an abstract name the start checked included, is checked as
// a published one
// (outside_data/bus_address.h), once: the user's own local bus that answers
// within the deadline, reached through the socket that was checked. Once
// libdbus has connected to a checked address, the process at the other end
// must be the user's, or the connection is closed before anything is said
// on it: an abstract name can change hands after the check. Else the open
// fails at once, as for an unknown transport.
//
// Until told, every address is checked. Works where Qt's D-Bus module links
// libdbus (Debian 12, 13 and testing): the program's own definitions come
// before libdbus's.
//
// Can go when Qt checks the accessibility bus addresses it reads (Qt 6.4,
// 6.8 and 6.11 connect to them unchecked).

#include "start/start_plan.h"

#include <string>
#include <vector>

// The addresses the caller's environment gives libdbus, as it writes them.
std::vector<std::string> busesTheCallerGives(const CallersEnvironment &environment);

// What libdbus makes of the runtime directory when the environment names no
// session bus.
std::string runtimeDirectoryBusAddress(const std::string &runtimeDirectory);

// Call before any thread exists. Where the start found the accessibility bus
// that the session's launcher names, any address neither given nor checked
// opens that bus instead.
void letLibdbusOpenOnlyCheckedBuses(std::vector<std::string> given, std::vector<CheckedBus> checked,
                                    std::string accessibilityBusForOtherAddresses = {});
