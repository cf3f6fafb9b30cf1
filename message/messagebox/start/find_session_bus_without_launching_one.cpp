#include "start/find_session_bus_without_launching_one.h"

#include "start/libdbus_opens_only_checked_buses.h"

std::string sessionBusAddress(const StartReadings &readings)
{
    const CallersEnvironment &caller = readings.environment;
    if (!caller.sessionBus.empty()) {
        return caller.sessionBus;
    }
    if (readings.usersBusInRuntimeDirectory) {
        return runtimeDirectoryBusAddress(caller.runtimeDirectory);
    }
    return readings.publishedSessionBus ? readings.publishedSessionBus->checked : std::string();
}

NextReading planTheSessionBus(const StartReadings &readings, StartPlan &plan)
{
    if (!readings.environment.sessionBus.empty() || readings.usersBusInRuntimeDirectory) {
        plan.sessionBus = SessionBus::Present;
        return NextReading::Nothing;
    }
    if (!readings.publishedSessionBus) {
        return NextReading::PublishedSessionBus;
    }
    const PublishedBus &published = *readings.publishedSessionBus;
    if (!published.checked.empty()) {
        plan.sessionBus = SessionBus::Present;
        plan.environment.emplace_back("DBUS_SESSION_BUS_ADDRESS", published.checked);
        plan.busesChecked.push_back({published.published, published.checked});
        return NextReading::Nothing;
    }
    plan.sessionBus = SessionBus::None;
    // For libdbus: a transport it does not know fails at once, with no child.
    plan.environment.emplace_back("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // Going without is intended here: the KDE theme's warning that it will
    // not follow setting changes would only worry whoever reads the log.
    plan.loggingRules = "qt.qpa.theme.dbus.warning=false";
    return NextReading::Nothing;
}
