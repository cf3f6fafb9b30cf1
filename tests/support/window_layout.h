#pragma once

#include "x_client.h"

// What the notification shows, read from its pixels: the dark text of the
// message above the button, and the button's outline.
struct WindowLayout {
    bool buttonFound = false;
    Rect button;         // the button's outline, in window coordinates
    int messageTop = -1; // first and last row with message text
    int messageBottom = -1;
    int messageLeft = -1;       // leftmost column with message text
    long messageTextPixels = 0; // dark pixels above the button
    long buttonTextPixels = 0;  // dark pixels inside the button

    int messageHeight() const { return messageBottom - messageTop + 1; }
};

WindowLayout readLayout(const Image &image);
