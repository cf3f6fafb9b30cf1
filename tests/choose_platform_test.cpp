// Which platform shows the window, from what the session offers.
#include "start/choose_platform.h"

#include <gtest/gtest.h>

namespace {

// Pairs a description of the session with the platform platformFor must return for it. No window
// or display is needed, since the answer is compared directly.
struct PlatformCase {
    const char *name;
    // Filled by position with four booleans, so reordering the fields of PlatformSituation would
    // change what the rows mean while they still compile.
    PlatformSituation situation;
    Platform expected;
};

void PrintTo(const PlatformCase &row, std::ostream *out)
{
    *out << row.name;
}

class ChoosePlatformTest : public ::testing::TestWithParam<PlatformCase>
{
};

TEST_P(ChoosePlatformTest, ShowsTheWindowWhereTheSessionCan)
{
    // A user's choice outranks the rest, then DISPLAY: {false, true, true, true} gives X11
    // although Wayland is usable. With neither, {false, false, true, false} gives NoneInstalled.
    EXPECT_EQ(platformFor(GetParam().situation), GetParam().expected);
}

// platformChosen, DISPLAY, WAYLAND_DISPLAY, Wayland plugin installed
INSTANTIATE_TEST_SUITE_P(
    Sessions, ChoosePlatformTest,
    ::testing::Values(PlatformCase{"X11Session", {false, true, false, false}, Platform::X11},
                      PlatformCase{"WaylandSessionWithXwayland", {false, true, true, true}, Platform::X11},
                      PlatformCase{"WaylandSessionWithoutX", {false, false, true, true}, Platform::Wayland},
                      PlatformCase{
                          "WaylandSessionWithoutXOrQtWayland", {false, false, true, false}, Platform::NoneInstalled},
                      PlatformCase{"NoDisplayAtAll", {false, false, false, false}, Platform::X11},
                      PlatformCase{"UserChoseAPlatform", {true, true, true, true}, Platform::UsersChoice},
                      PlatformCase{"UserChoseAPlatformWithoutX", {true, false, true, false}, Platform::UsersChoice}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
