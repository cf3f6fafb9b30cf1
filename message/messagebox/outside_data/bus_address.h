#pragma once

#include <string>
#include <string_view>

// D-Bus addresses that another program published (on the display, as
// dbus-launch names the session bus and the accessibility bus launcher its
// bus), made safe to hand to libdbus.
//
// An address is data, never a command: only one local bus address of the
// form a bus launcher publishes is taken (unix:path= or unix:abstract=, with
// an optional guid=). Anything else would let whoever published it choose
// what libdbus does: unixexec: runs a program, autolaunch: starts
// dbus-launch, tcp: reaches a host.
//
// Stays with its readers (start/).

// The property when it is one local unix: address as above, or empty.
std::string localBusAddressFrom(std::string_view property);

// The address libdbus should connect to for a bus someone published, or
// empty when it is not one of the user's own buses. The bus must pass
// localBusAddressFrom, be listened on by a process of the user's (another
// user's bus would see everything we send; its socket is not even connected
// to: the owner is the socket file's, or for an abstract name the kernel's
// socket diagnostics', and the peer is checked again once connected), and
// answer D-Bus's first
// handshake line within the deadline (a socket that accepts and never
// answers, or one that is not a bus, would make libdbus wait for good).
// Every step is bounded: a full listen queue counts as no bus.
//
// A path is pinned before it is checked: another user could swap a link
// along it between our check and libdbus's connect. The returned address
// names the checked socket itself through /proc/self/fd, and the
// descriptor stays open for the life of the process. Where /proc is not
// mounted, no path can be pinned and the bus counts as none.
std::string usersOwnBusAddress(std::string_view published, int deadlineMilliseconds);

// The address org.a11y.Bus names, asked on the session bus at SESSIONBUS
// (a local unix: address, listened on by the user): empty when the bus or
// the answer does not come within the deadline, or no accessibility bus
// launcher runs (none is started for the question). The answer is the
// launcher's, not yet checked: pass it through usersOwnBusAddress. At most
// 64 KiB are read before the answer.
std::string accessibilityBusTheSessionNames(std::string_view sessionBus, int deadlineMilliseconds);

// Whether usersOwnBusAddress pinned that address's socket (a path), so that
// what it reaches cannot change hands; an abstract name can.
bool isPinnedBusAddress(std::string_view address);

// VALUE written as libdbus writes a value into an address: the bytes an
// address leaves as they are, %XX for the rest.
std::string escapedBusAddressValue(std::string_view value);

// How long a published bus may take to answer at the start: the session
// bus's and the accessibility bus's checks together stay under a second.
constexpr int kPublishedBusAnswerMilliseconds = 400;
