/*
 * Finds a button and a message in a captured image purely from pixel brightness, without knowing
 * the font or theme. The scan climbs from the bottom to the button's lower outline, goes on to its
 * upper one, and takes the sides from a row halfway between. Dark pixels are then counted as
 * message text above the button or as button text inside it.
 */
#include "window_layout.h"

namespace {

// The weights add up to 1000, so a grey keeps its own value: 0x333333 gives 51 and is dark,
// 0x808080 gives 128 and is not.
bool isDark(uint32_t pixel)
{
    const int red = (pixel >> 16) & 0xff;
    const int green = (pixel >> 8) & 0xff;
    const int blue = pixel & 0xff;
    return (red * 299 + green * 587 + blue * 114) / 1000 < 110;
}

int luminance(uint32_t pixel)
{
    return (static_cast<int>((pixel >> 16) & 0xff) * 299 + static_cast<int>((pixel >> 8) & 0xff) * 587 +
            static_cast<int>(pixel & 0xff) * 114) /
           1000;
}

// The button's top and bottom edges are rows drawn mostly in the outline
// colour: darker than the window background, lighter than text.
bool isOutlineRow(const Image &image, int y, uint32_t background)
{
    int outline = 0;
    for (int x = 0; x < image.width; ++x) {
        const uint32_t pixel = image.at(x, y);
        // The margin of 30 ignores faint shading: on a background of luminance 240 a pixel counts
        // from 209 down.
        if (pixel != background && luminance(pixel) < luminance(background) - 30) {
            ++outline;
        }
    }
    return outline * 2 > image.width;
}

} // namespace

WindowLayout readLayout(const Image &image)
{
    WindowLayout layout;
    // Also catches the empty image of a failed capture, before pixel (0, 0) is read.
    if (image.width < 4 || image.height < 4) {
        return layout;
    }
    const uint32_t background = image.at(0, 0);

    int bottom = image.height - 1;
    while (bottom >= 0 && !isOutlineRow(image, bottom, background)) {
        --bottom;
    }
    // Outlines are thicker than a pixel when the window is scaled.
    int top = bottom;
    while (top >= 0 && isOutlineRow(image, top, background)) {
        --top;
    }
    while (top >= 0 && !isOutlineRow(image, top, background)) {
        --top;
    }
    // Reached with no outline at all, since bottom is then -1, or with just one.
    if (top < 0) {
        return layout;
    }
    // With edges at rows 60-61 and 90-91, top arrives here as 61 and ends at 60, so the height
    // includes both edges: 91 - 60 + 1 = 32.
    while (top > 0 && isOutlineRow(image, top - 1, background)) {
        --top;
    }
    const int middle = (top + bottom) / 2;
    int left = 0;
    while (left < image.width && image.at(left, middle) == background) {
        ++left;
    }
    int right = image.width - 1;
    while (right > left && image.at(right, middle) == background) {
        --right;
    }
    layout.buttonFound = true;
    layout.button = {left, top, right - left + 1, bottom - top + 1};

    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (!isDark(image.at(x, y))) {
                continue;
            }
            if (y < top) {
                ++layout.messageTextPixels;
                if (layout.messageTop < 0) {
                    layout.messageTop = y;
                }
                layout.messageBottom = y;
                if (layout.messageLeft < 0 || x < layout.messageLeft) {
                    layout.messageLeft = x;
                }
            } else if (y <= bottom && x >= left && x <= right) {
                ++layout.buttonTextPixels;
            }
        }
    }
    return layout;
}
