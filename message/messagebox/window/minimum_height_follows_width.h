#pragma once

class QWidget;

// A word-wrapped label needs more height the narrower it gets, but a window's
// minimum size is a single fixed size. Recomputes the window's minimum height
// from its layout's height-for-width whenever the width changes, so the whole
// message and the button stay visible at any width.
//
// Can go when Qt gives a window a height-for-width minimum by itself (not in
// Qt 6.4, 6.8 or 6.11).
void keepMinimumHeightFollowingWidth(QWidget &window);
