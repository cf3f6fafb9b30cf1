#include "start/libdbus_opens_only_checked_buses.h"

#include "outside_data/bus_address.h"

#include <cstdlib>
#include <cstring>
#include <dbus/dbus.h>
#include <dlfcn.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Filled before any thread exists; only read afterwards.
std::vector<std::string> addressesGiven;
std::vector<CheckedBus> addressesChecked;
std::string accessibilityBus;

bool isGiven(const char *address)
{
    for (const std::string &given : addressesGiven) {
        if (given == address) {
            return true;
        }
    }
    return false;
}

// The bus the start checked for an address, named either way; null for
// any other.
const CheckedBus *checkedBefore(const char *address)
{
    for (const CheckedBus &bus : addressesChecked) {
        if (bus.published == address || bus.pinned == address) {
            return &bus;
        }
    }
    return nullptr;
}

// Where libdbus goes for an address: the socket that was pinned, or one
// checked now. An abstract name is checked again: it can have changed hands
// since, and libdbus's connect would wait on a full queue for good.
std::string checkedAddressFor(const char *address)
{
    const CheckedBus *bus = checkedBefore(address);
    // Beyond those, the only bus Qt opens by address is the accessibility
    // bus: the one the session named, where it named one.
    const std::string wanted = bus != nullptr              ? bus->pinned
                               : !accessibilityBus.empty() ? accessibilityBus
                                                           : std::string(address);
    if ((bus != nullptr || wanted == accessibilityBus) && isPinnedBusAddress(wanted)) {
        return wanted;
    }
    return usersOwnBusAddress(wanted, kPublishedBusAnswerMilliseconds);
}

// Whether the process at the other end of the connection's socket is the
// user's: what was checked may not be what libdbus reached (an abstract name
// can change hands in between).
bool peerIsTheUser(DBusConnection *connection)
{
    int socket = -1;
    ucred credentials = {};
    socklen_t length = sizeof credentials;
    return dbus_connection_get_socket(connection, &socket) && socket >= 0 &&
           getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == getuid();
}

using Open = DBusConnection *(*)(const char *, DBusError *);

DBusConnection *openChecked(Open open, bool shared, const char *address, DBusError *error)
{
    if (open == nullptr) {
        dbus_set_error_const(error, DBUS_ERROR_FAILED, "libdbus's connection call was not found");
        return nullptr;
    }
    if (address == nullptr || isGiven(address)) {
        return open(address, error);
    }
    const std::string checked = checkedAddressFor(address);
    if (checked.empty()) {
        dbus_set_error_const(error, DBUS_ERROR_BAD_ADDRESS, "not one of the user's own buses");
        return nullptr;
    }
    DBusConnection *connection = open(checked.c_str(), error);
    if (connection != nullptr && !peerIsTheUser(connection)) {
        // Nothing has been said on it yet. A shared connection is libdbus's
        // to close.
        if (!shared) {
            dbus_connection_close(connection);
        }
        dbus_connection_unref(connection);
        dbus_set_error_const(error, DBUS_ERROR_ACCESS_DENIED, "not one of the user's own buses");
        return nullptr;
    }
    return connection;
}

} // namespace

std::vector<std::string> busesTheCallerGives(const CallersEnvironment &environment)
{
    std::vector<std::string> given;
    for (const std::string &address : {environment.sessionBus, environment.accessibilityBus}) {
        if (!address.empty()) {
            given.push_back(address);
        }
    }
    // What libdbus itself makes of the runtime directory when the
    // environment names no session bus.
    if (!environment.runtimeDirectory.empty()) {
        given.push_back(runtimeDirectoryBusAddress(environment.runtimeDirectory));
    }
    return given;
}

std::string runtimeDirectoryBusAddress(const std::string &runtimeDirectory)
{
    return "unix:path=" + escapedBusAddressValue(runtimeDirectory + "/bus");
}

void letLibdbusOpenOnlyCheckedBuses(std::vector<std::string> given, std::vector<CheckedBus> checked,
                                    std::string accessibilityBusForOtherAddresses)
{
    addressesGiven = std::move(given);
    addressesChecked = std::move(checked);
    accessibilityBus = std::move(accessibilityBusForOtherAddresses);
}

// libdbus's two calls that open a connection by address, in place of its own.
extern "C" DBusConnection *dbus_connection_open_private(const char *address, DBusError *error)
{
    static const auto open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dbus_connection_open_private"));
    return openChecked(open, false, address, error);
}

extern "C" DBusConnection *dbus_connection_open(const char *address, DBusError *error)
{
    static const auto open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dbus_connection_open"));
    return openChecked(open, true, address, error);
}
