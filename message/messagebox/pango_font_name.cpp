#include "pango_font_name.h"

#include <QStringList>

#include <utility>

namespace {

// Pango's words for weights, with its values, which Qt 6.8 takes as they are.
const std::pair<const char *, int> kWeights[] = {
    {"thin", 100},         {"ultralight", 200},  {"ultra-light", 200},  {"extralight", 200}, {"extra-light", 200},
    {"light", 300},        {"semilight", 350},   {"semi-light", 350},   {"demilight", 350},  {"demi-light", 350},
    {"book", 380},         {"regular", 400},     {"medium", 500},       {"semibold", 600},   {"semi-bold", 600},
    {"demibold", 600},     {"demi-bold", 600},   {"bold", 700},         {"ultrabold", 800},  {"ultra-bold", 800},
    {"extrabold", 800},    {"extra-bold", 800},  {"heavy", 900},        {"black", 900},      {"ultraheavy", 1000},
    {"ultra-heavy", 1000}, {"extraheavy", 1000}, {"extra-heavy", 1000},
};

// Words Pango takes out of the family that Qt's conversion does not use.
const char *const kIgnored[] = {
    "normal",          "roman",
    "small-caps",      "all-small-caps",
    "petite-caps",     "all-petite-caps",
    "unicase",         "title-caps",
    "ultra-condensed", "extra-condensed",
    "condensed",       "semi-condensed",
    "semi-expanded",   "expanded",
    "extra-expanded",  "ultra-expanded",
    "not-rotated",     "south",
    "upside-down",     "north",
    "rotated-left",    "east",
    "rotated-right",   "west",
};

bool isSize(const QString &word, int &points)
{
    const QString &number = word;
    if (number.endsWith(QLatin1String("px"))) {
        return false; // pixel sizes: left to the default size, as Qt's theme has none for them
    }
    bool isNumber = false;
    const double size = number.toDouble(&isNumber);
    if (!isNumber || size < 0) {
        return false;
    }
    points = static_cast<int>(size);
    return true;
}

// Consumes one style word; returns false for a word of the family.
bool takeStyleWord(const QString &word, PangoFontName &font)
{
    const QString lower = word.toLower();
    if (lower == QLatin1String("italic")) {
        font.style = QFont::StyleItalic;
        return true;
    }
    if (lower == QLatin1String("oblique")) {
        font.style = QFont::StyleOblique;
        return true;
    }
    for (const auto &[name, weight] : kWeights) {
        if (lower == QLatin1String(name)) {
            font.weight = weight;
            return true;
        }
    }
    for (const char *ignored : kIgnored) {
        if (lower == QLatin1String(ignored)) {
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
        words.removeLast();
    }
    // Style words count only after the family; Pango keeps at least one word.
    while (words.size() > 1 && takeStyleWord(words.last(), font)) {
        words.removeLast();
    }
    font.family = words.join(u' ');
    if (font.family.endsWith(u',')) {
        font.family.chop(1);
    }
    return font;
}

QFont fontFromPangoName(const QString &name)
{
    const PangoFontName parsed = parsePangoFontName(name);
    QFont font(parsed.family, -1, parsed.weight);
    if (parsed.pointSize > 0) {
        font.setPointSizeF(parsed.pointSize);
    }
    font.setStyle(parsed.style);
    return font;
}
