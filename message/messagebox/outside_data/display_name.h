#pragma once

#include <optional>

// An X display name ([protocol/][host]:display[.screen]) read as libxcb,
// which Qt connects with, reads it: the screen it names (0 where it names
// none), or nothing when it is not a display name. nullptr reads DISPLAY.
//
// Stays with its readers.
std::optional<int> screenOfDisplayName(const char *name);
