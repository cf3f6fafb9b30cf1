#include "desktop_session.h"

#include "support/virtual_display.h"
#include "support/wait.h"

#include <stdexcept>

DesktopSession::DesktopSession(const std::string &display, const std::filesystem::path &scratchDirectory,
                               bool assistiveTechnology)
    : directory(scratchDirectory)
{
    std::filesystem::create_directories(directory);
    sessionBus = std::make_unique<ChildProcess>(
        std::vector<std::string>{findProgram("dbus-daemon"), "--session", "--nofork", "--print-address=1"},
        Environment{{"PATH", "/usr/bin:/bin"}}, directory, directory);
    if (!waitUntil([&] { return sessionBus->standardOutput().find('\n') != std::string::npos; })) {
        throw std::runtime_error("dbus-daemon did not start: " + sessionBus->standardError());
    }
    sessionAddress = sessionBus->standardOutput().substr(0, sessionBus->standardOutput().find('\n'));

    busLauncher = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
        Environment{{"PATH", "/usr/bin:/bin"},
                    {"DBUS_SESSION_BUS_ADDRESS", sessionAddress},
                    {"DISPLAY", display},
                    {"HOME", directory.string()}},
        directory, directory);
    const bool busUp = waitUntil([&] {
        return !busLauncher->isRunning() || send({"--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
    });
    if (!busUp || !busLauncher->isRunning()) {
        throw std::runtime_error("the accessibility bus did not start: " + busLauncher->standardError());
    }
    // Set either way: the launcher's default follows the user's
    // toolkit-accessibility setting, which a screen reader turns on for good.
    const std::string enabled = assistiveTechnology ? "true" : "false";
    if (!send({"--dest=org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
               "string:IsEnabled", "variant:boolean:" + enabled})) {
        throw std::runtime_error("could not set org.a11y.Status IsEnabled to " + enabled);
    }
}

DesktopSession::~DesktopSession()
{
    busLauncher->stop();
    sessionBus->stop();
}

bool DesktopSession::send(const std::vector<std::string> &arguments, std::string *reply) const
{
    std::vector<std::string> argv = {findProgram("dbus-send"), "--session", "--print-reply", "--type=method_call"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess dbusSend(argv, {{"DBUS_SESSION_BUS_ADDRESS", sessionAddress}}, directory, directory);
    const auto status = dbusSend.waitForExit(std::chrono::seconds(30));
    if (reply != nullptr) {
        *reply = dbusSend.standardOutput();
    }
    return status && status->exitedNormally && status->code == 0;
}
