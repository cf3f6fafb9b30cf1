// Hostile environments, quit races and many starts: the program either shows
// its window and ends with 0, or fails with 1 and a message. It never
// crashes, hangs, or reports success without a window.
#include "support/notify_fixture.h"
#include "support/wait.h"

#include <csignal>
#include <cstdlib>
#include <fstream>

namespace {

enum class Outcome { ShowsWindow, FailsWithStatusOne };

struct HostileCase {
    const char *name;
    Outcome outcome;
    std::map<std::string, std::string> set; // variables to set; "" unsets
    const char *screen = nullptr;           // a display of this size instead
    bool refuseClients = false;             // access control on for local clients
};

void PrintTo(const HostileCase &row, std::ostream *out)
{
    *out << row.name;
}

class HostileEnvironmentTest : public NotifyTest, public ::testing::WithParamInterface<HostileCase>
{
  protected:
    Environment hostileEnvironment(const HostileCase &row)
    {
        const std::string emptyFontConfig = (scratch.path() / "fonts.conf").string();
        std::ofstream(emptyFontConfig) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
        const std::string lockedRuntime = (scratch.path() / "runtime-locked").string();
        std::filesystem::create_directories(lockedRuntime);
        std::filesystem::permissions(lockedRuntime, std::filesystem::perms::owner_read);

        Environment environment = programEnvironment();
        for (auto [name, value] : row.set) {
            if (value == "@empty-font-config") {
                value = emptyFontConfig;
            } else if (value == "@locked-directory") {
                value = lockedRuntime;
            }
            if (value.empty()) {
                environment.erase(name);
            } else {
                environment[name] = value;
            }
        }
        return environment;
    }
};

TEST_P(HostileEnvironmentTest, ShowsTheWindowOrFailsCleanly)
{
    const HostileCase &row = GetParam();
    if (row.screen != nullptr) {
        useDisplay(row.screen);
    }
    if (row.refuseClients) {
        x->refuseNewLocalClients();
    }
    auto program = launch({}, hostileEnvironment(row));

    if (row.outcome == Outcome::FailsWithStatusOne) {
        expectFailureWithStatusOne(*program);
        return;
    }
    // Part of a window larger than the screen cannot be read back, so only
    // the mapping is awaited here.
    EXPECT_EQ(x->title(waitForMappedWindow(*program)), "Brevanto Notify");
    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, HostileEnvironmentTest,
    ::testing::Values(
        HostileCase{"HomeUnset", Outcome::ShowsWindow, {{"HOME", ""}}},
        // /proc takes no new files, not even from root.
        HostileCase{"HomeReadOnly", Outcome::ShowsWindow, {{"HOME", "/proc"}}},
        HostileCase{"HomeNotADirectory", Outcome::ShowsWindow, {{"HOME", "/dev/null"}}},
        HostileCase{"RuntimeDirectoryUnset", Outcome::ShowsWindow, {{"XDG_RUNTIME_DIR", ""}}},
        HostileCase{"RuntimeDirectoryNotWritable", Outcome::ShowsWindow, {{"XDG_RUNTIME_DIR", "/proc/brevanto"}}},
        HostileCase{"RuntimeDirectoryWrongMode", Outcome::ShowsWindow, {{"XDG_RUNTIME_DIR", "@locked-directory"}}},
        HostileCase{"LocaleC", Outcome::ShowsWindow, {{"LANG", "C"}, {"LC_ALL", "C"}}},
        HostileCase{"LocaleDutch", Outcome::ShowsWindow, {{"LANG", "nl_NL.UTF-8"}, {"LC_ALL", "nl_NL.UTF-8"}}},
        HostileCase{"LocaleMissing", Outcome::ShowsWindow, {{"LANG", "xx_YY.UTF-8"}, {"LC_ALL", "xx_YY.UTF-8"}}},
        HostileCase{"NoFonts", Outcome::ShowsWindow, {{"FONTCONFIG_FILE", "@empty-font-config"}}},
        HostileCase{"ScreenSmallerThanWindow", Outcome::ShowsWindow, {}, "320x240x24"},
        HostileCase{"ServerRefusesConnection", Outcome::FailsWithStatusOne, {}, nullptr, true}),
    [](const auto &info) { return std::string(info.param.name); });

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
    case Race::ClickAndTerminate: {
        const xcb_window_t window = waitForWindow(*program);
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
        waitForMappedWindow(*program);
        program->sendSignal(SIGTERM);
        break;
    case Race::InterruptAtFirstMap:
        waitForMappedWindow(*program);
        program->sendSignal(SIGINT);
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
    return value != nullptr ? std::atoi(value) : 50;
}

// Every fourth cycle ends through the window manager, the others by SIGTERM.
TEST_F(NotifyTest, ManyStartsAndStopsLeaveNothingBehind)
{
    int clientsBefore = -1;
    int windowsBefore = -1;
    const int cycles = soakCycles();
    std::vector<pid_t> ended;
    for (int cycle = 0; cycle <= cycles && !HasFailure(); ++cycle) {
        auto program = launch();
        const xcb_window_t window = waitForWindow(*program);
        if (cycle % 4 == 3) {
            x->requestClose(window);
        } else {
            program->sendSignal(SIGTERM);
        }
        expectOrderlyExit(*program);
        ended.push_back(program->pid());
        if (cycle == 0) {
            // The window manager makes windows of its own for its first
            // client; count from after that.
            clientsBefore = x->clientCount();
            windowsBefore = x->topLevelWindowCount();
        }
    }
    for (const pid_t pid : ended) {
        EXPECT_NE(kill(pid, 0), 0) << "process " << pid << " is still there";
    }
    EXPECT_TRUE(waitUntil([&] { return x->clientCount() == clientsBefore; }))
        << x->clientCount() << " X clients, " << clientsBefore << " before";
    EXPECT_TRUE(waitUntil([&] { return x->topLevelWindowCount() == windowsBefore; }))
        << x->topLevelWindowCount() << " top-level windows, " << windowsBefore << " before";
}

// Not run on a sanitizer build, which valgrind cannot run.
TEST_F(NotifyTest, MemcheckFindsNoMemoryErrorsInAShowAndCloseCycle)
{
    auto program = launchUnder({findProgram("valgrind"), "--tool=memcheck", "--error-exitcode=97", "--leak-check=full",
                                "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite",
                                "--suppressions=" MEMCHECK_SUPPRESSIONS_PATH, "--num-callers=40",
                                "--child-silent-after-fork=yes"});
    const xcb_window_t window = waitForWindow(*program);
    x->requestClose(window);
    const auto status = program->waitForExit(std::chrono::minutes(2));
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(status->exitedNormally && status->code == 0) << describe(*status) << "\n" << program->standardError();
    EXPECT_NE(program->standardError().find("ERROR SUMMARY: 0 errors"), std::string::npos) << program->standardError();
}

} // namespace
