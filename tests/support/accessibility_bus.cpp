#include "accessibility_bus.h"

#include "virtual_display.h"
#include "wait.h"

#include <atspi/atspi.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace {

std::string firstLine(const std::string &text)
{
    return text.substr(0, text.find('\n'));
}

} // namespace

AccessibilityBus::AccessibilityBus(const std::string &display, const std::filesystem::path &scratchDirectory)
{
    const auto directory = scratchDirectory / "dbus";
    std::filesystem::create_directories(directory);
    sessionBus = std::make_unique<ChildProcess>(
        std::vector<std::string>{findProgram("dbus-daemon"), "--session", "--nofork", "--print-address=1"},
        Environment{{"PATH", "/usr/bin:/bin"}}, directory, directory);
    if (!waitUntil([&] { return sessionBus->standardOutput().find('\n') != std::string::npos; })) {
        throw std::runtime_error("dbus-daemon did not start: " + sessionBus->standardError());
    }
    sessionAddress = firstLine(sessionBus->standardOutput());

    const Environment launcherEnvironment = {{"PATH", "/usr/bin:/bin"},
                                             {"DBUS_SESSION_BUS_ADDRESS", sessionAddress},
                                             {"DISPLAY", display},
                                             {"HOME", directory.string()}};
    busLauncher = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, launcherEnvironment,
        directory, directory);

    // libatspi finds the accessibility bus through these.
    setenv("DBUS_SESSION_BUS_ADDRESS", sessionAddress.c_str(), 1);
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("AT_SPI_BUS_ADDRESS");
    bool connected = false;
    waitUntil([&] {
        if (!busLauncher->isRunning()) {
            return true;
        }
        if (atspi_init() > 1) {
            return false;
        }
        AtspiAccessible *desktop = atspi_get_desktop(0);
        GError *error = nullptr;
        atspi_accessible_get_child_count(desktop, &error);
        g_object_unref(desktop);
        connected = error == nullptr;
        if (error != nullptr) {
            g_error_free(error);
            atspi_exit();
        }
        return connected;
    });
    if (!connected) {
        throw std::runtime_error("the accessibility bus did not start: " + busLauncher->standardError());
    }
}

AccessibilityBus::~AccessibilityBus()
{
    atspi_exit();
    busLauncher->stop();
    sessionBus->stop();
}

Environment AccessibilityBus::sessionEnvironment() const
{
    return {{"DBUS_SESSION_BUS_ADDRESS", sessionAddress}};
}

Environment AccessibilityBus::clientEnvironment() const
{
    Environment environment = sessionEnvironment();
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    return environment;
}
