// Every way a person or a script can end the notification gives status 0.
#include "support/notify_fixture.h"
#include "support/stalling_cursor_theme.h"
#include "support/wait.h"

#include <atomic>
#include <csignal>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

enum class WayOut {
    ClickButton,
    TabThenSpace,
    ShiftTabThenSpace,
    TitleBarCloseButton,
    WindowManagerCloseRequest,
    WindowManagerCloseShortcut,
    Terminate,
    Interrupt,
    BurstOfSignals,
};

struct WayOutCase {
    const char *name;
    WayOut way;
};

void PrintTo(const WayOutCase &row, std::ostream *out)
{
    *out << row.name;
}

class WaysOutTest : public NotifyTest, public ::testing::WithParamInterface<WayOutCase>
{
  protected:
    void takeWayOut(WayOut way, ChildProcess &program, xcb_window_t window)
    {
        switch (way) {
        case WayOut::ClickButton: {
            const auto [buttonX, buttonY] = buttonCentre(window);
            x->click(buttonX, buttonY);
            break;
        }
        case WayOut::TabThenSpace:
            x->pressChord({keysym::Tab});
            x->pressChord({keysym::Space});
            break;
        case WayOut::ShiftTabThenSpace:
            x->pressChord({keysym::ShiftLeft, keysym::Tab});
            x->pressChord({keysym::Space});
            break;
        case WayOut::TitleBarCloseButton: {
            // The close button sits at the right end of the title bar.
            const Rect area = x->geometry(window);
            const auto frame = x->frameExtents(window);
            ASSERT_EQ(frame.size(), 4U);
            x->click(area.x + area.width + static_cast<int>(frame[1]) - 12, area.y - static_cast<int>(frame[2]) / 2);
            break;
        }
        case WayOut::WindowManagerCloseRequest:
            x->requestClose(window);
            break;
        case WayOut::WindowManagerCloseShortcut:
            x->pressChord({keysym::AltLeft, keysym::F4});
            break;
        case WayOut::Terminate:
            program.sendSignal(SIGTERM);
            break;
        case WayOut::Interrupt:
            program.sendSignal(SIGINT);
            break;
        case WayOut::BurstOfSignals:
            for (int i = 0; i < 40; ++i) {
                program.sendSignal(i % 2 == 0 ? SIGTERM : SIGINT);
            }
            break;
        }
    }
};

TEST_P(WaysOutTest, EndsWithStatusZeroAndRemovesTheWindow)
{
    auto program = launch();
    const xcb_window_t window = waitForWindow(*program);
    takeWayOut(GetParam().way, *program, window);
    expectOrderlyExit(*program);
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, WaysOutTest,
                         ::testing::Values(WayOutCase{"ClickButton", WayOut::ClickButton},
                                           WayOutCase{"TabThenSpace", WayOut::TabThenSpace},
                                           WayOutCase{"ShiftTabThenSpace", WayOut::ShiftTabThenSpace},
                                           WayOutCase{"TitleBarCloseButton", WayOut::TitleBarCloseButton},
                                           WayOutCase{"WindowManagerCloseRequest", WayOut::WindowManagerCloseRequest},
                                           WayOutCase{"WindowManagerCloseShortcut", WayOut::WindowManagerCloseShortcut},
                                           WayOutCase{"Terminate", WayOut::Terminate},
                                           WayOutCase{"Interrupt", WayOut::Interrupt},
                                           WayOutCase{"BurstOfSignals", WayOut::BurstOfSignals}),
                         [](const auto &info) { return std::string(info.param.name); });

// Another client of the display changing the keyboard mapping as fast as the
// server takes it, as any client may: every client hears of each change.
class KeyboardMappingStorm
{
  public:
    explicit KeyboardMappingStorm(const std::string &displayName)
        : worker([this, displayName] { run(displayName); })
    {
    }
    ~KeyboardMappingStorm()
    {
        stopping = true;
        worker.join();
    }
    KeyboardMappingStorm(const KeyboardMappingStorm &) = delete;
    KeyboardMappingStorm &operator=(const KeyboardMappingStorm &) = delete;

    long changes() const { return changesMade; }

  private:
    void run(const std::string &displayName)
    {
        xcb_connection_t *connection = xcb_connect(displayName.c_str(), nullptr);
        const xcb_keycode_t keycode = xcb_get_setup(connection)->max_keycode;
        xcb_get_keyboard_mapping_reply_t *mapping =
            xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, keycode, 1), nullptr);
        const uint8_t perKeycode = mapping != nullptr ? mapping->keysyms_per_keycode : 1;
        std::free(mapping);
        std::vector<xcb_keysym_t> keysyms(perKeycode, 0);
        for (long change = 0; !stopping && xcb_connection_has_error(connection) == 0; ++change) {
            keysyms[0] = change % 2 == 0 ? 0x61 : 0x62; // a, b
            xcb_change_keyboard_mapping(connection, 1, keycode, perKeycode, keysyms.data());
            if (change % 64 == 63) {
                // Keep pace with the server rather than queue without end.
                std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
                changesMade = change + 1;
            }
        }
        xcb_disconnect(connection);
    }

    std::atomic<bool> stopping{false};
    std::atomic<long> changesMade{0};
    std::thread worker;
};

// A library holding the main thread where the event loop never runs: the
// signal still ends the program, with 0, and takes its window away.
enum class Stall {
    CursorFileIsAFifo, // a cursor theme of anyone's, named in the resources
    KeyboardMappingStorm,
};

struct StallCase {
    const char *name;
    Stall stall;
    int signalNumber;
    bool alarmBlockedByTheCaller = false; // a mask that outlives exec()
};

void PrintTo(const StallCase &row, std::ostream *out)
{
    *out << row.name;
}

class StuckMainThreadTest : public NotifyTest, public ::testing::WithParamInterface<StallCase>
{
};

TEST_P(StuckMainThreadTest, SignalStillEndsItWithStatusZero)
{
    const StallCase &row = GetParam();
    std::unique_ptr<KeyboardMappingStorm> storm;
    std::unique_ptr<ChildProcess> program;
    switch (row.stall) {
    case Stall::CursorFileIsAFifo: {
        x->setRootProperty("RESOURCE_MANAGER", resourcesNamingAStallingCursorTheme(scratch.path() / "home"));
        if (row.alarmBlockedByTheCaller) {
            program = start({"/usr/bin/python3", "-c",
                             "import os, signal, sys\n"
                             "signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGALRM})\n"
                             "os.execv(sys.argv[1], sys.argv[1:])\n"},
                            {}, programEnvironment());
        } else {
            program = launch();
        }
        ASSERT_TRUE(waitUntil([&] {
            return program->mainThreadWaitChannel() == "wait_for_partner" || !program->isRunning();
        })) << describeSituation(*program);
        ASSERT_TRUE(program->isRunning()) << describeSituation(*program);
        break;
    }
    case Stall::KeyboardMappingStorm:
        program = launch();
        waitForWindow(*program);
        storm = std::make_unique<KeyboardMappingStorm>(display->name());
        ASSERT_TRUE(waitUntil([&] { return storm->changes() >= 1000; })) << "the storm never got going";
        break;
    }
    program->sendSignal(row.signalNumber);
    expectOrderlyExit(*program);
    const bool endedByTheGrace = program->standardError().find("still busy 2 s after the signal") != std::string::npos;
    if (row.stall == Stall::CursorFileIsAFifo) {
        // Seen blocked before the signal: only the grace can have ended it.
        EXPECT_TRUE(endedByTheGrace) << "standard error: " << program->standardError();
    } else {
        // A storm may or may not starve the loop on a given machine: either
        // end is right, and nothing else may be said.
        EXPECT_TRUE(endedByTheGrace || program->standardError().empty())
            << "standard error: " << program->standardError();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, StuckMainThreadTest,
    ::testing::Values(StallCase{"CursorFileIsAFifo_Terminate", Stall::CursorFileIsAFifo, SIGTERM},
                      StallCase{"CursorFileIsAFifo_Interrupt", Stall::CursorFileIsAFifo, SIGINT},
                      StallCase{"CursorFileIsAFifo_AlarmBlockedByTheCaller", Stall::CursorFileIsAFifo, SIGTERM, true},
                      StallCase{"KeyboardMappingStorm_Terminate", Stall::KeyboardMappingStorm, SIGTERM},
                      StallCase{"KeyboardMappingStorm_Interrupt", Stall::KeyboardMappingStorm, SIGINT}),
    [](const auto &info) { return std::string(info.param.name); });

// Resources another client writes cannot make the program open a file
// that blocks: a cursor theme named out of the icon folders (where the
// cursor library has a lever), or an "#include" that Xlib's parser would
// follow. Each names a FIFO nobody writes.
enum class BlockingResources { CursorThemeElsewhere, IncludeOfAFifo };

struct ResourcesCase {
    const char *name;
    BlockingResources what;
};

void PrintTo(const ResourcesCase &row, std::ostream *out)
{
    *out << row.name;
}

class BlockingResourcesTest : public NotifyTest, public ::testing::WithParamInterface<ResourcesCase>
{
};

TEST_P(BlockingResourcesTest, AreNotFollowed)
{
    std::string resources;
    switch (GetParam().what) {
    case BlockingResources::CursorThemeElsewhere:
        if (BREVANTO_QT_VERSION_MINOR != 4) {
            GTEST_SKIP() << "libxcb-cursor (Qt 6.5 and later) takes any theme name and has no lever: "
                            "unbounded, where a signal still ends the program";
        }
        resources = resourcesNamingAStallingCursorThemeElsewhere(scratch.path());
        break;
    case BlockingResources::IncludeOfAFifo: {
        const auto fifo = scratch.path() / "fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        resources = "#include \"" + fifo.string() + "\"\nXcursor.theme:\tAdwaita\n";
        break;
    }
    }
    x->setRootProperty("RESOURCE_MANAGER", resources);
    auto program = launch();
    waitForWindow(*program);
    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
    EXPECT_EQ(program->standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(OnTheRoot, BlockingResourcesTest,
                         ::testing::Values(ResourcesCase{"CursorThemeElsewhere",
                                                         BlockingResources::CursorThemeElsewhere},
                                           ResourcesCase{"IncludeOfAFifo", BlockingResources::IncludeOfAFifo}),
                         [](const auto &info) { return std::string(info.param.name); });

// The grace is the program's own alarm: one it was not waiting for (sent,
// or left pending by whoever started it) keeps its usual effect.
TEST_F(NotifyTest, AnAlarmItDidNotSetKeepsItsUsualEffect)
{
    auto program = launch();
    waitForWindow(*program);
    program->sendSignal(SIGALRM);
    const auto status = program->waitForExit(kPatience);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_FALSE(status->exitedNormally) << describe(*status);
    EXPECT_EQ(status->code, SIGALRM) << describe(*status);
    EXPECT_EQ(program->standardError(), "");
}

#ifdef BREVANTO_SANITIZER_BUILD
// A build made for finding memory errors ends through the exit handlers, in
// which LeakSanitizer checks for leaks; a build that ended at once, as the
// release build does, would leave its leaks unchecked and pass. Nor does a
// signal's grace cut them short once the event loop has ended, however long
// they take.
TEST_F(NotifyTest, ASanitizerBuildEndsThroughItsLeakCheck)
{
    Environment environment = withPreloaded(programEnvironment(), SLOW_EXIT_HANDLER_PATH);
    // AddressSanitizer then reports from its exit handler, as the leak check
    // runs from one.
    environment["ASAN_OPTIONS"] += ":atexit=1";
    auto program = launch({}, environment);
    waitForWindow(*program);
    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
    EXPECT_NE(program->standardError().find("AddressSanitizer exit stats:"), std::string::npos)
        << "the program ended without its exit handlers, so without a leak check; standard error: "
        << program->standardError();
    EXPECT_EQ(program->standardError().find("still busy"), std::string::npos) << program->standardError();
}
#endif

} // namespace
