#pragma once

// This is an X11 program. In a Wayland session the toolkit would try its
// Wayland platform first: without that plugin installed it prints a warning
// at every start, and with it the window draws its own title bar, which cuts
// the title short. So wherever there is an X display (Xwayland included),
// X11 is used, and the window is decorated by the window manager. Only a
// Wayland session without any X server gets Qt's Wayland platform, or, where
// that is not installed, one line saying what is missing.
// A platform the user chose (QT_QPA_PLATFORM) is left alone.
//
// Can go when Qt stops preferring its Wayland platform in a Wayland session
// (Qt 6.4, 6.8 and 6.11 prefer it), or when the window is meant to draw its own
// title bar.

#include <string>

enum class Platform {
    UsersChoice,
    X11,
    Wayland,
    NoneInstalled, // a Wayland session without X, and no Wayland platform
};

struct PlatformSituation {
    bool platformChosen = false;           // QT_QPA_PLATFORM
    bool xDisplayNamed = false;            // DISPLAY
    bool waylandDisplayNamed = false;      // WAYLAND_DISPLAY
    bool waylandPlatformInstalled = false; // Qt's Wayland plugin
};

// The platform that shows the window. A user's choice of "xcb" is X11.
Platform platformFor(const PlatformSituation &situation, const std::string &usersChoice = {});

// What Qt is told (QT_QPA_PLATFORM; empty: the user's choice stands), and
// the line said where no platform can show the window (empty: none).
std::string qtPlatformNameFor(Platform platform);
std::string noPlatformLine(Platform platform);

// Whether the platform depends on Qt's Wayland plugin being installed.
bool waylandPlatformDecides(const PlatformSituation &situation);
