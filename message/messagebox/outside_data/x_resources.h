#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// What RESOURCE_MANAGER, which any client of the display writes, says to
// the readers in the process. Read here without Xlib's parser, which would
// read the files that "#include" lines name, and reads beyond a buffer of
// its own on some inputs (libX11 1.8.4, found by the fuzzer).

// The most of it read here, and handed to Xlib's parser: a few KiB is usual.
constexpr size_t kMostResourceBytes = 256 * 1024;

// The text without the lines that would make Xlib's parser read a file
// ("#include"); nullopt where it is longer than the bound above, or holds
// such a directive in a form Xlib may take that is not left out.
std::optional<std::string> resourcesWithoutFileDirectives(std::string_view resources);

// Xft.dpi as Qt's xcb platform reads it: the last line that starts
// "Xft.dpi:<tab>", a whole number or else a fraction (rounded by Qt).
std::optional<double> xftDpiInResources(const std::string &resources);

// The theme of the last "Xcursor.theme:" line, as xrdb writes it. A
// wildcard that would name it for Xlib (*theme) is not read: the plan then
// tells the cursor library "default", whatever Xlib would have found.
std::optional<std::string> cursorThemeInResources(const std::string &resources);
