#pragma once

// start/: what the process settles before Qt starts. The start reads what it
// takes from outside (start_readings.h), decides here without side effects,
// and applies the decision in one place (apply_start_plan.h). The standard
// streams and the seccomp filter come before all of it.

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
};

// What the plan needs read before it can decide.
enum class NextReading { Nothing, WaylandPlatformInstalled, PublishedSessionBus, PublishedAccessibilityBus };

enum class SessionBus { Present, None };

// A bus the start checked: libdbus may open it, by either text, through the
// pinned socket and without a second check (start/libdbus_opens_only_...).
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
};

// The decision, from the readings alone: no I/O, no environment.
StartPlan planTheStart(const StartReadings &readings);
