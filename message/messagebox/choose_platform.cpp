/*
 * Settles which Qt platform plugin the process will load by setting QT_QPA_PLATFORM, so it has to
 * run before the application object is made. The environment is first gathered into a
 * PlatformSituation, and platformFor decides from that alone. If only a Wayland display is named
 * and no plugin for it is found, the process ends with a message.
 */
#include "choose_platform.h"

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

// Where Qt looks for platform plugins; the Wayland one is
// libqwayland-generic.so (and -egl) up to Qt 6.9, libqwayland.so later.
bool waylandPlatformInstalled()
{
    // Without SkipEmptyParts an unset variable would give one empty path, which QDir takes as the
    // current directory.
    QStringList directories = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts);
    const QStringList pluginPaths = qEnvironmentVariable("QT_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts);
    for (const QString &path : pluginPaths) {
        // These entries are plugin roots, with platform plugins one folder down; the variable
        // above names the platform folder itself.
        directories.append(path + QStringLiteral("/platforms"));
    }
    directories.append(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    for (const QString &directory : directories) {
        if (!QDir(directory).entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty()) {
            return true;
        }
    }
    return false;
}

} // namespace

Platform platformFor(const PlatformSituation &situation)
{
    if (situation.platformChosen) {
        return Platform::UsersChoice;
    }
    // X11 wins when both displays are named: DISPLAY=:0 with WAYLAND_DISPLAY=wayland-0 gives X11.
    if (situation.xDisplayNamed || !situation.waylandDisplayNamed) {
        // Without either, the X11 platform says that DISPLAY is not set.
        return Platform::X11;
    }
    return situation.waylandPlatformInstalled ? Platform::Wayland : Platform::NoneInstalled;
}

void chooseX11OrWaylandUnlessAnotherPlatformIsChosen()
{
    PlatformSituation situation;
    // A variable that is set but empty counts as unset, here and below.
    situation.platformChosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    situation.xDisplayNamed = !qEnvironmentVariableIsEmpty("DISPLAY");
    situation.waylandDisplayNamed = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // The folders are searched only in the one case where platformFor reads the result.
    if (!situation.platformChosen && !situation.xDisplayNamed && situation.waylandDisplayNamed) {
        situation.waylandPlatformInstalled = waylandPlatformInstalled();
    }
    switch (platformFor(situation)) {
    case Platform::UsersChoice:
        return;
    case Platform::X11:
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
        return;
    case Platform::Wayland:
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("wayland"));
        return;
    case Platform::NoneInstalled:
        std::fputs("brevanto-notify: cannot show the window: this Wayland session has no X server (DISPLAY is not "
                   "set) and Qt's Wayland platform is not installed; start Xwayland, or install Qt's Wayland "
                   "platform (the package qt6-wayland)\n",
                   stderr);
        std::exit(EXIT_FAILURE);
    }
}
