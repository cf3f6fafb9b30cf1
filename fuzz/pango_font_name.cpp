// A GTK font setting, from the settings daemon or a settings.ini file, read
// into the family and size the window's font is made of.
#include "fonts/pango_font_name.h"
#include "require.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The settings readers cut text at a NUL, as GTK does.
    if (std::memchr(data, 0, size) != nullptr) {
        return 0;
    }
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const PangoFontName font = parsePangoFontName(name);
    requirePassableText(font.family, size, "family");
    // Pango refuses sizes above a million points.
    require(font.pointSize >= 0 && font.pointSize <= 1000000, "point size");
    return 0;
}
