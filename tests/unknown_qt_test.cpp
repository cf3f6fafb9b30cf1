// On a Qt that no copy of Qt's behaviour in the program names (here a build
// whose rules name no version, as a Qt newer than every rule would be), each
// such job is left to Qt: the window looks as Qt alone draws it, the keys
// that must not press the button still do not, and nothing is said.
#include "support/notify_fixture.h"
#include "support/wait.h"

#include <csignal>
#include <sys/stat.h>

namespace {

class UnknownQtTest : public NotifyTest, public ::testing::WithParamInterface<std::tuple<Desktop, SessionBus>>
{
};

TEST_P(UnknownQtTest, LeavesItToQtQuietly)
{
    const auto &[desktop, bus] = GetParam();
    const Environment environment = desktopEnvironment(desktop, bus);

    // GTK's own accessibility bridge stays off in both, as the program
    // always keeps it: on in the plain window alone, it would start the
    // session's accessibility bus launcher half-way through, for the
    // program to meet.
    auto plain = launchBuild(PLAIN_QT_WINDOW_PATH, with(environment, {{"NO_AT_BRIDGE", "1"}}));
    const xcb_window_t plainWindow = waitForWindow(*plain);
    const Image qtAlone = settledCapture(plainWindow);
    const bool qtAloneLoadsGtk = mapsLibrary(plain->pid(), "libgtk-3.so");
    plain->stop();
    ASSERT_TRUE(waitUntil([&] { return !x->isViewable(plainWindow); })) << "the plain Qt window stayed";

    auto program = launchBuild(KNOWING_NO_QT_PATH, environment);
    const xcb_window_t window = waitForWindow(*program);
    EXPECT_EQ(firstDifference(settledCapture(window), qtAlone), "") << "not as Qt alone draws it";
    EXPECT_EQ(mapsLibrary(program->pid(), "libgtk-3.so"), qtAloneLoadsGtk) << "the look was not left to Qt's theme";

    x->pressChord({keysym::Return});
    x->pressChord({keysym::Tab});
    for (const uint32_t key : {keysym::Return, keysym::KeypadEnter, keysym::Escape}) {
        x->pressChord({key});
    }
    // Drawn at a new width, the window has handled every key before it.
    redrawnAtWidth(window, qtAlone.width + 30);
    EXPECT_TRUE(program->isRunning()) << "a key other than Space ended it";

    x->pressChord({keysym::Space});
    expectOrderlyExit(*program);
    EXPECT_EQ(program->standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(EveryDesktop, UnknownQtTest, everyDesktopWithAndWithoutABus(), desktopAndBusName);

// GTK's settings file where GTK would read it forever: whether this Qt
// would load GTK on GNOME is not known, and the window still shows.
class UnknownQtStallTest : public NotifyTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(UnknownQtStallTest, ShowsTheWindowWhereGtkWouldNeverFinishItsSettings)
{
    const auto config = scratch.path() / "config";
    std::filesystem::create_directories(config / "gtk-3.0");
    const auto settings = config / "gtk-3.0/settings.ini";
    if (std::string(GetParam()) == "Fifo") {
        ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
    } else {
        std::filesystem::create_symlink("/dev/zero", settings);
    }
    auto program = launchBuild(KNOWING_NO_QT_PATH, with(programEnvironment(), {{"XDG_CURRENT_DESKTOP", "GNOME"},
                                                                               {"XDG_CONFIG_HOME", config.string()}}));
    EXPECT_EQ(x->title(waitForMappedWindow(*program)), "Brevanto Notify");
    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
}

INSTANTIATE_TEST_SUITE_P(GtkSettings, UnknownQtStallTest, ::testing::Values("Fifo", "LinkToDevZero"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
