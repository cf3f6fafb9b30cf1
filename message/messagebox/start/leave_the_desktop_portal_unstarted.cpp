/*
 * Plans the portal variable only where the caller left it unset; an empty value counts as set.
 */
#include "start/leave_the_desktop_portal_unstarted.h"

void planTheDesktopPortalUnstarted(const StartReadings &readings, StartPlan &plan)
{
    if (!readings.environment.portalSettingGiven) {
        plan.environment.emplace_back("QT_NO_XDG_DESKTOP_PORTAL", "1");
    }
}
