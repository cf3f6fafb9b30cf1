#include "start/find_session_bus_without_launching_one.h"

#include "outside_data/bus_address.h"
#include "outside_data/x_properties.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QtGlobal>

#include <cstdlib>
#include <dbus/dbus.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

bool userBusExists()
{
    const QByteArray runtimeDirectory = qgetenv("XDG_RUNTIME_DIR");
    if (runtimeDirectory.isEmpty()) {
        return false;
    }
    // As libdbus takes it: the socket itself, not a link to one, or it
    // would autolaunch after all.
    struct stat status = {};
    return lstat((runtimeDirectory + "/bus").constData(), &status) == 0 && S_ISSOCK(status.st_mode) &&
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
    return usersOwnBusAddress(
        selectionOwnerProperty(connection, selectionName, "_DBUS_SESSION_BUS_ADDRESS", XCB_ATOM_STRING, 4096)
            .value_or(std::string()),
        kPublishedBusAnswerMilliseconds);
}

} // namespace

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
