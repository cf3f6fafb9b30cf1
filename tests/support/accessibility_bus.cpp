/*
 * Starts private D-Bus sessions for tests and asks questions on them through short-lived dbus-send
 * processes. The session bus comes first, because its address is what the accessibility launcher,
 * libatspi and the later queries need to find it. AccessibilityBus chains these steps and then
 * connects the test process itself, which changes that process's own environment variables.
 * PublishedSessionBus instead lets dbus-launch start the bus, and keeps only the address and pid
 * read from its output. A start that fails ends in an exception carrying what the child process
 * printed.
 */
#include "accessibility_bus.h"

#include "virtual_display.h"
#include "wait.h"

#include <atspi/atspi.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace {

// Text without a newline comes back whole, since find then gives npos.
std::string firstLine(const std::string &text)
{
    return text.substr(0, text.find('\n'));
}

} // namespace

bool sendOnSession(const std::string &sessionAddress, const std::vector<std::string> &arguments,
                   const std::filesystem::path &scratchDirectory, std::string *reply)
{
    std::vector<std::string> argv = {findProgram("dbus-send"), "--session", "--print-reply", "--type=method_call"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess dbusSend(argv, {{"DBUS_SESSION_BUS_ADDRESS", sessionAddress}}, scratchDirectory, scratchDirectory);
    const auto status = dbusSend.waitForExit(kPatience);
    if (reply != nullptr) {
        *reply = dbusSend.standardOutput();
    }
    // An empty status, a death by signal and a nonzero exit code all count as failure; REPLY has
    // been filled by then in each case.
    return status && status->exitedNormally && status->code == 0;
}

std::unique_ptr<ChildProcess> startSessionBus(const std::filesystem::path &scratchDirectory, std::string &address,
                                              const std::filesystem::path &serviceDirectory)
{
    std::string configuration = "--session";
    if (!serviceDirectory.empty()) {
        const auto path = scratchDirectory / "session-bus.conf";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before dbus-daemon reads it. Including the standard session.conf keeps the
        // usual policy and service directories; ours is added to them.
        std::ofstream(path) << "<busconfig>\n  <include>/usr/share/dbus-1/session.conf</include>\n  <servicedir>"
                            << serviceDirectory.string() << "</servicedir>\n</busconfig>\n";
        configuration = "--config-file=" + path.string();
    }
    // With --nofork the daemon stays the child we hold, so stopping that child stops the bus. The
    // 1 in --print-address is standard output, where the address is read below.
    auto bus = std::make_unique<ChildProcess>(
        std::vector<std::string>{findProgram("dbus-daemon"), configuration, "--nofork", "--print-address=1"},
        Environment{{"PATH", "/usr/bin:/bin"}}, scratchDirectory, scratchDirectory);
    // The newline shows that the address has been written in full; reading at the first output
    // could give a cut-off address.
    if (!waitUntil([&] { return bus->standardOutput().find('\n') != std::string::npos; })) {
        throw std::runtime_error("dbus-daemon did not start: " + bus->standardError());
    }
    address = firstLine(bus->standardOutput());
    return bus;
}

std::unique_ptr<ChildProcess> startAccessibilityBusLauncher(const std::string &sessionAddress,
                                                            const std::string &display,
                                                            const std::filesystem::path &scratchDirectory)
{
    auto launcher = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
        Environment{{"PATH", "/usr/bin:/bin"},
                    {"DBUS_SESSION_BUS_ADDRESS", sessionAddress},
                    {"DISPLAY", display},
                    {"HOME", scratchDirectory.string()}},
        scratchDirectory, scratchDirectory);
    // Only asked whether the name has an owner: a call to the accessibility
    // bus before ours owns the name would make the session start a launcher
    // of its own (D-Bus activation), and ours would then give up and end.
    const bool named = waitUntil([&] {
        // A launcher that has ended also ends the wait, so that a failed start is reported without
        // waiting out the time limit. NAMED can therefore be true with no owner for the name,
        // which is why isRunning() is asked again below.
        std::string reply;
        return !launcher->isRunning() || (sendOnSession(sessionAddress,
                                                        {"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"},
                                                        scratchDirectory, &reply) &&
                                          reply.find("boolean true") != std::string::npos);
    });
    // GetAddress goes last: by now our launcher owns the name, so the call reaches it and
    // activates no other.
    if (!named || !launcher->isRunning() ||
        !sendOnSession(sessionAddress, {"--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"},
                       scratchDirectory)) {
        throw std::runtime_error("the accessibility bus did not start: " + launcher->standardError());
    }
    return launcher;
}

AccessibilityBus::AccessibilityBus(const std::string &display, const std::filesystem::path &scratchDirectory)
{
    const auto directory = scratchDirectory / "dbus";
    std::filesystem::create_directories(directory);
    sessionBus = startSessionBus(directory, sessionAddress);

    busLauncher = startAccessibilityBusLauncher(sessionAddress, display, directory);

    // libatspi finds the accessibility bus through these.
    setenv("DBUS_SESSION_BUS_ADDRESS", sessionAddress.c_str(), 1);
    setenv("DISPLAY", display.c_str(), 1);
    // libatspi prefers this variable to the display and the session, so a value inherited from the
    // desktop would lead it to the wrong bus.
    unsetenv("AT_SPI_BUS_ADDRESS");
    bool connected = false;
    // The result is in CONNECTED, not in what waitUntil returns: a launcher that has ended stops
    // the wait too, and leaves CONNECTED false.
    waitUntil([&] {
        if (!busLauncher->isRunning()) {
            return true;
        }
        // atspi_init gives 0 on success and 1 when already initialised; a higher value is an error
        // and is tried again.
        if (atspi_init() > 1) {
            return false;
        }
        // Initialising alone does not prove that the registry answers, so a real question is put
        // to the desktop object.
        AtspiAccessible *desktop = atspi_get_desktop(0);
        GError *error = nullptr;
        atspi_accessible_get_child_count(desktop, &error);
        g_object_unref(desktop);
        connected = error == nullptr;
        if (error != nullptr) {
            g_error_free(error);
            // Undoes the initialisation, so that the next round connects afresh.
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
    // Taken down in the reverse order of the constructor: our own connection, then the launcher,
    // then the session bus it runs on.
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

namespace {

// The value of NAME='value'; or NAME=value; in dbus-launch's shell output.
std::string shellValue(const std::string &output, const std::string &name)
{
    // The "=" keeps the line "export NAME;" from matching. For "DBUS_SESSION_BUS_PID=4321;" the
    // value starts after the 20 letters of the name and the "=", and is cut at the ";" to give
    // "4321". The cut comes before the quotes are looked at, as the closing quote stands just
    // before the ";".
    const size_t at = output.find(name + "=");
    if (at == std::string::npos) {
        return {};
    }
    std::string value = output.substr(at + name.size() + 1);
    value = value.substr(0, value.find(';'));
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

} // namespace

std::string machineId()
{
    // The first file with a non-empty first line wins; a missing or empty one is passed over.
    for (const char *path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        std::ifstream file(path);
        std::string id;
        if (std::getline(file, id) && !id.empty()) {
            return id;
        }
    }
    throw std::runtime_error("this machine has no D-Bus machine id (/var/lib/dbus/machine-id, /etc/machine-id)");
}

PublishedSessionBus::PublishedSessionBus(const std::string &display, const std::filesystem::path &scratchDirectory)
{
    const auto directory = scratchDirectory / "published-bus";
    std::filesystem::create_directories(directory);
    ChildProcess launch({findProgram("dbus-launch"), "--autolaunch=" + machineId(), "--sh-syntax"},
                        {{"PATH", "/usr/bin:/bin"}, {"DISPLAY", display}, {"HOME", directory.string()}}, directory,
                        directory);
    const auto status = launch.waitForExit(kPatience);
    busAddress = shellValue(launch.standardOutput(), "DBUS_SESSION_BUS_ADDRESS");
    const std::string pid = shellValue(launch.standardOutput(), "DBUS_SESSION_BUS_PID");
    // An empty pid has to be caught here, because std::stoi would throw an error that says nothing
    // of dbus-launch.
    if (!status || !status->exitedNormally || status->code != 0 || busAddress.empty() || pid.empty()) {
        throw std::runtime_error("dbus-launch did not publish a bus: " + launch.standardOutput() +
                                 launch.standardError());
    }
    busPid = std::stoi(pid);
}

PublishedSessionBus::~PublishedSessionBus()
{
    stop();
}

void PublishedSessionBus::stop()
{
    // Resetting the pid makes a second call, such as the destructor's after an explicit stop(), do
    // nothing. Passing -1 to kill would signal every process we may signal.
    if (busPid > 0) {
        kill(busPid, SIGTERM);
        busPid = -1;
    }
}

std::vector<pid_t> processesOnSession(const std::string &sessionAddress, const std::filesystem::path &scratchDirectory)
{
    std::string names;
    sendOnSession(sessionAddress,
                  {"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"},
                  scratchDirectory, &names);
    std::vector<pid_t> pids;
    // A quote followed by a colon begins a unique name such as ":1.7". Well-known names are
    // skipped, as they only repeat a connection already listed. A process with two connections
    // appears twice.
    for (size_t at = names.find("\":"); at != std::string::npos; at = names.find("\":", at + 1)) {
        const std::string name = names.substr(at + 1, names.find('"', at + 1) - at - 1);
        std::string reply;
        // A connection may have closed since the list was made, as that of the dbus-send that
        // asked for it; the call then fails and the name is left out.
        if (sendOnSession(sessionAddress,
                          {"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + name},
                          scratchDirectory, &reply)) {
            const size_t number = reply.find("uint32 ");
            if (number != std::string::npos) {
                // 7 is the length of "uint32 ", so "uint32 4321" is read from the "4".
                pids.push_back(static_cast<pid_t>(std::stol(reply.substr(number + 7))));
            }
        }
    }
    return pids;
}
