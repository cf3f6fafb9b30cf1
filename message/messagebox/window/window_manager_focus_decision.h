#pragma once

#include <functional>

class QWidget;

// A window manager decides whether a newly mapped window gets the focus while
// it handles the map request, but no event says that it decided against it.
// This asks the window manager a question it answers in order (the frame
// extents of a window that is never mapped), after the map request of the
// given window, which must already be shown; when the answer comes, every
// focus change made at map time has arrived before it. Then calls the
// callback with whether the window manager focused the window. Without a
// running window manager that answers such questions (one that died leaves
// its list of them on the display), calls it at once; one that does not
// answer within half a second is taken as having decided against.
//
// Stays: X11 has no event for a focus the window manager withheld.
void whenWindowManagerHasDecidedFocus(QWidget &window, std::function<void(bool focused)> callback);
