#pragma once

#include "start/start_plan.h"

// On X11, Qt sizes everything by the DPI any client of the display
// publishes: Xft.dpi in RESOURCE_MANAGER, and Xft/DPI from the settings
// daemon, read again whenever it changes (Qt 6.4, 6.8 and 6.11). Qt takes
// any value: 2147483647/1024 dpi keeps the window from showing for a
// minute, or makes it a 21845x21845 one in 1.5 GB; 960 dpi makes it
// 2500x2900. This takes the published DPI only within 48-384 dpi (half to
// four times the usual 96, as far as desktops offer); otherwise, and where
// the property is too long to read, as if none were published: 96 dpi. Qt
// is told the DPI taken (QT_FONT_DPI, which it reads once and puts over
// both), every time: what Qt reads itself a moment later may not be what
// was read here (another client may change it in between, or write the
// settings in a form Qt reads and this does not). Qt draws the window the
// same as with that DPI published. A DPI the caller sets stands.
//
// What Qt reads again while the window is shown is held as it was at the
// start (window/display_settings_held.h).
//
// Can go when Qt bounds the DPI it reads.

// The lowest and highest DPI taken as published.
constexpr int kLowestDpi = 48;
constexpr int kHighestDpi = 384;

// Plans the scale Qt is told of, on X11; or the reading it needs first.
NextReading planTheScale(const StartReadings &readings, StartPlan &plan);
