#pragma once

#include "child_process.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A private X display for the tests: an Xvfb server and an openbox window
// manager, both started here and stopped by their pids on destruction.
// The screen the tests and the benchmark use unless a test needs another.
inline constexpr const char *kDefaultScreen = "1280x1024x24";

enum class WindowManager {
    None,
    FocusingNewWindows, // as most desktops do
    LeavingFocusAlone,  // as focus-stealing prevention does for a window a script opens
};

class VirtualDisplay
{
  public:
    // screen: Xvfb's WIDTHxHEIGHTxDEPTH; serverOptions: more of Xvfb's options.
    explicit VirtualDisplay(const std::filesystem::path &scratchDirectory, const std::string &screen = kDefaultScreen,
                            WindowManager windowManagerKind = WindowManager::FocusingNewWindows,
                            const std::vector<std::string> &serverOptions = {});
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // ":N", the value for DISPLAY.
    const std::string &name() const { return displayName; }
    int number() const { return displayNumber; }
    // The window manager's pid, or -1 without one.
    pid_t windowManagerPid() const { return windowManager ? windowManager->pid() : -1; }

    // Whether the server and the window manager still run, and what they
    // wrote: for messages about a wait that failed.
    std::string describe();

    // Takes the X server away under its clients, as when a session crashes.
    void killServer();
    // Kills the window manager (SIGKILL), which leaves what it put on the
    // root window behind, as a crashed one does; waits until it has ended.
    void killWindowManager();

  private:
    std::filesystem::path scratch;
    std::unique_ptr<ChildProcess> server;
    std::unique_ptr<ChildProcess> windowManager;
    std::string displayName;
    int displayNumber = -1;
};

// Full path of a program found on PATH; throws when it is missing.
std::string findProgram(const std::string &name);
