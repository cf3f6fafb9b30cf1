#pragma once

#include "start/start_plan.h"

// The one place the start plan takes effect: the line of a start that cannot
// show the window (then the process ends with status 1), the environment
// Qt, GTK and libdbus read, Qt's logging rules, and the buses libdbus may
// open. Call before any thread exists, and before the application object is
// made.
void applyStartPlan(const StartPlan &plan);
