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
    const bool plain = !published.cursorTheme || isPlainCursorThemeName(*published.cursorTheme);
    if (published.unreadable || !plain) {
        plan.environment.emplace_back("XCURSOR_THEME", "default");
    }
    return NextReading::Nothing;
}
