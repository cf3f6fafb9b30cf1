/*
 * Maps what is known of the displays to one platform, and that platform to the name Qt is told or
 * the line to print; the functions keep no state.
 */
#include "start/choose_platform.h"

bool waylandPlatformDecides(const PlatformSituation &situation)
{
    return !situation.platformChosen && !situation.xDisplayNamed && situation.waylandDisplayNamed;
}

Platform platformFor(const PlatformSituation &situation, const std::string &usersChoice)
{
    if (situation.platformChosen) {
        // Only the exact name counts: "xcb" gives X11, while a list such as "wayland;xcb" stays
        // the user's choice.
        return usersChoice == "xcb" ? Platform::X11 : Platform::UsersChoice;
    }
    if (!waylandPlatformDecides(situation)) {
        // Without either display, the X11 platform says that DISPLAY is not set.
        return Platform::X11;
    }
    return situation.waylandPlatformInstalled ? Platform::Wayland : Platform::NoneInstalled;
}

std::string qtPlatformNameFor(Platform platform)
{
    switch (platform) {
    case Platform::X11:
        return "xcb";
    case Platform::Wayland:
        return "wayland";
    // Both give an empty name: one has its choice already, the other has no platform to name.
    case Platform::UsersChoice:
    case Platform::NoneInstalled:
        break;
    }
    return {};
}

std::string noPlatformLine(Platform platform)
{
    if (platform != Platform::NoneInstalled) {
        return {};
    }
    return "brevanto-notify: cannot show the window: this Wayland session has no X server (DISPLAY is not set) and "
           "Qt's Wayland platform is not installed; start Xwayland, or install Qt's Wayland platform (the package "
           "qt6-wayland)";
}
