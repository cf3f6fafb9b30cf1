#pragma once

#include "start/display_before_the_toolkit.h"
#include "start/start_plan.h"

// Everything the start plan is decided from is read here, each input once.
// Reading a published bus includes checking it (outside_data/bus_address.h):
// probing a bus is reading.

// The caller's environment, the Qt that runs and the user's bus in the
// runtime directory: what every plan needs.
StartReadings readTheCaller();

// Reads what the plan asked for into the readings; from the display through
// its one early connection.
void readTheNext(NextReading reading, StartReadings &readings, DisplayBeforeTheToolkit &display);
