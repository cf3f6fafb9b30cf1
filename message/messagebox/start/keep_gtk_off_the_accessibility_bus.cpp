/*
 * Adds one variable to the plan, whatever the readings say.
 */
#include "start/keep_gtk_off_the_accessibility_bus.h"

void planGtkOffTheAccessibilityBus(StartPlan &plan)
{
    plan.environment.emplace_back("NO_AT_BRIDGE", "1");
}
