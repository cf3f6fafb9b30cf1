// RESOURCE_MANAGER: any client of the display can write it. Its readers
// and what is handed to Xlib's parser must open nothing (an "#include" line
// makes Xlib read a file) and be no longer than what they were given.
#include "outside_data/x_resources.h"
#include "require.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Xlib takes the property as a C string.
    const std::string resources(reinterpret_cast<const char *>(data), size);
    xftDpiInResources(resources);
    const auto theme = cursorThemeInResources(resources.c_str());
    require(!theme || theme->size() <= size, "cursor theme");
    const auto forXlib = resourcesWithoutFileDirectives(resources);
    require(!forXlib || forXlib->size() <= size, "text for Xlib");
    return 0;
}
