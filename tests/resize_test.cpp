// Resizing: the message re-wraps, the button keeps the bottom edge, and the
// window never gets small enough to clip either.
#include "support/notify_fixture.h"

#include <cmath>
#include <csignal>
#include <cstdlib>

namespace {

// Full width and on the bottom edge, inside the window's margins.
void expectButtonAlongTheBottom(const WindowLayout &layout, const Image &image, double scale = 1.0)
{
    // The cast cuts off the fraction, so a scale of 1.25 gives 18 rather than 18.75: rounding can
    // only make the checks stricter.
    const int margin = static_cast<int>(15 * scale);
    // A failed ASSERT leaves only this helper, and the calling test runs on. It keeps the checks
    // below from using the rectangle of a button that was not found.
    ASSERT_TRUE(layout.buttonFound);
    EXPECT_LE(layout.button.x, margin);
    EXPECT_GE(layout.button.x + layout.button.width, image.width - margin);
    EXPECT_LE(image.height - (layout.button.y + layout.button.height), margin);
}

// Clipping loses text pixels; re-wrapping at fractional scales only shifts
// glyphs by part of a pixel, which changes the count by a few percent.
void expectAllTextShown(long actual, long expected, const char *what)
{
    // Multiplying both sides keeps the percentages in whole numbers. With 1000 pixels expected,
    // 960 to 1100 pass, while 959 and 1101 fail.
    EXPECT_GE(actual * 100, expected * 96)
        << what << ": " << actual << " dark pixels, " << expected << " at the default size";
    EXPECT_LE(actual * 100, expected * 110)
        << what << ": " << actual << " dark pixels, " << expected << " at the default size";
}

} // namespace

TEST_F(NotifyTest, NarrowerWrapsTheMessageOntoMoreLinesAndWiderOntoFewer)
{
    auto program = launch();
    const xcb_window_t window = waitForWindow(*program);
    // Measured before any resize, as the baseline for both the narrow and the wide message height.
    const WindowLayout standard = readLayout(settledCapture(window));

    // 290 is the unscaled default height, so only the width departs from the baseline, here from
    // 250 to 140.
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

struct ScaleCase {
    const char *name;
    double factor;
};

// GoogleTest finds this by the argument's namespace, so it has to stay in the same one as
// ScaleCase.
void PrintTo(const ScaleCase &row, std::ostream *out)
{
    *out << row.name;
}

class ScaleTest : public NotifyTest, public ::testing::WithParamInterface<ScaleCase>
{
};

TEST_P(ScaleTest, ScalesTheWindowAndClipsNothingAtTheSmallestSize)
{
    const double factor = GetParam().factor;
    Environment environment = programEnvironment();
    // The program takes the factor from its environment at start, so it must be set before launch.
    // 1.25 is passed as "1.250000".
    environment["QT_SCALE_FACTOR"] = std::to_string(factor);
    auto program = launch({}, environment);
    const xcb_window_t window = waitForWindow(*program);

    // Whole factors give exact sizes; fractional ones may round either way.
    const int slack = factor == std::floor(factor) ? 0 : 1;
    const Rect area = x->geometry(window);
    // At 1.25 the width is 312.5, rounded up to 313, so 312 to 314 pass; at 2 only 500 does.
    EXPECT_LE(std::abs(area.width - static_cast<int>(std::ceil(250 * factor))), slack) << area.width;
    EXPECT_LE(std::abs(area.height - static_cast<int>(std::ceil(290 * factor))), slack) << area.height;

    const WindowLayout standard = readLayout(settledCapture(window));
    EXPECT_GE(standard.button.height, 18 * factor) << "the button did not scale";

    // Asks for less than the window can accept, so that it stops at its own minimum size.
    resizeAndSettle(window, 1, 1);
    const Image smallest = settledCapture(window);
    const WindowLayout layout = readLayout(smallest);

    // Without a real shrink in both directions, the text checks below would compare the default
    // size with itself.
    EXPECT_LT(smallest.width, area.width);
    EXPECT_LT(smallest.height, area.height);
    // The baseline was taken at the same scale factor, which is what makes the pixel counts
    // comparable.
    expectAllTextShown(layout.messageTextPixels, standard.messageTextPixels, "message");
    expectAllTextShown(layout.buttonTextPixels, standard.buttonTextPixels, "button");
    EXPECT_LT(layout.messageBottom, layout.button.y) << "message runs into the button";
    expectButtonAlongTheBottom(layout, smallest, factor);

    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
}

INSTANTIATE_TEST_SUITE_P(ScaleFactors, ScaleTest,
                         ::testing::Values(ScaleCase{"Factor1", 1.0}, ScaleCase{"Factor1_25", 1.25},
                                           ScaleCase{"Factor1_5", 1.5}, ScaleCase{"Factor2", 2.0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(NotifyTest, HasNoMaximumSize)
{
    auto program = launch();
    const xcb_window_t window = waitForWindow(*program);

    // Larger than the default in both directions, so a limit on either one fails its own check
    // below.
    resizeAndSettle(window, 1100, 900);
    const Rect area = x->geometry(window);
    EXPECT_EQ(area.width, 1100);
    EXPECT_EQ(area.height, 900);

    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
}
