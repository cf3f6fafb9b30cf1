// Which property changes reach Qt while the window is shown: those on the
// program's own windows, and the two root window properties Qt follows;
// none that another client makes on its own windows or on the root, where a
// settings daemon may publish too.
#include "window/display_settings_held.h"

#include <gtest/gtest.h>

namespace {

constexpr xcb_window_t kRoot = 0x1e2;
constexpr xcb_window_t kOwnWindow = 0x3a00007;    // under our id base
constexpr xcb_window_t kOthersWindow = 0x1400001; // another client's
constexpr xcb_atom_t kWorkArea = 301;
constexpr xcb_atom_t kSupported = 302;
constexpr xcb_atom_t kXSettings = 303;
constexpr xcb_atom_t kWmState = 304;

struct ChangeCase {
    const char *name;
    xcb_window_t window;
    xcb_atom_t atom;
    bool reachesQt;
};

void PrintTo(const ChangeCase &row, std::ostream *out)
{
    *out << row.name;
}

class PropertyChangeTest : public ::testing::TestWithParam<ChangeCase>
{
};

TEST_P(PropertyChangeTest, ReachesQtOnlyWhereQtMustFollowIt)
{
    WindowsQtWatches watched;
    watched.ownIdBase = 0x3a00000;
    watched.ownIdMask = 0x1fffff;
    watched.roots = {kRoot, 0x1e3};
    watched.workArea = kWorkArea;
    watched.supported = kSupported;
    EXPECT_EQ(propertyChangeReachesQt(GetParam().window, GetParam().atom, watched), GetParam().reachesQt);
}

INSTANTIATE_TEST_SUITE_P(Changes, PropertyChangeTest,
                         ::testing::Values(ChangeCase{"OwnWindowState", kOwnWindow, kWmState, true},
                                           ChangeCase{"OwnWindowAnything", kOwnWindow, kXSettings, true},
                                           ChangeCase{"RootWorkArea", kRoot, kWorkArea, true},
                                           ChangeCase{"SecondRootSupported", 0x1e3, kSupported, true},
                                           ChangeCase{"RootSettings", kRoot, kXSettings, false},
                                           ChangeCase{"RootResources", kRoot, XCB_ATOM_RESOURCE_MANAGER, false},
                                           ChangeCase{"OthersSettings", kOthersWindow, kXSettings, false},
                                           ChangeCase{"OthersWorkArea", kOthersWindow, kWorkArea, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
