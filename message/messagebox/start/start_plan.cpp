/*
 * Turns the readings into a start plan without doing any I/O. A step that lacks a reading names
 * it, and the plan built so far is dropped for one that holds only that request. Planning then
 * begins again from the top with the reading filled in, so a full plan comes out of the last round
 * alone. The steps share one plan, and later ones build on what earlier ones put there.
 */
#include "start/start_plan.h"

#include "look/desktop_look_without_gtk.h"
#include "start/bound_the_published_scale.h"
#include "start/cursor_theme_by_plain_name.h"
#include "start/find_session_bus_without_launching_one.h"
#include "start/hand_qt_the_users_accessibility_bus.h"
#include "start/keep_gtk_off_the_accessibility_bus.h"
#include "start/leave_the_desktop_portal_unstarted.h"
#include "start/libdbus_opens_only_checked_buses.h"

namespace {

StartPlan needing(NextReading reading)
{
    StartPlan plan; // the rest waits for the reading
    plan.readingNeeded = reading;
    return plan;
}

} // namespace

StartPlan planTheStart(const StartReadings &readings)
{
    const CallersEnvironment &caller = readings.environment;
    StartPlan plan;
    plan.qtMessagesAsRead = wordsItsMessagesAsRead(readings.qt);
    plan.qtAsksFontconfigAsRead = asksFontconfigAsRead(readings.qt);

    const PlatformSituation situation = {!caller.qtPlatform.empty(), !caller.xDisplay.empty(),
                                         !caller.waylandDisplay.empty(),
                                         readings.waylandPlatformInstalled.value_or(false)};
    // Where the plugin matters, it is asked for before the false standing in for an unread answer
    // can choose the platform.
    if (waylandPlatformDecides(situation) && !readings.waylandPlatformInstalled) {
        return needing(NextReading::WaylandPlatformInstalled);
    }
    plan.platform = platformFor(situation, caller.qtPlatform);
    plan.failure = noPlatformLine(plan.platform);
    if (!plan.failure.empty()) {
        return plan;
    }
    if (const std::string name = qtPlatformNameFor(plan.platform); !name.empty()) {
        plan.environment.emplace_back("QT_QPA_PLATFORM", name);
    }

    // The order counts: the accessibility bus step looks at the platform and the session bus
    // already settled in the plan.
    for (const auto step :
         {planTheSessionBus, planTheAccessibilityBus, planTheScale, planTheCursorTheme, planTheLook}) {
        if (const NextReading next = step(readings, plan); next != NextReading::Nothing) {
            return needing(next);
        }
    }
    planGtkOffTheAccessibilityBus(plan);
    planTheDesktopPortalUnstarted(readings, plan);
    plan.busesGiven = busesTheCallerGives(caller);
    return plan;
}
