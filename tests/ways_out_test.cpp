// Every way a person or a script can end the notification gives status 0.
#include "support/notify_fixture.h"

#include <csignal>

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

#ifdef BREVANTO_SANITIZER_BUILD
// A build made for finding memory errors ends through the exit handlers, in
// which LeakSanitizer checks for leaks; a build that ended at once, as the
// release build does, would leave its leaks unchecked and pass.
TEST_F(NotifyTest, ASanitizerBuildEndsThroughItsLeakCheck)
{
    Environment environment = programEnvironment();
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
}
#endif

} // namespace
