#include "find_session_bus_without_launching_one.h"

#include "selection_owner_property.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// A transport D-Bus does not know: connecting fails at once, with no child.
constexpr const char *kNoSessionBus = "disabled:";

// The id and its line end; more than that is not a machine id.
constexpr size_t kMachineIdFileBytes = 64;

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

// The machine id D-Bus names the display's bus after.
std::string machineId()
{
    for (const char *path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        std::ifstream file(path);
        std::string text(kMachineIdFileBytes, '\0');
        file.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(file.gcount()));
        if (std::string id = machineIdFrom(text); !id.empty()) {
            return id;
        }
    }
    return {};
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
    return sessionBusAddressFrom(
        selectionOwnerProperty(connection, selectionName, "_DBUS_SESSION_BUS_ADDRESS", XCB_ATOM_STRING, 4096)
            .value_or(std::string()));
}

// Says nothing: what the X libraries say about a display that cannot be
// opened is said once, by the toolkit's own connection that follows.
xcb_connection_t *connectQuietly()
{
    const int standardError = dup(STDERR_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere >= 0) {
        dup2(nowhere, STDERR_FILENO);
        close(nowhere);
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (standardError >= 0) {
        dup2(standardError, STDERR_FILENO);
        close(standardError);
    }
    return connection;
}

std::string addressPublishedOnTheDisplay()
{
    xcb_connection_t *connection = connectQuietly();
    std::string address;
    if (xcb_connection_has_error(connection) == 0) {
        address = addressPublishedOn(connection);
    }
    xcb_disconnect(connection);
    return address;
}

} // namespace

std::string machineIdFrom(std::string_view fileText)
{
    const std::string_view id = fileText.substr(0, fileText.find('\n'));
    if (id.size() != 32 || id.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
        return {};
    }
    return std::string(id);
}

std::string sessionBusAddressFrom(std::string_view property)
{
    return property.find('\0') == std::string_view::npos ? std::string(property) : std::string();
}

void findSessionBusWithoutLaunchingOne()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || userBusExists()) {
        return;
    }
    const std::string address = addressPublishedOnTheDisplay();
    if (!address.empty()) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray(address.c_str()));
        return;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBus);
    // Going without is intended here: the KDE theme's warning that it will
    // not follow setting changes would only worry whoever reads the log.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.theme.dbus.warning=false"));
}
