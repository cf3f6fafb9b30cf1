// Hostile environments, quit races and many starts: the program shows its
// window and ends with 0. It never crashes, hangs, or leaves anything behind.
#include "support/notify_fixture.h"
#include "support/wait.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace {

struct HostileCase {
    const char *name;
    // Values starting with "@" stand for paths in the scratch folder. The rows are built before
    // any fixture exists, so hostileEnvironment() fills the real paths in.
    std::map<std::string, std::string> set; // variables to set; "" unsets
    const char *screen = nullptr;           // a display of this size instead
};

void PrintTo(const HostileCase &row, std::ostream *out)
{
    *out << row.name;
}

class HostileEnvironmentTest : public NotifyTest, public ::testing::WithParamInterface<HostileCase>
{
  protected:
    // Makes the files and folders for all the placeholders whichever row runs; only the variables
    // differ from row to row.
    Environment hostileEnvironment(const HostileCase &row)
    {
        const std::string emptyFontConfig = (scratch.path() / "fonts.conf").string();
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the program starts.
        std::ofstream(emptyFontConfig) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
        const std::string lockedRuntime = (scratch.path() / "runtime-locked").string();
        std::filesystem::create_directories(lockedRuntime);
        // Replaces the whole mode with 0400, leaving the owner neither write nor search
        // permission, where a runtime folder is expected to have 0700.
        std::filesystem::permissions(lockedRuntime, std::filesystem::perms::owner_read);

        // GTK's settings file, as a FIFO nobody writes or a link to an
        // endless device: read, either would stall the start for good.
        const auto endlessSettings = scratch.path() / "config-endless";
        const auto fifoSettings = scratch.path() / "config-fifo";
        // Neither the link nor the FIFO below creates its parent folders, so these must exist
        // first.
        for (const auto &directory : {endlessSettings, fifoSettings}) {
            std::filesystem::create_directories(directory / "gtk-3.0");
        }
        std::filesystem::create_symlink("/dev/zero", endlessSettings / "gtk-3.0/settings.ini");
        mkfifo((fifoSettings / "gtk-3.0/settings.ini").c_str(), 0600);

        Environment environment = programEnvironment();
        // Each pair is copied because value is overwritten below, while the row itself is const.
        for (auto [name, value] : row.set) {
            if (value == "@empty-font-config") {
                value = emptyFontConfig;
            } else if (value == "@locked-directory") {
                value = lockedRuntime;
            } else if (value == "@endless-settings") {
                value = endlessSettings.string();
            } else if (value == "@fifo-settings") {
                value = fifoSettings.string();
            }
            // Removes the variable instead of setting it to an empty string, since a program can
            // tell the two apart. The placeholders are already replaced here, so only a row's own
            // "" gets this far.
            if (value.empty()) {
                environment.erase(name);
            } else {
                environment[name] = value;
            }
        }
        return environment;
    }
};

TEST_P(HostileEnvironmentTest, ShowsTheWindowAndEndsCleanly)
{
    const HostileCase &row = GetParam();
    // The display has to be switched before the launch, so that the program comes up on it. At
    // 320x240 the default 250x290 window fits in width but not in height.
    if (row.screen != nullptr) {
        useDisplay(row.screen);
    }
    auto program = launch({}, hostileEnvironment(row));

    // Part of a window larger than the screen cannot be read back, so only
    // the mapping is awaited here.
    EXPECT_EQ(x->title(waitForMappedWindow(*program)), "Brevanto Notify");
    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, HostileEnvironmentTest,
    ::testing::Values(HostileCase{"HomeUnset", {{"HOME", ""}}},
                      // /proc takes no new files, not even from root.
                      HostileCase{"HomeReadOnly", {{"HOME", "/proc"}}},
                      HostileCase{"HomeNotADirectory", {{"HOME", "/dev/null"}}},
                      HostileCase{"RuntimeDirectoryUnset", {{"XDG_RUNTIME_DIR", ""}}},
                      HostileCase{"RuntimeDirectoryNotWritable", {{"XDG_RUNTIME_DIR", "/proc/brevanto"}}},
                      HostileCase{"RuntimeDirectoryWrongMode", {{"XDG_RUNTIME_DIR", "@locked-directory"}}},
                      HostileCase{"LocaleC", {{"LANG", "C"}, {"LC_ALL", "C"}}},
                      HostileCase{"LocaleDutch", {{"LANG", "nl_NL.UTF-8"}, {"LC_ALL", "nl_NL.UTF-8"}}},
                      HostileCase{"LocaleMissing", {{"LANG", "xx_YY.UTF-8"}, {"LC_ALL", "xx_YY.UTF-8"}}},
                      HostileCase{"NoFonts", {{"FONTCONFIG_FILE", "@empty-font-config"}}},
                      HostileCase{"GtkSettingsEndless",
                                  {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"XDG_CONFIG_HOME", "@endless-settings"}}},
                      HostileCase{"GtkSettingsFifoNobodyWrites",
                                  {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"XDG_CONFIG_HOME", "@fifo-settings"}}},
                      HostileCase{"ScreenSmallerThanWindow", {}, "320x240x24"}),
    [](const auto &info) { return std::string(info.param.name); });

// The first two send two different quit requests back to back; the last two send signals as soon
// as the window is mapped.
enum class Race { ClickAndTerminate, CloseRequestAndInterrupt, TerminateAtFirstMap, InterruptAtFirstMap };

struct RaceCase {
    const char *name;
    Race race;
};

void PrintTo(const RaceCase &row, std::ostream *out)
{
    *out << row.name;
}

class QuitRaceTest : public NotifyTest, public ::testing::WithParamInterface<RaceCase>
{
};

TEST_P(QuitRaceTest, EndsOnceWithStatusZero)
{
    auto program = launch();
    switch (GetParam().race) {
    // The braces are needed: without them, the later case labels would jump over the initialised
    // variables.
    case Race::ClickAndTerminate: {
        const xcb_window_t window = waitForWindow(*program);
        // Located before the click, so that nothing slow comes between the click and the signal
        // and both can be pending at once.
        const auto [buttonX, buttonY] = buttonCentre(window);
        x->click(buttonX, buttonY);
        program->sendSignal(SIGTERM);
        break;
    }
    case Race::CloseRequestAndInterrupt:
        x->requestClose(waitForWindow(*program));
        program->sendSignal(SIGINT);
        break;
    case Race::TerminateAtFirstMap:
        // Waits for the mapping alone, not for readable contents, so the signal lands as early as
        // possible in the window's life.
        waitForMappedWindow(*program);
        program->sendSignal(SIGTERM);
        break;
    case Race::InterruptAtFirstMap:
        waitForMappedWindow(*program);
        program->sendSignal(SIGINT);
        // The second signal may arrive while the first is being handled, or merge with it if that
        // one is still pending. Either way the exit status must stay 0.
        program->sendSignal(SIGINT);
        break;
    }
    expectOrderlyExit(*program);
}

INSTANTIATE_TEST_SUITE_P(Races, QuitRaceTest,
                         ::testing::Values(RaceCase{"ClickAndTerminate", Race::ClickAndTerminate},
                                           RaceCase{"CloseRequestAndInterrupt", Race::CloseRequestAndInterrupt},
                                           RaceCase{"TerminateAtFirstMap", Race::TerminateAtFirstMap},
                                           RaceCase{"InterruptAtFirstMap", Race::InterruptAtFirstMap}),
                         [](const auto &info) { return std::string(info.param.name); });

int soakCycles()
{
    const char *value = std::getenv("BREVANTO_SOAK_CYCLES");
    // Text that is not a number gives 0, and with 0 or less the loop in the test below starts
    // nothing.
    return value != nullptr ? std::atoi(value) : 50;
}

// Every fourth cycle ends through the window manager, the others by SIGTERM.
// Each ended process must leave no X client and no window behind, found by
// its pid: what the window manager keeps of its own is not ours to count.
TEST_F(NotifyTest, ManyStartsAndStopsLeaveNothingBehind)
{
    const int cycles = soakCycles();
    std::vector<pid_t> ended;
    // Stops at the first failed cycle, so that one fault is not reported again for each remaining
    // start. The processes ended so far are still checked below.
    for (int cycle = 0; cycle < cycles && !HasFailure(); ++cycle) {
        auto program = launch();
        const xcb_window_t window = waitForWindow(*program);
        // True for cycles 3, 7, 11 and so on: of the default 50 cycles, 12 end by a close request
        // and 38 by SIGTERM.
        if (cycle % 4 == 3) {
            x->requestClose(window);
        } else {
            program->sendSignal(SIGTERM);
        }
        expectOrderlyExit(*program);
        // Only the pid is kept, because the program object goes away at the end of each cycle.
        ended.push_back(program->pid());
    }
    for (const pid_t pid : ended) {
        // Signal 0 delivers nothing and only asks whether the pid exists. An exited child that
        // nobody has waited for still counts as existing, so this also shows that it was reaped.
        EXPECT_NE(kill(pid, 0), 0) << "process " << pid << " is still there";
        // The X server notices a closed connection in its own time, after the process has ended,
        // so the count is polled rather than read once.
        EXPECT_TRUE(waitUntil([&] { return x->clientCountOf(pid) == 0; }))
            << "process " << pid << " still has " << x->clientCountOf(pid) << " X client(s)";
        EXPECT_TRUE(waitUntil([&] { return x->rootWindowsOf(pid).empty(); }))
            << "process " << pid << " still has " << x->rootWindowsOf(pid).size() << " window(s)";
    }
}

// Not run on a sanitizer build, which valgrind cannot run.
TEST_F(NotifyTest, MemcheckFindsNoMemoryErrorsInAShowAndCloseCycle)
{
    // A memory error turns the exit status into 97, and definite leaks count as errors too, so the
    // status check below covers both. The suppressions path is joined to its option as adjacent
    // string literals, so the macro must expand to a quoted string.
    auto program = launchUnder({findProgram("valgrind"), "--tool=memcheck", "--error-exitcode=97", "--leak-check=full",
                                "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite",
                                "--suppressions=" MEMCHECK_SUPPRESSIONS_PATH, "--num-callers=40",
                                "--child-silent-after-fork=yes"});
    const xcb_window_t window = waitForWindow(*program);
    x->requestClose(window);
    // Programs run many times slower under valgrind, hence a limit in minutes.
    const auto status = program->waitForExit(std::chrono::minutes(2));
    // Has to be an ASSERT, as status is dereferenced below and holds nothing after a timeout.
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(status->exitedNormally && status->code == 0) << describe(*status) << "\n" << program->standardError();
    // Also proves that memcheck got as far as its summary, which a status of 0 alone does not.
    // "SUMMARY: 10 errors" does not match, because the 0 must follow the colon and space directly.
    EXPECT_NE(program->standardError().find("ERROR SUMMARY: 0 errors"), std::string::npos) << program->standardError();
}

} // namespace
