#pragma once

// Whatever in the process opens a D-Bus connection by address goes through
// libdbus's dbus_connection_open(_private), which Qt's D-Bus module and
// libdbus's own session bus lookup call. Some of those addresses were not
// checked by us: Qt's accessibility bridge reads the root window's
// AT_SPI_BUS again itself (where it was absent when we looked, and on
// Qt 6.4 always), and takes what org.a11y.Bus answers. A client that
// writes the property in that moment would choose what libdbus does.
//
// From this call on, libdbus opens an address unchanged only when the
// caller's environment gave it (the session bus and accessibility bus
// variables as the program was started with them, or the user's bus in the
// runtime directory). Any other address, the ones this program checked and
// put in the environment included, is checked as a published one
// (outside_data/bus_address.h): the user's own local bus that answers within
// the deadline, reached through the socket that was checked; and once
// libdbus has connected, the process at the other end must be the user's,
// or the connection is closed before anything is said on it. Else the open
// fails at once, as for an unknown transport.
//
// Call first, while the environment is still the caller's, before any
// thread exists. Works where Qt's D-Bus module links libdbus (Debian 12, 13
// and testing): the program's own definitions come before libdbus's.
//
// Can go when Qt checks the accessibility bus addresses it reads (Qt 6.4,
// 6.8 and 6.11 connect to them unchecked).
void letLibdbusOpenOnlyCheckedBuses();
