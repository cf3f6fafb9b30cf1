/*
 * Lets libxcb parse the name and keeps only the screen number, freeing the host string it
 * allocates.
 */
#include "outside_data/display_name.h"

#include <cstdlib>
#include <xcb/xcb.h>

std::optional<int> screenOfDisplayName(const char *name)
{
    char *host = nullptr;
    int display = 0;
    int screen = 0;
    const bool parsed = xcb_parse_display(name, &host, &display, &screen) != 0;
    std::free(host);
    return parsed ? std::optional<int>(screen) : std::nullopt;
}
