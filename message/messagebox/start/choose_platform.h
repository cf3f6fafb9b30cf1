#pragma once

// start/: what the process settles before Qt starts: its standard streams, what
// it may run, which platform Qt uses, the session bus, and what Qt and GTK are
// told through the environment they read.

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

Platform platformFor(const PlatformSituation &situation);

// Must be called before the application object is created. When no platform
// can show the window, says so on standard error and exits with status 1.
// Returns the platform Qt will use: X11 also where the user chose it.
Platform chooseX11OrWaylandUnlessAnotherPlatformIsChosen();
