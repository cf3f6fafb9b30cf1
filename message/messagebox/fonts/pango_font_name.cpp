#include "fonts/pango_font_name.h"

#include <QStringList>

namespace {

// Pango's words for style, weight, stretch, variant and gravity.
const char *const kStyleWords[] = {
    "italic",
    "oblique",
    "thin",
    "ultralight",
    "ultra-light",
    "extralight",
    "extra-light",
    "light",
    "semilight",
    "semi-light",
    "demilight",
    "demi-light",
    "book",
    "regular",
    "medium",
    "semibold",
    "semi-bold",
    "demibold",
    "demi-bold",
    "bold",
    "ultrabold",
    "ultra-bold",
    "extrabold",
    "extra-bold",
    "heavy",
    "black",
    "ultraheavy",
    "ultra-heavy",
    "extraheavy",
    "extra-heavy",

    "normal",
    "roman",
    "small-caps",
    "all-small-caps",
    "petite-caps",
    "all-petite-caps",
    "unicase",
    "title-caps",
    "ultra-condensed",
    "extra-condensed",
    "condensed",
    "semi-condensed",
    "semi-expanded",
    "expanded",
    "extra-expanded",
    "ultra-expanded",
    "not-rotated",
    "south",
    "upside-down",
    "north",
    "rotated-left",
    "east",
    "rotated-right",
    "west",
};

// Pango takes sizes up to a million points; a word beyond that (or not a
// number at all) is part of the family.
constexpr double kLargestSize = 1000000;

bool isSize(const QString &word, int &points)
{
    bool isNumber = false;
    const double size = word.toDouble(&isNumber);
    if (!isNumber || !(size >= 0 && size <= kLargestSize)) {
        return false;
    }
    points = static_cast<int>(size);
    return true;
}

bool isStyleWord(const QString &word)
{
    const QString lower = word.toLower();
    for (const char *styleWord : kStyleWords) {
        if (lower == QLatin1String(styleWord)) {
            return true;
        }
    }
    return false;
}

} // namespace

PangoFontName parsePangoFontName(const QString &name)
{
    PangoFontName font;
    QStringList words = name.simplified().split(u' ', Qt::SkipEmptyParts);
    int points = 0;
    if (!words.isEmpty() && isSize(words.last(), points)) {
        font.pointSize = points;
        words.removeLast();
    } else if (!words.isEmpty() && words.last().endsWith(QLatin1String("px"))) {
        words.removeLast(); // a size in pixels, which Qt's theme does not take either
    }
    // Style words count only after the family, which keeps at least one word.
    while (words.size() > 1 && isStyleWord(words.last())) {
        words.removeLast();
    }
    font.family = words.join(u' ');
    return font;
}

QFont fontFromPangoName(const QString &name)
{
    const PangoFontName parsed = parsePangoFontName(name);
    QFont font(parsed.family);
    if (parsed.pointSize > 0) {
        font.setPointSize(parsed.pointSize);
    }
    return font;
}
