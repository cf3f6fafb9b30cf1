#include "start/cursor_theme_by_plain_name.h"

bool isPlainCursorThemeName(std::string_view name)
{
    return !name.empty() && name.size() <= 255 && name.front() != '.' && name.find('/') == std::string_view::npos;
}

NextReading planTheCursorTheme(const StartReadings &readings, StartPlan &plan)
{
    if (plan.platform != Platform::X11 || readings.environment.cursorThemeGiven) {
        return NextReading::Nothing;
    }
    if (!readings.publishedResources) {
        return NextReading::PublishedResources;
    }
    const PublishedResources &published = *readings.publishedResources;
    const bool plain = !published.unreadable && published.cursorTheme && isPlainCursorThemeName(*published.cursorTheme);
    // Told either way: what the library reads itself a moment later may
    // differ. "default" is what it looks for when none is named.
    plan.environment.emplace_back("XCURSOR_THEME", plain ? *published.cursorTheme : "default");
    return NextReading::Nothing;
}
