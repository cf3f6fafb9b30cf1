#pragma once

#include <filesystem>
#include <string>

// A cursor theme whose cursor files are FIFOs that nobody writes: a program
// that loads its cursors from it blocks in open() (its main thread waits in
// "wait_for_partner").

// Made among the user's own icons (HOME/.icons), where both cursor libraries
// look; returns the RESOURCE_MANAGER text that names it by its plain name.
std::string resourcesNamingAStallingCursorTheme(const std::filesystem::path &home);

// Made under FOLDER; returns the RESOURCE_MANAGER text that names it as any
// client of the display may, through "../" out of the icon folders.
std::string resourcesNamingAStallingCursorThemeElsewhere(const std::filesystem::path &folder);
