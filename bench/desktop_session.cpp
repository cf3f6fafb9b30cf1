/*
 * Starts a private session bus, then the accessibility bus launcher on it, and last sets the
 * accessibility state over that bus. The order is fixed, as each step needs the address the first
 * one fills in.
 */
#include "desktop_session.h"

#include "support/accessibility_bus.h"

#include <stdexcept>

DesktopSession::DesktopSession(const std::string &display, const std::filesystem::path &scratchDirectory,
                               bool assistiveTechnology)
    : directory(scratchDirectory)
{
    std::filesystem::create_directories(directory);
    sessionBus = startSessionBus(directory, sessionAddress);
    busLauncher = startAccessibilityBusLauncher(sessionAddress, display, directory);
    // Set either way: the launcher's default follows the user's
    // toolkit-accessibility setting, which a screen reader turns on for good.
    const std::string enabled = assistiveTechnology ? "true" : "false";
    if (!send({"--dest=org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
               "string:IsEnabled", "variant:boolean:" + enabled})) {
        // A session in the wrong state would put its figures under the wrong heading, so
        // construction fails instead.
        throw std::runtime_error("could not set org.a11y.Status IsEnabled to " + enabled);
    }
}

DesktopSession::~DesktopSession()
{
    // The launcher is a client of the session bus, so it goes first.
    busLauncher->stop();
    sessionBus->stop();
}

bool DesktopSession::send(const std::vector<std::string> &arguments) const
{
    return sendOnSession(sessionAddress, arguments, directory);
}
