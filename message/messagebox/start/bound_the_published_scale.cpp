#include "start/bound_the_published_scale.h"

#include <cmath>
#include <string>

NextReading planTheScale(const StartReadings &readings, StartPlan &plan)
{
    if (plan.platform != Platform::X11) {
        return NextReading::Nothing;
    }
    plan.holdTheDisplaysSettings = true;
    if (readings.environment.fontDpiGiven) {
        return NextReading::Nothing;
    }
    if (!readings.publishedResources) {
        return NextReading::PublishedResources;
    }
    const PublishedResources &published = *readings.publishedResources;
    // As Qt takes them: the settings daemon's over the resource, and none
    // at all below 1 dpi.
    std::optional<double> dpi = published.resourcesDpi;
    if (published.settingsDpiTimes1024) {
        dpi = *published.settingsDpiTimes1024 / 1024;
    }
    const bool taken = !published.unreadable && dpi && *dpi >= kLowestDpi - 0.5 && *dpi < kHighestDpi + 0.5;
    // Told either way: what Qt reads itself a moment later may differ.
    plan.environment.emplace_back("QT_FONT_DPI", taken ? std::to_string(std::lround(*dpi)) : "96");
    return NextReading::Nothing;
}
