/*
 * Gathers the facts the start plan is decided from. The caller's environment, the Qt version and
 * the runtime directory's bus are read at once; answers from the display, the session bus and the
 * installed files follow one request at a time, as the plan asks for them. Bus addresses found on
 * the display or named by the session go through usersOwnBusAddress, and the result is kept beside
 * or in place of the text that was found. The helpers that read buses and resources from the
 * display take a null connection as nothing published.
 */
#include "start/start_readings.h"

#include "look/desktop_look_without_gtk.h"
#include "look/gtk_settings.h"
#include "outside_data/bus_address.h"
#include "outside_data/qt_plugin_installed.h"
#include "outside_data/selection_owner.h"
#include "outside_data/x_properties.h"
#include "outside_data/x_resources.h"
#include "start/find_session_bus_without_launching_one.h"

#include <cstdlib>
#include <dbus/dbus.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// Unset and empty both come back as empty text, so settings where an empty value counts are tested
// with getenv directly.
std::string variable(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr ? value : "";
}

// As libdbus takes it: the socket itself, not a link to one, or it would
// autolaunch after all.
bool usersBusIn(const std::string &runtimeDirectory)
{
    struct stat status = {};
    // An unset directory would otherwise be looked up as /bus at the root. lstat reports a link as
    // a link, so S_ISSOCK turns it down.
    return !runtimeDirectory.empty() && lstat((runtimeDirectory + "/bus").c_str(), &status) == 0 &&
           S_ISSOCK(status.st_mode) && status.st_uid == getuid();
}

// Turns a raw property into a PublishedBus. A property that exists but gave no value stays
// present, with empty text, and still goes through the check, so the plan can tell a refused bus
// from an absent one.
PublishedBus checked(const PropertyReading &reading)
{
    PublishedBus bus;
    bus.present = reading.present;
    bus.published = reading.value.value_or(std::string());
    if (bus.present) {
        bus.checked = usersOwnBusAddress(bus.published, kPublishedBusAnswerMilliseconds);
    }
    return bus;
}

// The machine id D-Bus names the display's bus after, as libdbus reads it.
std::string machineId()
{
    // The null argument means no error details are wanted. A failed lookup gives null, which
    // becomes empty text and makes publishedSessionBus report no bus. The string is libdbus's
    // allocation, so it is copied first and then released with dbus_free, which accepts null.
    char *id = dbus_try_get_local_machine_id(nullptr);
    const std::string text = id != nullptr ? id : "";
    dbus_free(id);
    return text;
}

// What dbus-launch publishes: the owner of the selection
// _DBUS_SESSION_BUS_SELECTION_<user>_<machine id> carries the bus address
// in its _DBUS_SESSION_BUS_ADDRESS property.
PublishedBus publishedSessionBus(DisplayBeforeTheToolkit &display)
{
    xcb_connection_t *connection = display.connection();
    const passwd *user = getpwuid(getuid());
    const std::string machine = machineId();
    // Without the user's name or the machine id the selection cannot be named, so the bus counts
    // as absent, not as refused.
    if (connection == nullptr || user == nullptr || machine.empty()) {
        return {};
    }
    // For user anna and machine id 0123abcd this gives _DBUS_SESSION_BUS_SELECTION_anna_0123abcd.
    const std::string selectionName = std::string("_DBUS_SESSION_BUS_SELECTION_") + user->pw_name + "_" + machine;
    const std::optional<std::string> address =
        selectionOwnerProperty(connection, selectionName, "_DBUS_SESSION_BUS_ADDRESS", XCB_ATOM_STRING, 4096);
    // The lookup gives an address or nothing, so present and value agree here; the state of a
    // property that exists without a value does not arise.
    PropertyReading reading;
    reading.present = address.has_value();
    reading.value = address;
    return checked(reading);
}

// Walks the screen list to the given number, since xcb's iterator only steps forward. With two
// screens, number 1 takes one step and leaves rem at 1; number 2 takes two, rem falls to 0, and
// the answer is XCB_WINDOW_NONE instead of a read past the list.
xcb_window_t rootOf(xcb_connection_t *connection, int screen)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int skip = screen; skip > 0 && screens.rem > 0; --skip) {
        xcb_screen_next(&screens);
    }
    return screens.rem > 0 ? screens.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

// The root window's AT_SPI_BUS, which the accessibility bus launcher
// publishes. Qt reads at most 512 bytes of it; an address that is not a
// bus's reads as nothing usable whatever its length.
PublishedBus publishedAccessibilityBus(DisplayBeforeTheToolkit &display)
{
    constexpr uint32_t kMaxPropertyBytes = 4096;
    xcb_connection_t *connection = display.connection();
    // Absent, not refused: for an absent property the plan sets no variable, while a present one
    // that fails the check makes it write "disabled:".
    if (connection == nullptr) {
        return {};
    }
    const xcb_window_t root = rootOf(connection, display.screen());
    if (root == XCB_WINDOW_NONE) {
        return {};
    }
    const xcb_atom_t property = existingAtom(connection, "AT_SPI_BUS");
    return checked(readWindowProperty(connection, root, property, XCB_ATOM_STRING, 8, kMaxPropertyBytes));
}

// The DPI Qt would take from the display's default screen, and the cursor
// theme libXcursor would.
PublishedResources publishedResources(DisplayBeforeTheToolkit &display)
{
    constexpr auto kMaxBytes = static_cast<uint32_t>(kMostResourceBytes);
    PublishedResources published;
    xcb_connection_t *connection = display.connection();
    if (connection == nullptr) {
        return published;
    }
    // RESOURCE_MANAGER is an atom the X protocol predefines, so it needs no lookup by name, unlike
    // _XSETTINGS_SETTINGS below.
    const PropertyReading resources = readWindowProperty(connection, rootOf(connection, display.screen()),
                                                         XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8, kMaxBytes);
    // Present without a value means the text could not be taken. That is flagged, whereas an
    // absent property just leaves its fields empty.
    published.unreadable = resources.present && !resources.value;
    if (resources.value) {
        published.resourcesDpi = xftDpiInResources(*resources.value);
        published.cursorTheme = cursorThemeInResources(*resources.value);
    }
    // The selection is numbered by screen, _XSETTINGS_S0 for screen 0. When nobody owns it,
    // settingsDpiTimes1024 stays unset.
    const xcb_window_t daemon = selectionOwner(connection, "_XSETTINGS_S" + std::to_string(display.screen()));
    if (daemon != XCB_WINDOW_NONE) {
        const PropertyReading settings =
            readWindowProperty(connection, daemon, existingAtom(connection, "_XSETTINGS_SETTINGS"),
                               XCB_GET_PROPERTY_TYPE_ANY, 8, kMaxBytes);
        // Combined with the earlier flag, so that readable daemon settings do not clear what
        // RESOURCE_MANAGER set.
        published.unreadable = published.unreadable || (settings.present && !settings.value);
        if (settings.value) {
            // Kept in 1024ths of a DPI: 98304 stands for 96.
            published.settingsDpiTimes1024 = xftDpiIn(*settings.value);
        }
    }
    return published;
}

// What the session bus's accessibility bus launcher names, checked.
std::string checkedAccessibilityBusOfTheSession(const StartReadings &readings)
{
    // The session bus address comes from the readings, so whatever the session bus step asked for
    // must be in them already; the order of steps in planTheStart sees to that. The question and
    // the check are each given the whole time limit, one after the other, and an empty answer
    // skips the check.
    const std::string named =
        accessibilityBusTheSessionNames(sessionBusAddress(readings), kPublishedBusAnswerMilliseconds);
    return named.empty() ? named : usersOwnBusAddress(named, kPublishedBusAnswerMilliseconds);
}

} // namespace

// Call before the plan's environment is applied: the plan can set QT_QPA_PLATFORM and
// AT_SPI_BUS_ADDRESS, and values read after that would pass for the caller's own.
StartReadings readTheCaller()
{
    StartReadings readings;
    readings.qt = runningQtVersion();
    CallersEnvironment &caller = readings.environment;
    caller.qtPlatform = variable("QT_QPA_PLATFORM");
    caller.xDisplay = variable("DISPLAY");
    caller.waylandDisplay = variable("WAYLAND_DISPLAY");
    caller.sessionBus = variable("DBUS_SESSION_BUS_ADDRESS");
    caller.accessibilityBus = variable("AT_SPI_BUS_ADDRESS");
    caller.runtimeDirectory = variable("XDG_RUNTIME_DIR");
    // Presence alone counts for these three, so a variable set to nothing still reads as given.
    caller.portalSettingGiven = std::getenv("QT_NO_XDG_DESKTOP_PORTAL") != nullptr;
    caller.fontDpiGiven = std::getenv("QT_FONT_DPI") != nullptr;
    caller.cursorThemeGiven = std::getenv("XCURSOR_THEME") != nullptr;
    readings.usersBusInRuntimeDirectory = usersBusIn(caller.runtimeDirectory);
    LookReadings &look = readings.look;
    look.platformTheme = variable("QT_QPA_PLATFORMTHEME");
    look.currentDesktop = variable("XDG_CURRENT_DESKTOP");
    look.kdeFullSession = !variable("KDE_FULL_SESSION").empty();
    look.gnomeDesktopSession = !variable("GNOME_DESKTOP_SESSION_ID").empty();
    look.desktopSession = variable("DESKTOP_SESSION");
    look.gtkThemeOverride = QString::fromLocal8Bit(variable("GTK_THEME"));
    look.snap = !variable("SNAP").empty();
    return readings;
}

// Answers one request by storing its result in the readings, ready for the next round of planning.
// The switch has no default, so a compiler that checks enum switches can point out an enumerator
// without a case.
void readTheNext(NextReading reading, StartReadings &readings, DisplayBeforeTheToolkit &display)
{
    switch (reading) {
    case NextReading::Nothing:
        break;
    case NextReading::WaylandPlatformInstalled:
        // Qt's "wayland" platform: libqwayland-generic.so (and -egl.so) up
        // to Qt 6.9, libqwayland.so later.
        readings.waylandPlatformInstalled = qtPluginInstalled(
            QStringLiteral("platforms"), {QStringLiteral("libqwayland-generic.so"),
                                          QStringLiteral("libqwayland-egl.so"), QStringLiteral("libqwayland.so")});
        break;
    case NextReading::PublishedSessionBus:
        // Stored even when nothing was found: the optional is then set with present false, which
        // tells the plan that the question was put. Left unset, it would look unread.
        readings.publishedSessionBus = publishedSessionBus(display);
        break;
    case NextReading::PublishedAccessibilityBus:
        readings.publishedAccessibilityBus = publishedAccessibilityBus(display);
        break;
    case NextReading::PublishedResources:
        readings.publishedResources = publishedResources(display);
        break;
    case NextReading::AccessibilityBusTheSessionNames:
        readings.accessibilityBusTheSessionNames = checkedAccessibilityBusOfTheSession(readings);
        break;
    case NextReading::QtGtkTheme:
        readings.look.qtGtkThemeInstalled =
            qtPluginInstalled(QStringLiteral("platformthemes"), {QStringLiteral("libqgtk3.so")});
        // Flatpak places this file at the root of its sandboxes; that it exists is enough, and its
        // contents are not read.
        readings.look.flatpak = access("/.flatpak-info", F_OK) == 0;
        break;
    case NextReading::GtkSettings:
        readings.look.gtkSettings = readGtkSettings(display.connection(), display.screen());
        break;
    case NextReading::GtkThemeFolder:
        // The theme is worked out from the look readings gathered so far, so the GTK settings
        // belong in them before this is asked.
        readings.look.gtkThemeFolderFound = gtkThemeFolderInstalled(gtkThemeDrawnWith(readings.look));
        break;
    // Without a display connection the answer is false, and no selection is queried.
    case NextReading::SettingsDaemonOwner:
        // None owning it is no one foreign.
        readings.look.settingsDaemonForeign =
            display.connection() != nullptr &&
            ownerOfSelection(display.connection(), "_XSETTINGS_S" + std::to_string(display.screen())) ==
                SelectionOwner::SomeoneElse;
        break;
    case NextReading::GtkSettingsFilesStall:
        readings.look.gtkWouldStall = gtkWouldStallOnItsSettingsFiles();
        break;
    }
}
