#pragma once

#include "child_process.h"

#include <filesystem>
#include <memory>
#include <string>

// A private D-Bus session with the accessibility bus started on it, and this
// test process connected to it through libatspi. One at a time per process.
class AccessibilityBus
{
  public:
    AccessibilityBus(const std::string &display, const std::filesystem::path &scratchDirectory);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus &) = delete;
    AccessibilityBus &operator=(const AccessibilityBus &) = delete;

    // The variables a program needs to be seen on this bus.
    Environment clientEnvironment() const;

  private:
    std::unique_ptr<ChildProcess> sessionBus;
    std::unique_ptr<ChildProcess> busLauncher;
    std::string sessionAddress;
};
