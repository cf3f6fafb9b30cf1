// GTK's settings.ini files, in the user's folder and the system's.
#include "gtk_settings.h"
#include "require.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    GtkSettings settings;
    applyGtkKeyFile(std::string_view(reinterpret_cast<const char *>(data), size), settings);
    requirePassableText(settings.fontName, size, "font name");
    requirePassableText(settings.themeName, size, "theme name");
    return 0;
}
