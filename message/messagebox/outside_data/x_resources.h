#pragma once

#include <optional>
#include <string>

// What RESOURCE_MANAGER, which any client of the display writes, says to
// the readers in the process, read as each of them reads it. Neither reads
// a file: Xlib's parser would read the files that "#include" lines name.

// Xft.dpi as Qt's xcb platform reads it: the last line that starts
// "Xft.dpi:<tab>", a whole number or else a fraction (rounded by Qt).
std::optional<double> xftDpiInResources(const std::string &resources);

// Xcursor.theme as libXcursor asks Xlib for it, by Xlib's own matching (a
// wildcard names it too); empty where the text holds an "#include".
std::optional<std::string> cursorThemeInResources(const std::string &resources);
