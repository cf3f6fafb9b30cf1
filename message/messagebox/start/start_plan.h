#pragma once

// start/: what the process settles before Qt starts. The start reads what it
// takes from outside (start_readings.h), decides here without side effects,
// and applies the decision in one place (apply_start_plan.h). The standard
// streams and the seccomp filter come before all of it.

#include "look/look_plan.h"
#include "qt_versions/known_qt_versions.h"
#include "start/choose_platform.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The variables the start reads, as the caller set them; empty where unset.
struct CallersEnvironment {
    std::string qtPlatform;          // QT_QPA_PLATFORM
    std::string xDisplay;            // DISPLAY
    std::string waylandDisplay;      // WAYLAND_DISPLAY
    std::string sessionBus;          // DBUS_SESSION_BUS_ADDRESS
    std::string accessibilityBus;    // AT_SPI_BUS_ADDRESS
    std::string runtimeDirectory;    // XDG_RUNTIME_DIR
    bool portalSettingGiven = false; // QT_NO_XDG_DESKTOP_PORTAL set, even empty
    bool fontDpiGiven = false;       // QT_FONT_DPI set
    bool cursorThemeGiven = false;   // XCURSOR_THEME set
};

// What any client of the display publishes that sets Qt's scale and the
// cursor theme.
struct PublishedResources {
    std::optional<double> resourcesDpi;      // Xft.dpi in RESOURCE_MANAGER, as Qt reads it
    std::optional<int> settingsDpiTimes1024; // Xft/DPI from the settings daemon
    std::optional<std::string> cursorTheme;  // the last "Xcursor.theme:" line of RESOURCE_MANAGER
    bool unreadable = false;                 // a property too long to read here
};

// A bus address another client published on the display, and what the check
// made of it (outside_data/bus_address.h).
struct PublishedBus {
    bool present = false;  // the property is there at all
    std::string published; // its text
    std::string checked;   // the address of the user's own bus, pinned; empty when refused
};

// Everything the start read. What a situation does not need stays unread.
struct StartReadings {
    QtVersion qt;
    CallersEnvironment environment;
    bool usersBusInRuntimeDirectory = false; // $XDG_RUNTIME_DIR/bus, the user's own socket
    std::optional<bool> waylandPlatformInstalled;
    std::optional<PublishedBus> publishedSessionBus;       // dbus-launch's selection
    std::optional<PublishedBus> publishedAccessibilityBus; // the root window's AT_SPI_BUS
    // What org.a11y.Bus names on the session bus, checked and pinned as a
    // published bus; empty where none answers or it is refused.
    std::optional<std::string> accessibilityBusTheSessionNames;
    std::optional<PublishedResources> publishedResources;
    LookReadings look;
};

// What the plan needs read before it can decide.
enum class NextReading {
    Nothing,
    WaylandPlatformInstalled,
    PublishedSessionBus,
    PublishedAccessibilityBus,
    AccessibilityBusTheSessionNames,
    PublishedResources,
    QtGtkTheme,            // Qt's GTK 3 theme plugin, and whether in a Flatpak
    GtkSettings,           // the settings daemon's, then settings.ini
    GtkThemeFolder,        // the settings' GTK theme among the installed ones
    SettingsDaemonOwner,   // who owns the settings daemon's selection
    GtkSettingsFilesStall, // whether GTK would stall on a settings.ini
};

enum class SessionBus { Present, None };

// A bus the start checked: where it was pinned (a path), libdbus may open
// it by either text through the pinned socket without a second check; an
// abstract name is checked again (start/libdbus_opens_only_...).
struct CheckedBus {
    std::string published;
    std::string pinned;
};

struct StartPlan {
    // Something the plan needs read first; the rest of the plan is then
    // empty: read it into the readings and plan again.
    NextReading readingNeeded = NextReading::Nothing;
    Platform platform = Platform::X11;
    // Said before Qt connects, and the start ends with status 1; empty when
    // the window can be tried.
    std::string failure;
    SessionBus sessionBus = SessionBus::None;
    // What Qt, GTK and libdbus are told, in this order.
    std::vector<std::pair<std::string, std::string>> environment;
    // Qt's logging rules, for warnings the plan makes pointless.
    std::string loggingRules;
    // Addresses libdbus opens as given: the caller's own.
    std::vector<std::string> busesGiven;
    std::vector<CheckedBus> busesChecked;
    // The accessibility bus the session's launcher named, checked: libdbus
    // opens it for any other address (Qt 6.4 reads the root window's
    // AT_SPI_BUS again itself, whatever it holds by then). Empty for none.
    std::string accessibilityBusForOtherAddresses;
    // Whether Qt's messages and its question to fontconfig read as copied
    // (known_qt_versions.h): where not, Qt's are left as they are.
    bool qtMessagesAsRead = false;
    bool qtAsksFontconfigAsRead = false;
    // Whether the display's settings Qt started with are held while the
    // window is shown (X11).
    bool holdTheDisplaysSettings = false;
    // Where Qt's GTK 3 theme is kept unloaded (Qt is told to read no desktop
    // settings), the look the window takes instead.
    std::optional<LookWithoutGtk> look;
};

// The decision, from the readings alone: no I/O, no environment.
StartPlan planTheStart(const StartReadings &readings);
