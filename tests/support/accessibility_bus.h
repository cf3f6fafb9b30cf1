#pragma once

#include "child_process.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Runs dbus-send with ARGUMENTS on the session at SESSION_ADDRESS; returns
// whether it succeeded, and what it printed in REPLY if given.
bool sendOnSession(const std::string &sessionAddress, const std::vector<std::string> &arguments,
                   const std::filesystem::path &scratchDirectory, std::string *reply = nullptr);

// Starts a private D-Bus session bus; sets ADDRESS to where it listens.
// Services it can start on demand are also looked for in SERVICE_DIRECTORY,
// when given. Throws when it does not start.
std::unique_ptr<ChildProcess> startSessionBus(const std::filesystem::path &scratchDirectory, std::string &address,
                                              const std::filesystem::path &serviceDirectory = {});

// Starts the accessibility bus launcher on a session and display, and waits
// until it owns its name and its bus answers. Throws when it does not.
std::unique_ptr<ChildProcess> startAccessibilityBusLauncher(const std::string &sessionAddress,
                                                            const std::string &display,
                                                            const std::filesystem::path &scratchDirectory);

// A private D-Bus session with the accessibility bus started on it, and this
// test process connected to it through libatspi. One at a time per process.
class AccessibilityBus
{
  public:
    AccessibilityBus(const std::string &display, const std::filesystem::path &scratchDirectory);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus &) = delete;
    AccessibilityBus &operator=(const AccessibilityBus &) = delete;

    // The session a desktop gives its programs: assistive technology is
    // off until a screen reader turns it on.
    Environment sessionEnvironment() const;

    // The session with Qt's accessibility bridge on from the start, as when
    // assistive technology is on: what a program needs to be seen on the bus.
    Environment clientEnvironment() const;

  private:
    std::unique_ptr<ChildProcess> sessionBus;
    std::unique_ptr<ChildProcess> busLauncher;
    std::string sessionAddress;
};

// This machine's D-Bus machine id, which names the selection a display's
// bus is published on. Throws when it has none.
std::string machineId();

// A session bus published on a display the way D-Bus does it in a session
// whose programs were given no bus address: the first D-Bus client runs
// dbus-launch --autolaunch, which starts a bus and names it on the display
// for every later client of the same user. The bus is stopped by its pid on
// destruction; dbus-launch, which watches the display, ends with it.
class PublishedSessionBus
{
  public:
    PublishedSessionBus(const std::string &display, const std::filesystem::path &scratchDirectory);
    ~PublishedSessionBus();
    PublishedSessionBus(const PublishedSessionBus &) = delete;
    PublishedSessionBus &operator=(const PublishedSessionBus &) = delete;

    const std::string &address() const { return busAddress; }
    // Stops the bus, leaving its name on the display: a bus that went away.
    void stop();

  private:
    std::string busAddress;
    pid_t busPid = -1;
};

// The pids of the processes connected to the session bus at ADDRESS.
std::vector<pid_t> processesOnSession(const std::string &sessionAddress, const std::filesystem::path &scratchDirectory);
