// A GTK font setting, from the settings daemon or a settings.ini file, read
// into the family and size the window's font is made of: as Pango itself
// reads it.
#include "fonts/pango_font_name.h"
#include "require.h"

#include <pango/pango.h>

#include <cctype>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The settings readers cut text at a NUL, as GTK does, and pass on UTF-8.
    const char *text = reinterpret_cast<const char *>(data);
    if (std::memchr(data, 0, size) != nullptr || !g_utf8_validate(text, static_cast<gssize>(size), nullptr)) {
        return 0;
    }
    const std::string setting(text, size);
    // Forms whose reading changed before Pango 1.58 ("#", "@", "name=", the
    // colour words), which the program reads as 1.58 does.
    if (pango_version() < PANGO_VERSION_ENCODE(1, 58, 0)) {
        std::string lower = setting;
        for (char &c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (lower.find_first_of("#@=") != std::string::npos || lower.find("color") != std::string::npos) {
            return 0;
        }
    }
    const PangoFontName ours = parsePangoFontName(QString::fromStdString(setting));
    requirePassableText(ours.family, size, "family");
    PangoFontDescription *pango = pango_font_description_from_string(setting.c_str());
    const char *family = pango_font_description_get_family(pango);
    require(ours.familyGiven == ((pango_font_description_get_set_fields(pango) & PANGO_FONT_MASK_FAMILY) != 0),
            "a family where Pango reads one");
    require(ours.family.toStdString() == (family != nullptr ? family : ""), "the family Pango reads");
    require(ours.size == pango_font_description_get_size(pango), "the size Pango reads");
    require(ours.sizeIsAbsolute == (pango_font_description_get_size_is_absolute(pango) != FALSE),
            "points or pixels as Pango reads them");
    pango_font_description_free(pango);
    return 0;
}
