#include "start/hand_qt_the_users_accessibility_bus.h"

NextReading planTheAccessibilityBus(const StartReadings &readings, StartPlan &plan)
{
    if (plan.platform != Platform::X11 || plan.sessionBus != SessionBus::Present ||
        !readings.environment.accessibilityBus.empty()) {
        return NextReading::Nothing;
    }
    // The session's launcher knows its bus, whatever the display says.
    if (!readings.accessibilityBusTheSessionNames) {
        return NextReading::AccessibilityBusTheSessionNames;
    }
    const std::string &sessions = *readings.accessibilityBusTheSessionNames;
    if (!sessions.empty()) {
        plan.accessibilityBusForOtherAddresses = sessions;
        if (turnsOnForTheAccessibilityBusItIsGiven(readings.qt)) {
            plan.environment.emplace_back("AT_SPI_BUS_ADDRESS", sessions);
        }
        // Otherwise Qt reads the property itself, and libdbus opens this bus
        // for whatever it says.
        return NextReading::Nothing;
    }
    // No launcher runs: the display's word, under the published buses' rule.
    if (!readings.publishedAccessibilityBus) {
        return NextReading::PublishedAccessibilityBus;
    }
    const PublishedBus &published = *readings.publishedAccessibilityBus;
    if (!published.present) {
        return NextReading::Nothing;
    }
    if (published.checked.empty()) {
        // A transport libdbus does not know: it fails at once.
        plan.environment.emplace_back("AT_SPI_BUS_ADDRESS", "disabled:");
        return NextReading::Nothing;
    }
    plan.busesChecked.push_back({published.published, published.checked});
    if (turnsOnForTheAccessibilityBusItIsGiven(readings.qt)) {
        plan.environment.emplace_back("AT_SPI_BUS_ADDRESS", published.checked);
    }
    // Otherwise Qt reads the property itself, and libdbus opens the checked
    // bus for its text.
    return NextReading::Nothing;
}
