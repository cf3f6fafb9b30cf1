#pragma once

#include "start/start_plan.h"

// The one place the start plan takes effect: how Qt's messages are read,
// the line of a start that cannot show the window (then the process ends
// with status 1), the environment
// Qt, GTK and libdbus read, Qt's logging rules and whether it reads the
// desktop's settings, and the buses libdbus may open. Where the user asks
// (QT_LOGGING_RULES=brevanto.start.debug=true), it first says the plan on
// standard error, for a bug report. Call before any thread exists, and before the application object
// is made.
void applyStartPlan(const StartPlan &plan);
