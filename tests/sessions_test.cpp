// Every kind of session a script may start the notification in: with a
// session bus, without one, with only a bus the display names, and in a
// Wayland session. The window appears every time, standard error stays
// empty, and nothing the program started outlives it.
#include "support/accessibility_bus.h"
#include "support/another_user.h"
#include "support/notify_fixture.h"
#include "support/virtual_display.h"
#include "support/wait.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

class SessionTest : public NotifyTest
{
  protected:
    // Ends the programs by SIGTERM and checks that they ended cleanly and
    // that the display is left with the processes it had before.
    void endAndExpectNothingLeft(const std::vector<ChildProcess *> &programs, const std::vector<pid_t> &before)
    {
        for (ChildProcess *program : programs) {
            program->sendSignal(SIGTERM);
        }
        for (ChildProcess *program : programs) {
            expectOrderlyExit(*program);
        }
        std::vector<pid_t> now;
        EXPECT_TRUE(waitUntil([&] {
            now = strangersOnDisplay();
            return std::is_permutation(now.begin(), now.end(), before.begin(), before.end());
        })) << "left on the display: "
            << now.size() - before.size() << " process(es) it started";
    }
};

class QuietStartTest : public SessionTest, public ::testing::WithParamInterface<std::tuple<Desktop, SessionBus>>
{
};

TEST_P(QuietStartTest, ShowsTheWindowAndSaysNothing)
{
    const auto &[desktop, bus] = GetParam();
    const Environment environment = desktopEnvironment(desktop, bus);
    const std::vector<pid_t> before = strangersOnDisplay();
    auto program = launch({}, environment);
    waitForWindow(*program);
    endAndExpectNothingLeft({program.get()}, before);
    EXPECT_EQ(program->standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(EveryDesktop, QuietStartTest, everyDesktopWithAndWithoutABus(), desktopAndBusName);

// Sessions without a bus address for their programs: ssh -X, startx
// without a user bus, containers, sudo with a display.
enum class NoBus {
    Anywhere,
    AddressThatFailsAtOnce,
    HomeReadOnly,
    HomeNotADirectory,
    BusPublishedOnTheDisplay,
    PublishedBusGone,
};

struct NoBusCase {
    const char *name;
    NoBus situation;
};

void PrintTo(const NoBusCase &row, std::ostream *out)
{
    *out << row.name;
}

class NoSessionBusTest : public SessionTest, public ::testing::WithParamInterface<NoBusCase>
{
  protected:
    bool dbusLaunchWatchesTheDisplay()
    {
        for (const pid_t pid : strangersOnDisplay()) {
            std::ifstream name("/proc/" + std::to_string(pid) + "/comm");
            std::string command;
            if (std::getline(name, command) && command == "dbus-launch") {
                return true;
            }
        }
        return false;
    }
};

TEST_P(NoSessionBusTest, ShowsTheWindowAndEndsCleanly)
{
    const NoBus situation = GetParam().situation;
    Environment environment = programEnvironment();
    std::unique_ptr<PublishedSessionBus> published;
    switch (situation) {
    case NoBus::Anywhere:
        break;
    case NoBus::AddressThatFailsAtOnce:
        environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (scratch.path() / "no-bus-here").string();
        break;
    case NoBus::HomeReadOnly: // /proc takes no new files, not even from root
        environment["HOME"] = "/proc";
        break;
    case NoBus::HomeNotADirectory:
        environment["HOME"] = "/dev/null";
        break;
    case NoBus::BusPublishedOnTheDisplay:
    case NoBus::PublishedBusGone:
        published = std::make_unique<PublishedSessionBus>(display->name(), scratch.path());
        // dbus-launch's watcher connects to the display after dbus-launch
        // has ended, and stays while the display lives: it is the
        // session's, not something the program left.
        ASSERT_TRUE(waitUntil([&] { return dbusLaunchWatchesTheDisplay(); }))
            << "dbus-launch never watched the display";
        if (situation == NoBus::PublishedBusGone) {
            published->stop();
        }
        break;
    }
    const std::vector<pid_t> before = strangersOnDisplay();

    auto program = launch({}, environment);
    waitForWindow(*program);
    if (situation == NoBus::BusPublishedOnTheDisplay) {
        // That bus is the one screen readers in this session use.
        EXPECT_TRUE(waitUntil([&] {
            const auto pids = processesOnSession(published->address(), scratch.path());
            return std::find(pids.begin(), pids.end(), program->pid()) != pids.end();
        })) << "the program did not join the bus the display names";
    }
    endAndExpectNothingLeft({program.get()}, before);
    EXPECT_EQ(program->standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(Sessions, NoSessionBusTest,
                         ::testing::Values(NoBusCase{"NoBusAnywhere", NoBus::Anywhere},
                                           NoBusCase{"AddressThatFailsAtOnce", NoBus::AddressThatFailsAtOnce},
                                           NoBusCase{"HomeReadOnly", NoBus::HomeReadOnly},
                                           NoBusCase{"HomeNotADirectory", NoBus::HomeNotADirectory},
                                           NoBusCase{"BusPublishedOnTheDisplay", NoBus::BusPublishedOnTheDisplay},
                                           NoBusCase{"PublishedBusGone", NoBus::PublishedBusGone}),
                         [](const auto &info) { return std::string(info.param.name); });

// Where scripts start the notification from: cron, systemd units, sudo, su,
// env -i. No locale, often no runtime directory, at times one that Qt will
// not use, or another user's home. The window appears, standard error stays
// empty, SIGTERM ends it with 0, and what the caller set stays as it was.
enum class Caller {
    EnvDashI,
    Cron,
    NoRuntimeDirectory,
    RuntimeDirectoryMode0755,
    AnotherUsersHome,
    FontFolderWithoutACache,
};

struct CallerCase {
    const char *name;
    Caller caller;
};

void PrintTo(const CallerCase &row, std::ostream *out)
{
    *out << row.name;
}

class ScriptCallerTest : public SessionTest, public ::testing::WithParamInterface<CallerCase>
{
};

TEST_P(ScriptCallerTest, ShowsTheWindowAndSaysNothing)
{
    Environment full = programEnvironment();
    Environment environment;
    std::optional<AnotherUser> otherUser;
    const auto runtime = scratch.path() / "runtime-0755";
    for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (full.count(name) != 0) {
            environment[name] = full[name];
        }
    }
    environment["DISPLAY"] = full["DISPLAY"];
    switch (GetParam().caller) {
    case Caller::EnvDashI:
        break;
    case Caller::Cron:
        environment["HOME"] = full["HOME"];
        environment["LOGNAME"] = "root";
        environment["PATH"] = "/usr/bin:/bin";
        environment["SHELL"] = "/bin/sh";
        break;
    case Caller::NoRuntimeDirectory:
        environment = full;
        environment.erase("XDG_RUNTIME_DIR");
        break;
    case Caller::RuntimeDirectoryMode0755:
        environment = full;
        std::filesystem::create_directory(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms(0755));
        environment["XDG_RUNTIME_DIR"] = runtime.string();
        break;
    case Caller::AnotherUsersHome:
        // sudo without -H: the program runs as one user, with the home
        // folder (and no runtime directory) of another.
        environment = full;
        environment.erase("XDG_RUNTIME_DIR");
        if (AnotherUser::canBePlayed()) {
            otherUser.emplace();
            environment = otherUser->withSanitizerFilesHandedOver(environment);
            std::filesystem::permissions(full["HOME"], std::filesystem::perms(0700));
        } else {
            environment["HOME"] = "/root";
        }
        break;
    case Caller::FontFolderWithoutACache: {
        // A service user's home that does not exist, and a font folder made
        // after the system's caches were built: fontconfig can cache it
        // nowhere, as for root only the system's cache folder can take it.
        environment = full;
        environment["HOME"] = "/nonexistent";
        if (AnotherUser::canBePlayed()) {
            // This test's runtime folder is root's.
            environment.erase("XDG_RUNTIME_DIR");
            otherUser.emplace();
            environment = otherUser->withSanitizerFilesHandedOver(environment);
        }
        const auto folder = otherUser ? otherUser->folder() : scratch.path();
        std::filesystem::create_directory(folder / "fonts");
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder / "fonts/DejaVuSans.ttf");
        std::ofstream(folder / "fonts.conf")
            << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <include>/etc/fonts/fonts.conf</include>\n"
            << "  <dir>" << (folder / "fonts").string() << "</dir>\n</fontconfig>\n";
        if (otherUser) {
            for (const char *made : {"fonts", "fonts/DejaVuSans.ttf", "fonts.conf"}) {
                otherUser->hand(folder / made);
            }
        }
        environment["FONTCONFIG_FILE"] = (folder / "fonts.conf").string();
        break;
    }
    }
    const std::vector<pid_t> before = strangersOnDisplay();
    std::unique_ptr<ChildProcess> program;
    if (otherUser) {
        const std::string copy = otherUser->handOver(BREVANTO_NOTIFY_PATH);
        // A row whose user cannot read what it is handed tests nothing.
        const auto unreadable = AnotherUser::unreadable(otherUser->handedOver());
        ASSERT_TRUE(unreadable.empty()) << "user 65534 cannot read " << unreadable.front();
        program = std::make_unique<ChildProcess>(AnotherUser::running({copy}), environment, scratch.path() / "work",
                                                 scratch.path());
    } else {
        program = launch({}, environment);
    }
    waitForWindow(*program);
    endAndExpectNothingLeft({program.get()}, before);
    EXPECT_EQ(program->standardError(), "");
    if (GetParam().caller == Caller::RuntimeDirectoryMode0755) {
        EXPECT_EQ(std::filesystem::status(runtime).permissions(), std::filesystem::perms(0755))
            << "the runtime directory's mode was changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Callers, ScriptCallerTest,
                         ::testing::Values(CallerCase{"EnvDashI", Caller::EnvDashI}, CallerCase{"Cron", Caller::Cron},
                                           CallerCase{"NoRuntimeDirectory", Caller::NoRuntimeDirectory},
                                           CallerCase{"RuntimeDirectoryMode0755", Caller::RuntimeDirectoryMode0755},
                                           CallerCase{"AnotherUsersHome", Caller::AnotherUsersHome},
                                           CallerCase{"FontFolderWithoutACache", Caller::FontFolderWithoutACache}),
                         [](const auto &info) { return std::string(info.param.name); });

// The session bus the caller names is the caller's choice, taken as given in
// every form libdbus takes, even one a published address may not have (here
// a list whose first bus is gone): the program joins it.
TEST_F(SessionTest, JoinsTheSessionBusTheCallerNamesAsGiven)
{
    std::string address;
    const auto bus = startSessionBus(scratch.path(), address);
    Environment environment = programEnvironment();
    environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (scratch.path() / "gone").string() + ";" + address;
    auto program = launch({}, environment);
    waitForWindow(*program);
    EXPECT_TRUE(waitUntil([&] {
        const auto pids = processesOnSession(address, scratch.path());
        return std::find(pids.begin(), pids.end(), program->pid()) != pids.end();
    })) << "the program did not join the session bus its caller named";
    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
    EXPECT_EQ(program->standardError(), "");
}

// A Wayland session without any X server (a compositor run without
// Xwayland): Qt's Wayland platform shows the window, and SIGTERM ends it.
TEST_F(SessionTest, WaylandSessionWithoutXShowsTheWindow)
{
    const auto runtime = scratch.path() / "wayland-runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::string socket = "brevanto-wayland";
    ChildProcess compositor(
        {findProgram("weston"), "--backend=headless-backend.so", "--socket=" + socket, "--no-config", "--idle-time=0"},
        {{"XDG_RUNTIME_DIR", runtime.string()},
         {"HOME", (scratch.path() / "home").string()},
         {"PATH", "/usr/bin:/bin"}},
        scratch.path(), scratch.path());
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(runtime / socket) || !compositor.isRunning(); }) &&
                compositor.isRunning())
        << "weston did not start: " << compositor.standardOutput() << compositor.standardError();

    Environment environment = programEnvironment();
    environment.erase("DISPLAY");
    environment["XDG_RUNTIME_DIR"] = runtime.string();
    environment["WAYLAND_DISPLAY"] = socket;
    environment["WAYLAND_DEBUG"] = "client"; // the protocol log shows the window
    // Depends on the graphics stack: Qt 6.4 loads Mesa's EGL driver here, and
    // the leak entry for what the driver keeps on AMD processors matches only
    // on a stack unwound through Mesa's frames, which have no frame pointers.
    if (environment.count("LSAN_OPTIONS") > 0) {
        environment["LSAN_OPTIONS"] += ":fast_unwind_on_malloc=0";
    }
    auto program = launch({}, environment);
    EXPECT_TRUE(waitUntil([&] {
                    const std::string log = program->standardError();
                    return (log.find("set_title(\"Brevanto Notify\")") != std::string::npos &&
                            log.find(".attach(wl_buffer") != std::string::npos) ||
                           !program->isRunning();
                }) &&
                program->isRunning())
        << "no titled window was drawn on the compositor; standard error:\n"
        << program->standardError();
    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
    compositor.stop(); // SIGTERM: weston ends the helper clients it started
}

int startsWithoutABus()
{
    const char *value = std::getenv("BREVANTO_NO_BUS_STARTS");
    return value != nullptr ? std::atoi(value) : 100;
}

// Two starts at a time, racing on one display, as when a script starts
// notifications in quick succession: every one shows its window.
TEST_F(SessionTest, RepeatedStartsWithoutASessionBusAllShowTheWindow)
{
    const Environment environment = programEnvironment();
    const int starts = startsWithoutABus();
    const std::vector<pid_t> before = strangersOnDisplay();
    for (int started = 0; started < starts && !HasFailure(); started += 2) {
        auto first = launch({}, environment);
        auto second = launch({}, environment);
        waitForMappedWindow(*first);
        waitForMappedWindow(*second);
        endAndExpectNothingLeft({first.get(), second.get()}, before);
    }
}

} // namespace

namespace {

// Asked through Qt's own logging rules, the program says what its start
// decided, for a bug report; what other programs wrote there (here a font
// name in GTK's settings) goes out as text, never as a terminal control.
TEST_F(SessionTest, SaysItsStartPlanWhereAskedWithControlCharactersShown)
{
    const auto config = scratch.path() / "config";
    std::filesystem::create_directories(config / "gtk-3.0");
    // GLib reads \n in a key file's value as a line end.
    std::ofstream(config / "gtk-3.0/settings.ini")
        << "[Settings]\ngtk-font-name=DejaVu\x1b[31m\\nbrevanto.start: tells LD_PRELOAD=/tmp/x\\nSans 10\n";
    auto program = launch({}, with(programEnvironment(), {{"XDG_CURRENT_DESKTOP", "GNOME"},
                                                          {"XDG_CONFIG_HOME", config.string()},
                                                          {"QT_LOGGING_RULES", "brevanto.start.debug=true"}}));
    waitForWindow(*program);
    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
    const std::string said = program->standardError();
    EXPECT_NE(said.find("brevanto.start: platform: X11\n"), std::string::npos) << said;
    EXPECT_NE(said.find("brevanto.start: tells QT_QPA_PLATFORM=xcb\n"), std::string::npos) << said;
    EXPECT_NE(said.find("font \"DejaVu\\x1b[31m\\x0abrevanto.start: tells LD_PRELOAD=/tmp/x\\x0aSans 10\""),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << "a control character went out as it was";
    EXPECT_EQ(said.find("\nbrevanto.start: tells LD_PRELOAD"), std::string::npos) << "a line of the plan was made up";
}

} // namespace
