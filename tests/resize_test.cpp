// Resizing: the message re-wraps, the button keeps the bottom edge, and the
// window never gets small enough to clip either.
#include "support/notify_fixture.h"

#include <csignal>
#include <cstdlib>

namespace {

void expectButtonAlongTheBottom(const WindowLayout &layout, const Image &image)
{
    ASSERT_TRUE(layout.buttonFound);
    EXPECT_LE(layout.button.x, 15);
    EXPECT_GE(layout.button.x + layout.button.width, image.width - 15);
    EXPECT_LE(image.height - (layout.button.y + layout.button.height), 15);
}

void expectNear(long actual, long expected, const char *what)
{
    EXPECT_LE(std::labs(actual - expected), expected / 50 + 1)
        << what << ": " << actual << " dark pixels, " << expected << " at the default size";
}

} // namespace

TEST_F(NotifyTest, NarrowerWrapsTheMessageOntoMoreLinesAndWiderOntoFewer)
{
    auto program = launch();
    const xcb_window_t window = waitForWindow(*program);
    const WindowLayout standard = readLayout(settledCapture(window));

    resizeAndSettle(window, 140, 290);
    const Image narrowImage = settledCapture(window);
    const WindowLayout narrow = readLayout(narrowImage);
    EXPECT_EQ(x->geometry(window).width, 140);
    EXPECT_GT(narrow.messageHeight(), standard.messageHeight());
    expectButtonAlongTheBottom(narrow, narrowImage);

    resizeAndSettle(window, 600, 290);
    const Image wideImage = settledCapture(window);
    const WindowLayout wide = readLayout(wideImage);
    EXPECT_EQ(x->geometry(window).width, 600);
    EXPECT_LT(wide.messageHeight(), standard.messageHeight());
    expectButtonAlongTheBottom(wide, wideImage);

    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
}

TEST_F(NotifyTest, AtTheSmallestSizeNothingIsClipped)
{
    auto program = launch();
    const xcb_window_t window = waitForWindow(*program);
    const WindowLayout standard = readLayout(settledCapture(window));

    resizeAndSettle(window, 1, 1);
    const Image smallest = settledCapture(window);
    const WindowLayout layout = readLayout(smallest);

    EXPECT_LT(smallest.width, 250);
    EXPECT_LT(smallest.height, 290);
    expectNear(layout.messageTextPixels, standard.messageTextPixels, "message");
    expectNear(layout.buttonTextPixels, standard.buttonTextPixels, "button");
    EXPECT_LT(layout.messageBottom, layout.button.y) << "message runs into the button";
    expectButtonAlongTheBottom(layout, smallest);

    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
}

TEST_F(NotifyTest, HasNoMaximumSize)
{
    auto program = launch();
    const xcb_window_t window = waitForWindow(*program);

    resizeAndSettle(window, 1100, 900);
    const Rect area = x->geometry(window);
    EXPECT_EQ(area.width, 1100);
    EXPECT_EQ(area.height, 900);

    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
}
