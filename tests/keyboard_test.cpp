// Keys that must not end the notification: nothing has focus when it
// appears, and only Space presses the focused button.
#include "support/notify_fixture.h"

#include <thread>

namespace {

struct InertKeysCase {
    const char *name;
    bool focusButtonFirst;
    std::vector<uint32_t> keys;
};

void PrintTo(const InertKeysCase &row, std::ostream *out)
{
    *out << row.name;
}

class InertKeysTest : public NotifyTest, public ::testing::WithParamInterface<InertKeysCase>
{
};

TEST_P(InertKeysTest, LeaveTheWindowUp)
{
    const InertKeysCase &keys = GetParam();
    auto program = launch();
    const xcb_window_t window = waitForWindow(*program);

    if (keys.focusButtonFirst) {
        x->pressChord({keysym::Tab});
    }
    for (const uint32_t key : keys.keys) {
        x->pressChord({key});
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(program->isRunning());
    EXPECT_TRUE(x->isViewable(window));

    // The keys did reach the window: pressing the button the proper way
    // still works afterwards.
    if (!keys.focusButtonFirst) {
        x->pressChord({keysym::Tab});
    }
    x->pressChord({keysym::Space});
    expectOrderlyExit(*program);
}

INSTANTIATE_TEST_SUITE_P(NoInitialFocusAndNoDefaultButton, InertKeysTest,
                         ::testing::Values(InertKeysCase{"SpaceOnArrival", false, {keysym::Space}},
                                           InertKeysCase{"ReturnOnArrival", false, {keysym::Return}},
                                           InertKeysCase{"KeypadEnterOnArrival", false, {keysym::KeypadEnter}},
                                           InertKeysCase{"EscapeOnArrival", false, {keysym::Escape}},
                                           InertKeysCase{"ReturnOnFocusedButton", true, {keysym::Return}},
                                           InertKeysCase{"KeypadEnterOnFocusedButton", true, {keysym::KeypadEnter}},
                                           InertKeysCase{"EscapeOnFocusedButton", true, {keysym::Escape}}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
