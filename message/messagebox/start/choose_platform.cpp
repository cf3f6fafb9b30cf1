#include "start/choose_platform.h"

#include "outside_data/qt_plugin_installed.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

Platform platformFor(const PlatformSituation &situation)
{
    if (situation.platformChosen) {
        return Platform::UsersChoice;
    }
    if (situation.xDisplayNamed || !situation.waylandDisplayNamed) {
        // Without either, the X11 platform says that DISPLAY is not set.
        return Platform::X11;
    }
    return situation.waylandPlatformInstalled ? Platform::Wayland : Platform::NoneInstalled;
}

Platform chooseX11OrWaylandUnlessAnotherPlatformIsChosen()
{
    PlatformSituation situation;
    situation.platformChosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    situation.xDisplayNamed = !qEnvironmentVariableIsEmpty("DISPLAY");
    situation.waylandDisplayNamed = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!situation.platformChosen && !situation.xDisplayNamed && situation.waylandDisplayNamed) {
        // Qt's "wayland" platform: libqwayland-generic.so (and -egl.so) up
        // to Qt 6.9, libqwayland.so later.
        situation.waylandPlatformInstalled = qtPluginInstalled(
            QStringLiteral("platforms"), {QStringLiteral("libqwayland-generic.so"),
                                          QStringLiteral("libqwayland-egl.so"), QStringLiteral("libqwayland.so")});
    }
    // Said to Qt, which reads it when the application object is made.
    const Platform platform = platformFor(situation);
    switch (platform) {
    case Platform::UsersChoice:
        return qgetenv("QT_QPA_PLATFORM") == "xcb" ? Platform::X11 : Platform::UsersChoice;
    case Platform::X11:
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
        return platform;
    case Platform::Wayland:
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("wayland"));
        return platform;
    case Platform::NoneInstalled:
        std::fputs("brevanto-notify: cannot show the window: this Wayland session has no X server (DISPLAY is not "
                   "set) and Qt's Wayland platform is not installed; start Xwayland, or install Qt's Wayland "
                   "platform (the package qt6-wayland)\n",
                   stderr);
        std::exit(EXIT_FAILURE);
    }
    return platform;
}
