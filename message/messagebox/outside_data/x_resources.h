#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// What RESOURCE_MANAGER, which any client of the display writes, says to
// the readers in the process, read as each of them reads it. Neither reads
// a file: Xlib's parser would read the files that "#include" lines name.

// The most of it read here, and handed to Xlib's parser: a few KiB is usual.
constexpr size_t kMostResourceBytes = 256 * 1024;

// The text without the lines that would make Xlib's parser read a file
// ("#include"); nullopt where it is longer than the bound above, or holds
// such a directive in a form Xlib may take that is not left out.
std::optional<std::string> resourcesWithoutFileDirectives(std::string_view resources);

// Xft.dpi as Qt's xcb platform reads it: the last line that starts
// "Xft.dpi:<tab>", a whole number or else a fraction (rounded by Qt).
std::optional<double> xftDpiInResources(const std::string &resources);

// Xcursor.theme as libXcursor asks Xlib for it, by Xlib's own matching (a
// wildcard names it too); empty where the text is not one that is handed to
// Xlib's parser (see above).
std::optional<std::string> cursorThemeInResources(const std::string &resources);
