#include "start/find_session_bus_without_launching_one.h"

#include "outside_data/x_properties.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dbus/dbus.h>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// Far more than any socket path (108 bytes) and a guid need.
constexpr size_t kMaxAddressBytes = 1024;

bool userBusExists()
{
    const QByteArray runtimeDirectory = qgetenv("XDG_RUNTIME_DIR");
    if (runtimeDirectory.isEmpty()) {
        return false;
    }
    struct stat status = {};
    return stat((runtimeDirectory + "/bus").constData(), &status) == 0 && S_ISSOCK(status.st_mode) &&
           status.st_uid == getuid();
}

// The machine id D-Bus names the display's bus after, as libdbus reads it.
std::string machineId()
{
    char *id = dbus_try_get_local_machine_id(nullptr);
    const std::string text = id != nullptr ? id : "";
    dbus_free(id);
    return text;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A D-Bus address value: the bytes libdbus leaves unescaped, and %XX for
// any other byte but NUL. Empty when it is not one; otherwise what it says.
std::string unescapedValue(std::string_view value)
{
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
            (c != '\0' && std::strchr("-_/.\\*", c) != nullptr)) {
            text += c;
            continue;
        }
        if (c != '%' || i + 2 >= value.size() || hexDigit(value[i + 1]) < 0 || hexDigit(value[i + 2]) < 0) {
            return {};
        }
        const char byte = static_cast<char>(hexDigit(value[i + 1]) * 16 + hexDigit(value[i + 2]));
        if (byte == '\0') {
            return {};
        }
        text += byte;
        i += 2;
    }
    return text;
}

// The value of KEY in a unix: address that passed sessionBusAddressFrom.
std::string valueOf(std::string_view address, std::string_view key)
{
    std::string_view rest = address.substr(address.find(':') + 1);
    while (!rest.empty()) {
        const std::string_view pair = rest.substr(0, rest.find(','));
        if (pair.substr(0, pair.find('=')) == key) {
            return unescapedValue(pair.substr(pair.find('=') + 1));
        }
        rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
    }
    return {};
}

// A bus someone else runs is no bus of ours: whoever listens at the path or
// the abstract name must run as the user. Asked with a connection that
// never waits (a listener whose queue is full counts as none), as libdbus's
// own connection would.
bool busIsTheUsersOwn(const std::string &address)
{
    sockaddr_un place = {};
    place.sun_family = AF_UNIX;
    std::string name = valueOf(address, "path");
    size_t offset = 0; // a path fills sun_path from its start
    if (name.empty()) {
        name = valueOf(address, "abstract");
        offset = 1; // an abstract name follows a NUL
    }
    if (name.empty() || offset + name.size() + 1 > sizeof place.sun_path) {
        return false;
    }
    std::memcpy(place.sun_path + offset, name.data(), name.size());
    const int peer = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (peer < 0) {
        return false;
    }
    ucred credentials = {};
    socklen_t length = sizeof credentials;
    const auto placeLength = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size());
    const bool own = connect(peer, reinterpret_cast<const sockaddr *>(&place), placeLength) == 0 &&
                     getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
                     credentials.uid == getuid();
    close(peer);
    return own;
}

// What dbus-launch publishes: the owner of the selection
// _DBUS_SESSION_BUS_SELECTION_<user>_<machine id> carries the bus address
// in its _DBUS_SESSION_BUS_ADDRESS property.
std::string addressPublishedOn(xcb_connection_t *connection)
{
    const passwd *user = getpwuid(getuid());
    const std::string machine = machineId();
    if (user == nullptr || machine.empty()) {
        return {};
    }
    const std::string selectionName = std::string("_DBUS_SESSION_BUS_SELECTION_") + user->pw_name + "_" + machine;
    const std::string address = sessionBusAddressFrom(
        selectionOwnerProperty(connection, selectionName, "_DBUS_SESSION_BUS_ADDRESS", XCB_ATOM_STRING, 4096)
            .value_or(std::string()));
    return busIsTheUsersOwn(address) ? address : std::string();
}

} // namespace

std::string sessionBusAddressFrom(std::string_view property)
{
    constexpr std::string_view kTransport = "unix:";
    if (property.size() > kMaxAddressBytes || property.substr(0, kTransport.size()) != kTransport) {
        return {};
    }
    bool hasPlace = false; // path= or abstract=
    bool hasGuid = false;
    std::string_view rest = property.substr(kTransport.size());
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view pair = rest.substr(0, comma);
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            return {};
        }
        const std::string_view key = pair.substr(0, equals);
        const std::string_view value = pair.substr(equals + 1);
        if ((key == "path" || key == "abstract") && !hasPlace) {
            const std::string place = unescapedValue(value);
            if (place.empty() || (key == "path" && place.front() != '/')) {
                return {};
            }
            hasPlace = true;
        } else if (key == "guid" && !hasGuid) {
            if (value.size() != 32 || value.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
                return {};
            }
            hasGuid = true;
        } else {
            return {};
        }
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    return hasPlace ? std::string(property) : std::string();
}

SessionBus findSessionBusWithoutLaunchingOne(DisplayBeforeTheToolkit &display)
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || userBusExists()) {
        return SessionBus::Present;
    }
    xcb_connection_t *connection = display.connection();
    const std::string address = connection != nullptr ? addressPublishedOn(connection) : std::string();
    if (!address.empty()) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray(address.c_str()));
        return SessionBus::Present;
    }
    // For libdbus: a transport it does not know fails at once, with no child.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArrayLiteral("disabled:"));
    // Going without is intended here: the KDE theme's warning that it will
    // not follow setting changes would only worry whoever reads the log.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.theme.dbus.warning=false"));
    return SessionBus::None;
}
