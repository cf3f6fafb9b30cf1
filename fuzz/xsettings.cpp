// The _XSETTINGS_SETTINGS property: any client of the display can own the
// settings selection and write it.
#include "look/gtk_settings.h"
#include "require.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    GtkSettings settings;
    applyXSettings(std::string_view(reinterpret_cast<const char *>(data), size), settings);
    requirePassableText(settings.fontName, size, "font name");
    requirePassableText(settings.themeName, size, "theme name");
    xftDpiIn(std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}
