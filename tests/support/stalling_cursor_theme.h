#pragma once

#include <filesystem>
#include <string>

// Makes, under FOLDER, a cursor theme whose cursor files are FIFOs that
// nobody writes, and returns the RESOURCE_MANAGER text that names it, as any
// client of the display may, through "../" out of the icon folders. A
// program that loads its cursors from it blocks in open() (its main thread
// waits in "wait_for_partner").
std::string resourcesNamingAStallingCursorTheme(const std::filesystem::path &folder);
