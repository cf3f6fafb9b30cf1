// Command-line arguments, the toolkit's own options included, change nothing.
#include "support/notify_fixture.h"

#include <csignal>

namespace {

// Runs the program twice on one display, first without arguments and then with a row's arguments,
// and expects the second window to match the first in size and pixels. The reference is captured
// anew for each row, and its program is ended before the second one starts, so just the image
// carries over.
struct ArgumentsCase {
    // Becomes the test's name suffix, so it must be unique among the rows and hold only letters,
    // digits or underscores.
    const char *name;
    std::vector<std::string> arguments;
};

void PrintTo(const ArgumentsCase &row, std::ostream *out)
{
    *out << row.name;
}

class ArgumentsTest : public NotifyTest, public ::testing::WithParamInterface<ArgumentsCase>
{
};

TEST_P(ArgumentsTest, ShowTheSameWindowOnTheSameDisplay)
{
    auto plain = launch();
    const Image expected = settledCapture(waitForWindow(*plain));
    plain->sendSignal(SIGTERM);
    expectOrderlyExit(*plain);

    auto program = launch(GetParam().arguments);
    const xcb_window_t window = waitForWindow(*program);
    // The "Title" row passes "Something else", which would appear here if Qt took the option.
    EXPECT_EQ(x->title(window), "Brevanto Notify");
    const Image shown = settledCapture(window);
    EXPECT_EQ(shown.width, expected.width);
    EXPECT_EQ(shown.height, expected.height);
    // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not the pixel
    // data.
    EXPECT_TRUE(shown.pixels == expected.pixels) << "the window looks different";

    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
}

INSTANTIATE_TEST_SUITE_P(Ignored, ArgumentsTest,
                         ::testing::Values(ArgumentsCase{"PlatformOffscreen", {"-platform", "offscreen"}},
                                           ArgumentsCase{"OtherDisplay", {"-display", ":4242"}},
                                           ArgumentsCase{"Style", {"-style", "windows"}},
                                           ArgumentsCase{"RightToLeft", {"-reverse"}},
                                           ArgumentsCase{"Geometry", {"-qwindowgeometry", "90x60+0+0"}},
                                           ArgumentsCase{"Title", {"-qwindowtitle", "Something else"}},
                                           ArgumentsCase{"Help", {"--help"}}, ArgumentsCase{"Version", {"--version"}},
                                           ArgumentsCase{"Words", {"hello", "", "--", "-"}}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
