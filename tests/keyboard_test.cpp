// Keys that must not end the notification: nothing has focus when it
// appears, and only Space presses the focused button. Platform themes change
// which keys press a button, so every row runs in every desktop.
#include "support/notify_fixture.h"

namespace {

struct InertKeysCase {
    const char *name;
    bool focusButtonFirst;
    std::vector<uint32_t> keys;
};

const InertKeysCase kInertKeys[] = {
    {"SpaceOnArrival", false, {keysym::Space}},
    {"ReturnOnArrival", false, {keysym::Return}},
    {"KeypadEnterOnArrival", false, {keysym::KeypadEnter}},
    {"EscapeOnArrival", false, {keysym::Escape}},
    {"ReturnOnFocusedButton", true, {keysym::Return}},
    {"KeypadEnterOnFocusedButton", true, {keysym::KeypadEnter}},
    {"EscapeOnFocusedButton", true, {keysym::Escape}},
};

void PrintTo(const InertKeysCase &row, std::ostream *out)
{
    *out << row.name;
}

class InertKeysTest : public NotifyTest, public ::testing::WithParamInterface<std::tuple<Desktop, InertKeysCase>>
{
};

TEST_P(InertKeysTest, LeaveTheWindowUp)
{
    const auto &[desktop, keys] = GetParam();
    auto program = launch({}, desktopEnvironment(desktop, SessionBus::Present));
    const xcb_window_t window = waitForWindow(*program);

    if (keys.focusButtonFirst) {
        const Image unfocused = settledCapture(window);
        x->pressChord({keysym::Tab});
        settledCapture(window, [&](const Image &image) { return image.pixels != unfocused.pixels; });
    }
    const Image before = settledCapture(window);
    for (const uint32_t key : keys.keys) {
        x->pressChord({key});
    }
    // Keys are handled in order: what the next key shows comes only once
    // those under test were handled, and none of them ended the program.
    // Unfocused, Tab focuses the button and its focus frame shows; focused,
    // the button shows pressed under a held Space, and lets go.
    if (keys.focusButtonFirst) {
        x->holdKey(keysym::Space);
    } else {
        x->pressChord({keysym::Tab});
    }
    settledCapture(window, [&](const Image &image) { return image.pixels != before.pixels; });
    ASSERT_TRUE(program->isRunning());
    EXPECT_TRUE(x->isViewable(window));
    if (keys.focusButtonFirst) {
        x->releaseKey(keysym::Space);
    } else {
        x->pressChord({keysym::Space});
    }
    expectOrderlyExit(*program);
}

INSTANTIATE_TEST_SUITE_P(NoInitialFocusAndNoDefaultButton, InertKeysTest,
                         ::testing::Combine(::testing::ValuesIn(desktopsAndVariations()),
                                            ::testing::ValuesIn(kInertKeys)),
                         [](const auto &info) {
                             return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

// Escape does nothing, not even to a press under way: Qt's button lets go
// of a held Space on Escape, and the press then never ends the program.
TEST_F(NotifyTest, EscapeLeavesAPressUnderWayAlone)
{
    auto program = launch();
    const xcb_window_t window = waitForWindow(*program);
    const Image unfocused = settledCapture(window);
    x->pressChord({keysym::Tab});
    const Image focused = settledCapture(window, [&](const Image &image) { return image.pixels != unfocused.pixels; });
    x->holdKey(keysym::Space);
    settledCapture(window, [&](const Image &image) { return image.pixels != focused.pixels; });
    x->pressChord({keysym::Escape});
    x->releaseKey(keysym::Space);
    expectOrderlyExit(*program);
}

} // namespace
