#pragma once

#include "another_user.h"
#include "child_process.h"
#include "desktops.h"
#include "virtual_display.h"
#include "window_layout.h"
#include "x_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

enum class SessionBus { Present, Absent };

// The rows of a table that runs in every desktop and its variations, each
// with a session bus and without one, named like "GNOME_WithSessionBus".
inline auto everyDesktopWithAndWithoutABus()
{
    return ::testing::Combine(::testing::ValuesIn(desktopsAndVariations()),
                              ::testing::Values(SessionBus::Present, SessionBus::Absent));
}
inline std::string desktopAndBusName(const ::testing::TestParamInfo<std::tuple<Desktop, SessionBus>> &info)
{
    return std::get<0>(info.param).name +
           (std::get<1>(info.param) == SessionBus::Present ? "_WithSessionBus" : "_WithoutSessionBus");
}

// Each test gets its own virtual display with a window manager, and starts
// brevanto-notify on it the way a script would.
class NotifyTest : public ::testing::Test
{
  protected:
    explicit NotifyTest(WindowManager windowManager = WindowManager::FocusingNewWindows);

    // Replaces this test's display with a new one of the given screen size.
    void useDisplay(const std::string &screen, WindowManager windowManager = WindowManager::FocusingNewWindows);

    // The environment the program runs with: only what a desktop session
    // would give it, pointed at this test's display and scratch directory.
    Environment programEnvironment() const;

    // The environment of a program started in a desktop session: the
    // desktop's variables and, when present, a session bus of this test's
    // own, as every desktop session has. Absent, the program is given no
    // bus address and its runtime directory has no bus.
    Environment desktopEnvironment(const Desktop &desktop, SessionBus bus);

    // The same environment with a test library preloaded into the program
    // (after any it already preloads).
    static Environment withPreloaded(Environment environment, const std::string &library);

    // Starts the settings daemon a desktop runs (xsettingsd) on this test's
    // display, publishing the given settings; returns once it owns the
    // settings selection, and throws if it never does.
    // As another user (nobody) where the test may run it so: another local
    // user's daemon, or another client of the display. Returns false where
    // it may not (not root).
    void startSettingsDaemon(const std::string &configuration);
    bool startSettingsDaemonAsAnotherUser(const std::string &configuration);
    // The daemon started above publishes these settings instead, as a
    // desktop's does when the user changes one.
    void republishSettings(const std::string &configuration);

    // Processes connected to this test's display that the test did not
    // start: what a program left behind, once its own connection is gone.
    std::vector<pid_t> strangersOnDisplay();

    std::unique_ptr<ChildProcess> launch(const std::vector<std::string> &arguments = {});
    std::unique_ptr<ChildProcess> launch(const std::vector<std::string> &arguments, const Environment &environment);
    // Starts another build of the program.
    std::unique_ptr<ChildProcess> launchBuild(const std::string &executable, const Environment &environment);
    // Starts the program under another program, such as valgrind.
    std::unique_ptr<ChildProcess> launchUnder(const std::vector<std::string> &wrapper);
    std::unique_ptr<ChildProcess> start(const std::vector<std::string> &wrapper,
                                        const std::vector<std::string> &arguments, const Environment &environment);

    // Waits until the process's window is mapped, focused by the window
    // manager and drawn (by default: the button can be found), and its
    // pixels have settled; throws if it never is.
    xcb_window_t waitForWindow(ChildProcess &process,
                               const std::function<bool(const Image &)> &looksDrawn = buttonIsDrawn);

    // Waits only until the window is mapped, not until it is focused and
    // drawn; throws if it never is.
    xcb_window_t waitForMappedWindow(ChildProcess &process);

    // Everything a failed wait should report: the program's state and
    // output, the display's, and the windows the window manager holds.
    std::string describeSituation(ChildProcess &process);

    // A capture taken once drawing has settled: two equal captures in a row
    // that look drawn (by default: the button can be found).
    Image settledCapture(xcb_window_t window, const std::function<bool(const Image &)> &looksDrawn = buttonIsDrawn);
    static bool buttonIsDrawn(const Image &image);
    // For windows in colours the layout reader does not know (dark, high
    // contrast): anything drawn at all.
    static bool showsMoreThanOneColour(const Image &image);

    void resizeAndSettle(xcb_window_t window, int width, int height);

    // Whether the running process has a library of that name mapped.
    static bool mapsLibrary(pid_t pid, const std::string &name);

    // Asks for a new width and returns the window once it is drawn at that
    // width, margin to margin: the window has handled every event it got
    // before the resize. Throws if that never comes.
    Image redrawnAtWidth(xcb_window_t window, int width);

    // The button's centre on the root window.
    std::pair<int, int> buttonCentre(xcb_window_t window);

    // The process ended by itself with status 0, wrote nothing to standard
    // output, and its window is gone.
    void expectOrderlyExit(ChildProcess &process);

    // The process ended by itself with status 1, a message on standard error
    // and nothing on standard output.
    void expectFailureWithStatusOne(ChildProcess &process);

    TemporaryDirectory scratch;
    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<XClient> x;

  private:
    // The process behind each window a wait returned, so that a later wait
    // on the window says at once when the program has ended.
    std::map<xcb_window_t, std::pair<ChildProcess *, pid_t>> windowOwners;
    std::unique_ptr<ChildProcess> sessionBus;
    std::unique_ptr<ChildProcess> settingsDaemon;
    std::unique_ptr<AnotherUser> otherUser;
    std::string sessionBusAddress;
};
