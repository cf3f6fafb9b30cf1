/*
 * Builds cursor themes out of FIFOs and returns the X resource line that selects each one, by
 * plain name or by path.
 */
#include "stalling_cursor_theme.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

namespace {

void makeStallingTheme(const std::filesystem::path &theme)
{
    std::filesystem::create_directories(theme / "cursors");
    for (const char *cursor : {"left_ptr", "default", "arrow", "top_left_arrow"}) {
        // An existing entry is accepted, so the same folder can be used twice.
        if (mkfifo((theme / "cursors" / cursor).c_str(), 0644) != 0 && errno != EEXIST) {
            throw std::runtime_error(std::string("mkfifo failed: ") + std::strerror(errno));
        }
    }
}

} // namespace

std::string resourcesNamingAStallingCursorTheme(const std::filesystem::path &home)
{
    makeStallingTheme(home / ".icons" / "stalling-theme");
    return "Xcursor.theme:\tstalling-theme\n";
}

std::string resourcesNamingAStallingCursorThemeElsewhere(const std::filesystem::path &folder)
{
    const auto theme = folder / "stalling-theme";
    makeStallingTheme(theme);
    std::string outOfTheIconFolders;
    // At the root ".." stays there, so sixteen steps suffice from any folder up to sixteen deep;
    // "/tmp/t" is then appended as "tmp/t".
    for (int level = 0; level < 16; ++level) {
        outOfTheIconFolders += "../";
    }
    return "Xcursor.theme:\t" + outOfTheIconFolders + theme.relative_path().string() + "\n";
}
