#pragma once

#include "support/child_process.h"

#include <filesystem>
#include <memory>
#include <string>

// What a desktop session gives its programs on one display: a private D-Bus
// session bus and the accessibility bus started on it, as GNOME and KDE
// always do. With assistive technology on, org.a11y.Status IsEnabled is set,
// as a screen reader sets it when it starts.
class DesktopSession
{
  public:
    DesktopSession(const std::string &display, const std::filesystem::path &scratchDirectory, bool assistiveTechnology);
    ~DesktopSession();
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    const std::string &busAddress() const { return sessionAddress; }

  private:
    // Runs dbus-send on this session; returns whether it succeeded.
    bool send(const std::vector<std::string> &arguments) const;

    std::filesystem::path directory;
    std::unique_ptr<ChildProcess> sessionBus;
    std::unique_ptr<ChildProcess> busLauncher;
    std::string sessionAddress;
};
