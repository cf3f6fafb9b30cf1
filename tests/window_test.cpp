// The window as a script's user meets it: what it shows, where, and how long.
#include "support/notify_fixture.h"
#include "support/wait.h"

#include <csignal>
#include <fstream>
#include <thread>

namespace {

long contextSwitches(pid_t pid)
{
    long total = 0;
    for (const auto &task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.find("ctxt_switches:") != std::string::npos) {
                total += std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return total;
}

} // namespace

TEST_F(NotifyTest, ShowsOneOrdinaryDecoratedWindowTitledBrevantoNotify)
{
    auto program = launch();
    const xcb_window_t window = waitForWindow(*program);

    EXPECT_EQ(x->windowsOf(program->pid()).size(), 1U);
    EXPECT_EQ(x->title(window), "Brevanto Notify");
    const Rect area = x->geometry(window);
    EXPECT_EQ(area.width, 250);
    EXPECT_EQ(area.height, 290);

    const auto frame = x->frameExtents(window);
    ASSERT_EQ(frame.size(), 4U) << "the window manager did not frame the window";
    EXPECT_GT(frame[2], 0U) << "no title bar";

    const SizeHints hints = x->sizeHints(window);
    EXPECT_FALSE(hints.hasPosition) << "placement belongs to the window manager";
    EXPECT_FALSE(hints.hasMaximum);
    EXPECT_TRUE(hints.hasMinimum);
    EXPECT_LT(hints.minWidth, 250);
    EXPECT_LT(hints.minHeight, 290);

    for (const auto &state : x->states(window)) {
        EXPECT_TRUE(state != "_NET_WM_STATE_ABOVE" && state != "_NET_WM_STATE_FULLSCREEN" &&
                    state != "_NET_WM_STATE_MODAL")
            << state;
    }

    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path() / "work")) << "wrote into its working directory";
    EXPECT_EQ(program->standardError(), "") << "messages in an ordinary session";
}

TEST_F(NotifyTest, MessageSitsAtTheTopAndTheButtonSpansTheBottomEdge)
{
    auto program = launch();
    const xcb_window_t window = waitForWindow(*program);
    const Image image = settledCapture(window);
    const WindowLayout layout = readLayout(image);

    ASSERT_TRUE(layout.buttonFound);
    ASSERT_GT(layout.messageTextPixels, 0);
    EXPECT_LT(layout.messageTop, 30) << "message not at the top";
    EXPECT_LE(std::abs(layout.messageLeft - layout.button.x), 4) << "message not on the leading edge";

    EXPECT_LE(layout.button.x, 15);
    EXPECT_GE(layout.button.x + layout.button.width, image.width - 15) << "button not full width";
    EXPECT_LE(image.height - (layout.button.y + layout.button.height), 15) << "button not on the bottom edge";
    EXPECT_LT(layout.button.height, 60) << "button taller than its natural height";
    EXPECT_GT(layout.button.y - layout.messageBottom, 100) << "no empty space between message and button";
    EXPECT_GT(layout.buttonTextPixels, 0) << "button has no text";
}

TEST_F(NotifyTest, TwoCopiesShowTwoWindowsAndEndIndependently)
{
    auto first = launch();
    const xcb_window_t firstWindow = waitForWindow(*first);
    auto second = launch();
    const xcb_window_t secondWindow = waitForWindow(*second);
    EXPECT_NE(firstWindow, secondWindow);

    first->sendSignal(SIGTERM);
    expectOrderlyExit(*first);
    EXPECT_TRUE(second->isRunning());
    EXPECT_TRUE(x->isViewable(secondWindow));

    second->sendSignal(SIGTERM);
    expectOrderlyExit(*second);
}

TEST_F(NotifyTest, LeftAloneItStaysUpAndSleeps)
{
    auto program = launch();
    const xcb_window_t window = waitForWindow(*program);

    const long before = contextSwitches(program->pid());
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const long wakeUps = contextSwitches(program->pid()) - before;

    EXPECT_TRUE(program->isRunning());
    EXPECT_TRUE(x->isViewable(window));
    EXPECT_LE(wakeUps, 2) << "the idle program keeps waking up";

    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
}

TEST_F(NotifyTest, EndsWithAMessageAndStatusOneWhenTheXServerGoesAway)
{
    auto program = launch();
    waitForWindow(*program);

    display->killServer();

    const auto status = program->waitForExit(kPatience);
    ASSERT_TRUE(status.has_value()) << "still running without an X server";
    EXPECT_TRUE(status->exitedNormally && status->code == 1) << describe(*status);
    EXPECT_NE(program->standardError(), "");
    EXPECT_EQ(program->standardOutput(), "");
}

namespace {

// The look a desktop gives its programs (palette, font) comes through: a
// dark GTK theme on GNOME gives a dark window.
struct LookCase {
    const char *name;
    std::map<std::string, std::string> desktop; // variables a desktop session sets
    bool dark;
};

void PrintTo(const LookCase &row, std::ostream *out)
{
    *out << row.name;
}

class DesktopLookTest : public NotifyTest, public ::testing::WithParamInterface<LookCase>
{
};

TEST_P(DesktopLookTest, FollowsTheDesktopPalette)
{
    Environment environment = programEnvironment();
    for (const auto &[name, value] : GetParam().desktop) {
        environment[name] = value;
    }
    auto program = launch({}, environment);
    // The layout reader expects dark text on a light ground, so only the
    // mapping is awaited; a window not drawn yet is all one colour.
    const Image image = settledCapture(waitForMappedWindow(*program), showsMoreThanOneColour);

    // The empty middle of the window shows the palette's background.
    const uint32_t pixel = image.at(image.width / 2, image.height / 2);
    const int luminance =
        static_cast<int>((((pixel >> 16) & 0xff) * 299 + ((pixel >> 8) & 0xff) * 587 + (pixel & 0xff) * 114) / 1000);
    if (GetParam().dark) {
        EXPECT_LT(luminance, 100) << "background 0x" << std::hex << pixel;
    } else {
        EXPECT_GT(luminance, 180) << "background 0x" << std::hex << pixel;
    }

    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, DesktopLookTest,
    ::testing::Values(LookCase{"Bare", {}, false}, LookCase{"GnomeLight", {{"XDG_CURRENT_DESKTOP", "GNOME"}}, false},
                      LookCase{"GnomeDark", {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"GTK_THEME", "Adwaita:dark"}}, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// The DPI another client publishes sizes the window only within 48-384
// dpi: beyond that the window is the one shown with none published, and a
// change while it is shown is not followed at all.
struct ScaleCase {
    const char *name;
    const char *resources;     // RESOURCE_MANAGER, or nullptr
    const char *settings;      // the settings daemon's, or nullptr
    const char *settingsLater; // the daemon's once the window is shown, or nullptr
};

void PrintTo(const ScaleCase &row, std::ostream *out)
{
    *out << row.name;
}

class PublishedScaleTest : public NotifyTest, public ::testing::WithParamInterface<ScaleCase>
{
};

TEST_P(PublishedScaleTest, NeverSizesTheWindowBeyondTheRange)
{
    const ScaleCase &row = GetParam();
    if (row.resources != nullptr) {
        x->setRootProperty("RESOURCE_MANAGER", row.resources);
    }
    if (row.settings != nullptr) {
        startSettingsDaemon(row.settings);
    }
    auto program = launch();
    const xcb_window_t window = waitForWindow(*program);
    const auto sizeIs = [&](int width, int height) {
        const Rect area = x->geometry(window);
        return area.width == width && area.height == height;
    };
    EXPECT_TRUE(sizeIs(250, 290)) << "the window is " << x->geometry(window).width << "x" << x->geometry(window).height;
    if (row.settingsLater != nullptr) {
        // As a desktop changes its scale: the daemon publishes it anew.
        republishSettings(row.settingsLater);
        // Followed, the window would grow, and Qt 6.8 and later stay busy
        // with it for seconds (the signal below then needs its grace);
        // held, nothing changes. A loaded machine may hide a change, never
        // make one.
        EXPECT_FALSE(waitUntil([&] { return !sizeIs(250, 290); }, std::chrono::seconds(5)))
            << "the window followed a change: " << x->geometry(window).width << "x" << x->geometry(window).height;
    }
    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
    EXPECT_EQ(program->standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(
    OnTheDisplay, PublishedScaleTest,
    ::testing::Values(ScaleCase{"ResourcesAt960Dpi", "Xft.dpi:\t960\n", nullptr, nullptr},
                      ScaleCase{"SettingsDaemonAtTheMostItCanSay", nullptr, "Xft/DPI 2147483647\n", nullptr},
                      ScaleCase{"ChangedWhileShown", nullptr, "Xft/DPI 98304\n", "Xft/DPI 2147483647\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// Within the range the program tells Qt the DPI it read: the window is
// Qt's own at that DPI, pixel for pixel (Qt alone: the caller's empty
// QT_FONT_DPI, which the program leaves to Qt, and Qt reads as unset).
class UsualScaleTest : public NotifyTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(UsualScaleTest, DrawsTheWindowAsQtAloneDoes)
{
    x->setRootProperty("RESOURCE_MANAGER", std::string("Xft.dpi:\t") + GetParam() + "\n");
    const auto capture = [&](const Environment &environment) {
        auto program = launch({}, environment);
        const xcb_window_t window = waitForWindow(*program);
        const Image image = settledCapture(window);
        program->sendSignal(SIGTERM);
        expectOrderlyExit(*program);
        return image;
    };
    Environment qtAlone = programEnvironment();
    qtAlone["QT_FONT_DPI"] = "";
    const Image ours = capture(programEnvironment());
    const Image qts = capture(qtAlone);
    EXPECT_EQ(firstDifference(ours, qts), "");
}

INSTANTIATE_TEST_SUITE_P(Dpi, UsualScaleTest, ::testing::Values("96", "144", "192"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
