#include "start/hand_qt_the_users_accessibility_bus.h"

NextReading planTheAccessibilityBus(const StartReadings &readings, StartPlan &plan)
{
    if (plan.platform != Platform::X11 || plan.sessionBus != SessionBus::Present ||
        !readings.environment.accessibilityBus.empty()) {
        return NextReading::Nothing;
    }
    if (!readings.publishedAccessibilityBus) {
        return NextReading::PublishedAccessibilityBus;
    }
    const PublishedBus &published = *readings.publishedAccessibilityBus;
    if (!published.present) {
        return NextReading::Nothing;
    }
    if (!readings.accessibilityBusTheSessionNames) {
        return NextReading::AccessibilityBusTheSessionNames;
    }
    // The session's launcher knows its bus, whatever the display says.
    const std::string &sessions = *readings.accessibilityBusTheSessionNames;
    const std::string &checked = sessions.empty() ? published.checked : sessions;
    if (checked.empty()) {
        // A transport libdbus does not know: it fails at once.
        plan.environment.emplace_back("AT_SPI_BUS_ADDRESS", "disabled:");
        return NextReading::Nothing;
    }
    plan.busesChecked.push_back({published.published, checked});
    if (turnsOnForTheAccessibilityBusItIsGiven(readings.qt)) {
        plan.environment.emplace_back("AT_SPI_BUS_ADDRESS", checked);
    }
    // Otherwise Qt reads the property itself, and libdbus opens the checked
    // bus for its text.
    return NextReading::Nothing;
}
