#pragma once

#include "start/start_plan.h"

// Qt 6.8 asks the desktop portal at start-up whether it can pick colours
// from the screen, with D-Bus auto-start on: where no portal runs (a bare
// session, a minimal desktop), the bus starts one for that question and it
// outlives the window. This window picks no colours and opens no links, the
// only things Qt's services use the portal for, so Qt is told to leave the
// portal alone (QT_NO_XDG_DESKTOP_PORTAL), unless the user set that already.
// Qt 6.11's GNOME and GTK 3 themes read the portal's settings whatever that
// says; where the look is left to them, they may start it.
//
// Can go when no supported Qt asks the portal at start-up with auto-start
// (Qt 6.8 does).

void planTheDesktopPortalUnstarted(const StartReadings &readings, StartPlan &plan);
