/*
 * Gives a test its own X display, starts the program named by BREVANTO_NOTIFY_PATH on it, and
 * waits until its window is fit to be examined. Working folders, configuration files and captured
 * output go into a scratch directory, and the program's environment is built from nothing but a
 * few fixed values and the sanitizer options. The launch functions return a ChildProcess;
 * waitForWindow or waitForMappedWindow finds its window by pid and records the owner, which
 * settledCapture later uses to notice that the program has ended. A wait for a window that fails
 * throws with the report of describeSituation.
 */
#include "notify_fixture.h"

#include "accessibility_bus.h"
#include "another_user.h"
#include "wait.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#ifndef BREVANTO_NOTIFY_PATH
#error "BREVANTO_NOTIFY_PATH must name the program under test"
#endif

NotifyTest::NotifyTest(WindowManager windowManager)
{
    useDisplay(kDefaultScreen, windowManager);
    for (const char *directory : {"home", "runtime", "work"}) {
        std::filesystem::create_directories(scratch.path() / directory);
    }
    // The XDG rules want the runtime directory open to its owner alone, and toolkits complain
    // about any other mode. Setting it explicitly makes it independent of the umask.
    chmod((scratch.path() / "runtime").c_str(), 0700);
}

void NotifyTest::useDisplay(const std::string &screen, WindowManager windowManager)
{
    // The client goes before the display it is connected to, and the old display goes before the
    // new one is built, so the two never run side by side.
    x.reset();
    display.reset();
    display = std::make_unique<VirtualDisplay>(scratch.path(), screen, windowManager);
    x = std::make_unique<XClient>(display->name());
    // Keep the pointer off the window so that hover never changes its look.
    x->movePointer(0, 0);
}

Environment NotifyTest::programEnvironment() const
{
    // Built from scratch, not copied from the test's own environment, so that the desktop of
    // whoever runs the tests cannot change the theme or the bus the program uses.
    Environment environment = {
        {"PATH", "/usr/bin:/bin"},
        {"DISPLAY", display->name()},
        {"HOME", (scratch.path() / "home").string()},
        {"XDG_RUNTIME_DIR", (scratch.path() / "runtime").string()},
        {"LANG", "C.UTF-8"},
    };
    // A sanitizer build of the program reads its settings from these.
    for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char *value = std::getenv(name)) {
            environment[name] = value;
        }
    }
    return environment;
}

Environment NotifyTest::withPreloaded(Environment environment, const std::string &library)
{
    const auto preloaded = environment.find("LD_PRELOAD");
    // Libraries already asked for stay in front: "a.so" followed by "b.so" becomes "a.so:b.so".
    environment["LD_PRELOAD"] = preloaded == environment.end() ? library : preloaded->second + ":" + library;
    // A sanitizer build wants its runtime loaded first, and a preloaded
    // library comes before it; ours allocate nothing, so the order is safe.
    environment["ASAN_OPTIONS"] = environment.count("ASAN_OPTIONS") > 0
                                      ? environment["ASAN_OPTIONS"] + ":verify_asan_link_order=0"
                                      : "verify_asan_link_order=0";
    return environment;
}

Environment NotifyTest::desktopEnvironment(const Desktop &desktop, SessionBus bus)
{
    Environment environment = programEnvironment();
    // The desktop's variables are set last and so win over the basic ones of the same name.
    for (const auto &[name, value] : desktop.variables) {
        environment[name] = value;
    }
    if (bus == SessionBus::Present) {
        // The bus is started on the first request and shared by later calls on this fixture.
        // Without SessionBus::Present no address is set, even if a bus is already running.
        if (!sessionBus) {
            const auto directory = scratch.path() / "session-bus";
            std::filesystem::create_directories(directory);
            sessionBus = startSessionBus(directory, sessionBusAddress);
        }
        environment["DBUS_SESSION_BUS_ADDRESS"] = sessionBusAddress;
    }
    return environment;
}

void NotifyTest::startSettingsDaemon(const std::string &configuration)
{
    const auto path = scratch.path() / "xsettingsd.conf";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the daemon starts to read it.
    std::ofstream(path) << configuration;
    settingsDaemon =
        std::make_unique<ChildProcess>(std::vector<std::string>{findProgram("xsettingsd"), "-c", path.string()},
                                       Environment{{"DISPLAY", display->name()}}, scratch.path(), scratch.path());
    // The daemon is ready once it owns the XSETTINGS selection of screen 0. The wait also ends if
    // the daemon dies, so that a failed start is reported at once; the second check tells the two
    // outcomes apart.
    if (!waitUntil([&] { return x->selectionHasOwner("_XSETTINGS_S0") || !settingsDaemon->isRunning(); }) ||
        !settingsDaemon->isRunning()) {
        throw std::runtime_error("xsettingsd did not start: " + settingsDaemon->standardError());
    }
}

// Needs a daemon started by startSettingsDaemon, since it rewrites the file that one was given;
// the daemon run as another user reads its file from that user's folder. SIGHUP makes xsettingsd
// read its configuration again, and nothing here waits for the new settings to arrive.
void NotifyTest::republishSettings(const std::string &configuration)
{
    std::ofstream(scratch.path() / "xsettingsd.conf") << configuration;
    settingsDaemon->sendSignal(SIGHUP);
}

bool NotifyTest::startSettingsDaemonAsAnotherUser(const std::string &configuration)
{
    // False tells the caller that the tests do not run as root, in which case nothing has been
    // started.
    if (!AnotherUser::canBePlayed()) {
        return false;
    }
    otherUser = std::make_unique<AnotherUser>();
    const auto path = otherUser->folder() / "xsettingsd.conf";
    std::ofstream(path) << configuration;
    // The umask may have left the file readable only to us, and the daemon has to read it as the
    // other user.
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    settingsDaemon =
        std::make_unique<ChildProcess>(AnotherUser::running({findProgram("xsettingsd"), "-c", path.string()}),
                                       Environment{{"DISPLAY", display->name()}}, otherUser->folder(), scratch.path());
    if (!waitUntil([&] { return x->selectionHasOwner("_XSETTINGS_S0") || !settingsDaemon->isRunning(); }) ||
        !settingsDaemon->isRunning()) {
        throw std::runtime_error("xsettingsd did not start as nobody: " + settingsDaemon->standardError());
    }
    return true;
}

std::vector<pid_t> NotifyTest::strangersOnDisplay()
{
    std::vector<pid_t> strangers;
    // The test's own connection, the window manager and the settings daemon are expected here.
    // Everyone else is returned, including the program under test while it is connected.
    for (const pid_t pid : x->clientPids()) {
        if (pid != getpid() && pid != display->windowManagerPid() &&
            !(settingsDaemon && pid == settingsDaemon->pid())) {
            strangers.push_back(pid);
        }
    }
    return strangers;
}

std::unique_ptr<ChildProcess> NotifyTest::launch(const std::vector<std::string> &arguments)
{
    return launch(arguments, programEnvironment());
}

std::unique_ptr<ChildProcess> NotifyTest::launch(const std::vector<std::string> &arguments,
                                                 const Environment &environment)
{
    return start({}, arguments, environment);
}

std::unique_ptr<ChildProcess> NotifyTest::launchBuild(const std::string &executable, const Environment &environment)
{
    return std::make_unique<ChildProcess>(std::vector<std::string>{executable}, environment, scratch.path() / "work",
                                          scratch.path());
}

std::unique_ptr<ChildProcess> NotifyTest::launchUnder(const std::vector<std::string> &wrapper)
{
    return start(wrapper, {}, programEnvironment());
}

std::unique_ptr<ChildProcess> NotifyTest::start(const std::vector<std::string> &wrapper,
                                                const std::vector<std::string> &arguments,
                                                const Environment &environment)
{
    // A wrapper {"/w", "-x"} with the argument "a" gives /w -x PROGRAM a; an empty wrapper runs
    // the program directly. ChildProcess does not search PATH, so the first word must be a path.
    std::vector<std::string> argv = wrapper;
    argv.push_back(BREVANTO_NOTIFY_PATH);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::make_unique<ChildProcess>(argv, environment, scratch.path() / "work", scratch.path());
}

namespace {

std::string firstLineOf(const std::filesystem::path &path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// Where a program that never showed its window is waiting: each thread's
// name, state, kernel wait channel and system call, the processes it
// started, and, where gdb is installed, every thread's stack.
std::string describeWaits(ChildProcess &process, const std::filesystem::path &scratch)
{
    const std::string proc = "/proc/" + std::to_string(process.pid());
    std::string text = "threads:";
    std::error_code error;
    // With the error code, a process that is already gone yields an empty list of threads and no
    // exception at this point. The threads are read before gdb attaches, because attaching stops
    // them and would change the very states to be reported.
    for (const auto &task : std::filesystem::directory_iterator(proc + "/task", error)) {
        text += "\n  " + task.path().filename().string() + " " + firstLineOf(task.path() / "comm") + ": " +
                procStatusField(task.path(), "State") + ", waiting in " + firstLineOf(task.path() / "wchan") +
                ", system call " + firstLineOf(task.path() / "syscall");
        if (const std::string children = firstLineOf(task.path() / "children"); !children.empty()) {
            text += "; started " + children;
        }
    }
    // The stacks are an extra: whatever goes wrong in getting them becomes part of the text, so
    // that the failure being described is still reported. The option -nx keeps the user's own gdb
    // settings out.
    try {
        const auto directory = scratch / "gdb";
        std::filesystem::create_directories(directory);
        ChildProcess gdb(
            {findProgram("gdb"), "-batch", "-nx", "-p", std::to_string(process.pid()), "-ex", "thread apply all bt 25"},
            {{"PATH", "/usr/bin:/bin"}}, directory, directory);
        if (!gdb.waitForExit(std::chrono::minutes(1))) {
            gdb.stop();
        }
        text += "\nstacks:\n" + gdb.standardOutput() + gdb.standardError();
    } catch (const std::exception &missing) {
        text += std::string("\nno stacks: ") + missing.what();
    }
    return text;
}

} // namespace

std::string NotifyTest::describeSituation(ChildProcess &process)
{
    std::string text = "program pid " + std::to_string(process.pid()) + ": ";
    // A timeout of zero asks just once whether the program has ended. Only a running one has
    // threads and X windows worth listing.
    if (const auto status = process.waitForExit(std::chrono::milliseconds(0))) {
        text += describe(*status);
    } else {
        text += "running; " + describeWaits(process, scratch.path());
        // Managed or not: a window mapped behind the window manager's back,
        // or a program connected to another display, shows here.
        text += "\nX clients of the program on " + display->name() + ": " +
                std::to_string(x->clientCountOf(process.pid())) + "; its top-level windows:";
        for (const xcb_window_t window : x->rootWindowsOf(process.pid())) {
            text += " " + std::to_string(window) + (x->isViewable(window) ? " (viewable)" : " (not viewable)");
        }
    }
    text += "; standard output: \"" + process.standardOutput() + "\"; standard error: \"" + process.standardError() +
            "\"\n" + display->describe() + "\n" + x->describeWindows();
    return text;
}

xcb_window_t NotifyTest::waitForWindow(ChildProcess &process, const std::function<bool(const Image &)> &looksDrawn)
{
    xcb_window_t window = XCB_WINDOW_NONE;
    const char *missing = "";
    // The conditions build on each other, from a managed window through viewable and active to
    // drawn, and "missing" keeps the last one that failed for the error message. A program that
    // ended also returns true, to stop waiting at once; the window is then still XCB_WINDOW_NONE,
    // which the check below turns into an exception.
    const bool shown = waitUntil([&] {
        window = XCB_WINDOW_NONE;
        if (!process.isRunning()) {
            missing = "the program ended";
            return true;
        }
        const auto windows = x->windowsOf(process.pid());
        if (windows.empty()) {
            missing = "no managed window of the program";
            return false;
        }
        if (!x->isViewable(windows.front())) {
            missing = "its window was never viewable";
            return false;
        }
        if (x->activeWindow() != windows.front()) {
            missing = "its window never became the active window";
            return false;
        }
        if (!looksDrawn(x->capture(windows.front()))) {
            missing = "it was never drawn";
            return false;
        }
        window = windows.front();
        return true;
    });
    if (!shown || window == XCB_WINDOW_NONE) {
        throw std::runtime_error(std::string("the window never appeared: ") + missing + "\n" +
                                 describeSituation(process));
    }
    // Recorded before settledCapture is called, which looks up the owner to notice a program that
    // ends meanwhile. The pid is kept beside the pointer because the ChildProcess may be destroyed
    // before this entry is used again.
    windowOwners[window] = {&process, process.pid()};
    // The image is not needed, only the wait: the caller gets a window whose pixels have stopped
    // changing.
    settledCapture(window, looksDrawn);
    return window;
}

// Asks for less than waitForWindow: the window need not be active, nor anything drawn in it.
xcb_window_t NotifyTest::waitForMappedWindow(ChildProcess &process)
{
    xcb_window_t window = XCB_WINDOW_NONE;
    waitUntil([&] {
        const auto windows = x->windowsOf(process.pid());
        if (!windows.empty() && x->isViewable(windows.front())) {
            window = windows.front();
        }
        return window != XCB_WINDOW_NONE || !process.isRunning();
    });
    // The window itself tells how the wait went, so the result of waitUntil is not needed: it is
    // unset both when time ran out and when the program ended first.
    if (window == XCB_WINDOW_NONE) {
        throw std::runtime_error("the window was never mapped\n" + describeSituation(process));
    }
    windowOwners[window] = {&process, process.pid()};
    return window;
}

bool NotifyTest::buttonIsDrawn(const Image &image)
{
    return readLayout(image).buttonFound;
}

bool NotifyTest::showsMoreThanOneColour(const Image &image)
{
    // Looks for the first two neighbouring pixels that differ: 5, 5, 7 gives true and 5, 5, 5
    // false. An image with fewer than two pixels gives false.
    return std::adjacent_find(image.pixels.begin(), image.pixels.end(), std::not_equal_to<>()) != image.pixels.end();
}

Image NotifyTest::settledCapture(xcb_window_t window, const std::function<bool(const Image &)> &looksDrawn)
{
    // The window counts as settled when two captures in a row, at least 150 ms apart, are equal
    // and looksDrawn accepts them. If this one shows A and the next two show B, the first round
    // fails and the second returns B.
    Image previous = x->capture(window);
    Image current;
    const auto owner = windowOwners.find(window);
    // Null if the window was never recorded or its ChildProcess is gone. The pixels are then still
    // compared, but the end of the program is not noticed and the error carries no report on it.
    ChildProcess *process =
        owner != windowOwners.end() && ChildProcess::stillHeld(owner->second.first, owner->second.second)
            ? owner->second.first
            : nullptr;
    bool ended = false;
    const bool settled = waitUntil([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // Checked before the next capture, so that a program that ended is reported as such, with
        // its output, and not as a window that never settled.
        if (process != nullptr && !process->isRunning()) {
            ended = true;
            return true;
        }
        current = x->capture(window);
        const bool same =
            current.width == previous.width && current.height == previous.height && current.pixels == previous.pixels;
        // Each capture is compared with the one just before it, not with the first, so a window
        // may change several times and still settle.
        previous = current;
        return same && looksDrawn(current);
    });
    if (ended) {
        throw std::runtime_error("the program ended while its window was awaited\n" + describeSituation(*process));
    }
    if (!settled) {
        throw std::runtime_error("the window's pixels never settled" +
                                 (process != nullptr ? "\n" + describeSituation(*process) : std::string()));
    }
    return current;
}

void NotifyTest::resizeAndSettle(xcb_window_t window, int width, int height)
{
    const Rect before = x->geometry(window);
    x->requestResize(window, width, height);
    // The window manager may refuse part of the request; wait for any change.
    waitUntil(
        [&] {
            const Rect now = x->geometry(window);
            return now.width != before.width || now.height != before.height;
        },
        std::chrono::seconds(5));
    settledCapture(window);
}

bool NotifyTest::mapsLibrary(pid_t pid, const std::string &name)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // Any part of the line may match, so "libgtk-3" finds "libgtk-3.so.0", and a folder of
        // that name would count as well. For a process that is gone the file cannot be read, and
        // the answer is false.
        if (line.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

Image NotifyTest::redrawnAtWidth(xcb_window_t window, int width)
{
    x->requestResize(window, width, x->geometry(window).height);
    // Until the window draws the new strip, it shows what was beneath.
    return settledCapture(window, [&](const Image &image) {
        // The new strip is taken as drawn when the right edge has the colours of the left one, at
        // the top and at half height; at width 400, column 399 is compared with column 0. This
        // relies on a finished window having equal edges at those two heights. An image of a
        // single colour would pass that comparison too, hence the check for more than one.
        return image.width == width && showsMoreThanOneColour(image) &&
               image.at(width - 1, image.height / 2) == image.at(0, image.height / 2) &&
               image.at(width - 1, 0) == image.at(0, 0);
    });
}

std::pair<int, int> NotifyTest::buttonCentre(xcb_window_t window)
{
    // Settled first, so that the layout is not read from a half-drawn window.
    const WindowLayout layout = readLayout(settledCapture(window));
    const Rect area = x->geometry(window);
    // The button's place is relative to the window, so the window's own position is added: a
    // window at x 100 with a button at 20, 60 wide, gives 100 + 20 + 30 = 150.
    return {area.x + layout.button.x + layout.button.width / 2, area.y + layout.button.y + layout.button.height / 2};
}

void NotifyTest::expectFailureWithStatusOne(ChildProcess &process)
{
    const auto status = process.waitForExit(kPatience);
    // ASSERT_TRUE guards the use of the status below, but it leaves only this function; the
    // calling test goes on unless it checks for the failure itself.
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(status->exitedNormally && status->code == 1) << describe(*status);
    EXPECT_NE(process.standardError(), "");
    EXPECT_EQ(process.standardOutput(), "");
}

void NotifyTest::expectOrderlyExit(ChildProcess &process)
{
    const auto status = process.waitForExit(kPatience);
    ASSERT_TRUE(status.has_value()) << "still running; standard error: " << process.standardError();
    EXPECT_TRUE(status->exitedNormally && status->code == 0)
        << describe(*status) << "; standard error: " << process.standardError();
    EXPECT_EQ(process.standardOutput(), "");
    // Polled, because the X server and the window manager learn of the exit in their own time, and
    // the window may stay listed for a moment after the process is gone.
    EXPECT_TRUE(waitUntil([&] { return x->windowsOf(process.pid()).empty(); })) << "the window stayed";
}
