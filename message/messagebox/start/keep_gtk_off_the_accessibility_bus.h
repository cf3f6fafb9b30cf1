#pragma once

#include "start/start_plan.h"

// On GNOME and Xfce the toolkit's GTK platform theme initialises GTK inside
// this process, and GTK then registers a second, empty application on the
// accessibility bus: a phantom that screen-reader users meet when they browse
// applications, and that costs start-up time. The theme (font, palette) is
// kept; only GTK's own accessibility bridge is told to stay off
// (NO_AT_BRIDGE, read by GTK's bridge, at-spi2-atk, alone).
//
// Can go when GTK is never loaded into this process on the desktops users have
// (look/ keeps it out only where the look is known), or when GTK 3's bridge
// (at-spi2-atk, GTK 3.24 in Debian 12, 13 and testing) stops registering it.

void planGtkOffTheAccessibilityBus(StartPlan &plan);
