#include "fonts/pango_font_name.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

namespace {

// Pango's words for weight, style, width (stretch), variant, gravity and
// colour, and the names they may follow ("width=condensed"), as Pango 1.58
// has them; a hyphen in a word may be left out.
struct Field {
    const char *name;
    std::initializer_list<const char *> words;
};
const Field kFields[] = {
    {"weight", {"Thin",    "Ultra-Light", "Extra-Light", "Light",       "Semi-Light",  "Demi-Light", "Book",
                "Regular", "Medium",      "Semi-Bold",   "Demi-Bold",   "Bold",        "Ultra-Bold", "Extra-Bold",
                "Heavy",   "Black",       "Ultra-Heavy", "Extra-Heavy", "Ultra-Black", "Extra-Black"}},
    {"style", {"Roman", "Oblique", "Italic"}},
    {"width",
     {"Ultra-Condensed", "Extra-Condensed", "Condensed", "Semi-Condensed", "Semi-Expanded", "Expanded",
      "Extra-Expanded", "Ultra-Expanded"}},
    {"variant", {"Small-Caps", "All-Small-Caps", "Petite-Caps", "All-Petite-Caps", "Unicase", "Title-Caps"}},
    {"gravity", {"Not-Rotated", "South", "Upside-Down", "North", "Rotated-Left", "East", "Rotated-Right", "West"}},
    {"color", {"With-Color", "Without-Color"}},
};

// Pango's unit: 1/1024 of a point (or of a pixel).
constexpr int kPangoScale = 1024;

// GTK's font where its setting names none: "Sans 10".
constexpr int kGtkDefaultPoints = 10;

// Pango takes sizes up to a million points.
constexpr double kLargestSize = 1000000;

// GLib's ASCII white space.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// As Pango compares a word with one of its names: ignoring ASCII case, and
// with each hyphen of the name optional.
bool matches(const char *name, std::string_view word)
{
    size_t at = 0;
    while (at < word.size() && *name != '\0' && word[at] != '\0') {
        if (lowered(*name) != lowered(word[at])) {
            if (*name == '-') {
                ++name;
                continue;
            }
            return false;
        }
        ++name;
        ++at;
    }
    return at == word.size() && *name == '\0';
}

// A whole number from 0 to INT_MAX, as strtol reads one.
bool isWholeNumber(std::string_view word)
{
    const std::string text(word);
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && end == text.c_str() + text.size() && value >= 0 && value <= INT_MAX;
}

// A word of one field: one of its words, or "name=" (in lower case) with one
// of its words or a whole number.
bool isFieldWord(const Field &field, std::string_view word)
{
    const size_t length = std::strlen(field.name);
    const bool prefixed = word.size() > length && word.compare(0, length, field.name) == 0 && word[length] == '=';
    if (prefixed) {
        word.remove_prefix(length + 1);
    }
    for (const char *fieldWord : field.words) {
        if (matches(fieldWord, word)) {
            return true;
        }
    }
    return prefixed && isWholeNumber(word);
}

bool isStyleWord(std::string_view word)
{
    if (matches("Normal", word)) {
        return true;
    }
    for (const Field &field : kFields) {
        if (isFieldWord(field, word)) {
            return true;
        }
    }
    return false;
}

// The last word of text before `last`, after the spaces at its end; a word
// ends at a space or at one of the stop characters.
std::string_view lastWord(std::string_view text, size_t last, const char *stops)
{
    while (last > 0 && isSpace(text[last - 1])) {
        --last;
    }
    size_t start = last;
    while (start > 0 && !isSpace(text[start - 1]) && std::strchr(stops, text[start - 1]) == nullptr) {
        --start;
    }
    return text.substr(start, last - start);
}

size_t startOf(std::string_view text, std::string_view word)
{
    return static_cast<size_t>(word.data() - text.data());
}

// A size as Pango reads one: a number as g_ascii_strtod reads it, perhaps
// followed by "px", from 0 to a million points.
bool readSize(std::string_view word, int &size, bool &absolute)
{
    // g_ascii_strtod reads as strtod does in the C locale, whatever the
    // program's locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string text(word);
    char *end = nullptr;
    const double value = strtod_l(text.c_str(), &end, cLocale);
    const auto read = static_cast<size_t>(end - text.c_str());
    absolute = read + 2 == text.size() && text.compare(read, 2, "px") == 0;
    if (read == 0 || (read != text.size() && !absolute) || !(value >= 0 && value <= kLargestSize)) {
        return false;
    }
    size = static_cast<int>(value * kPangoScale + 0.5);
    return true;
}

// As g_strstrip.
std::string_view stripped(std::string_view text)
{
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

PangoFontName parsePangoFontName(const QString &name)
{
    const std::string utf8 = name.toStdString();
    const std::string_view text = utf8;
    PangoFontName font;
    size_t last = text.size();
    // Font features ("#liga=0") and variations ("@wght=200") come last, in
    // either order: the last word of all, then the last before a comma.
    bool features = false;
    bool variations = false;
    for (const char *stops : {"", ","}) {
        const std::string_view word = lastWord(text, last, stops);
        if (word.empty()) {
            continue;
        }
        if (!features && word.front() == '#') {
            features = true;
            last = startOf(text, word);
        } else if (!variations && word.front() == '@') {
            variations = true;
            last = startOf(text, word);
        }
    }
    std::string_view word = lastWord(text, last, ",");
    if (!word.empty() && readSize(word, font.size, font.sizeIsAbsolute)) {
        last = startOf(text, word);
    } else {
        font.size = 0;
        font.sizeIsAbsolute = false;
    }
    for (word = lastWord(text, last, ","); !word.empty() && isStyleWord(word); word = lastWord(text, last, ",")) {
        last = startOf(text, word);
    }
    // The rest is the family list: trimmed, a comma at its end dropped, and
    // each family in it trimmed.
    std::string_view list = text.substr(0, last);
    while (!list.empty() && isSpace(list.back())) {
        list.remove_suffix(1);
    }
    if (!list.empty() && list.back() == ',') {
        list.remove_suffix(1);
    }
    list = stripped(list);
    if (list.empty()) {
        return font;
    }
    std::string families;
    for (size_t comma = 0; comma != std::string_view::npos;) {
        comma = list.find(',');
        families += stripped(list.substr(0, comma));
        if (comma != std::string_view::npos) {
            families += ',';
            list.remove_prefix(comma + 1);
        }
    }
    font.family = QString::fromStdString(families);
    font.familyGiven = true;
    return font;
}

int readablePointSize(double points)
{
    constexpr double kSmallest = 6;
    constexpr double kLargest = 48;
    if (std::isnan(points)) {
        return 0;
    }
    return static_cast<int>(std::clamp(points, kSmallest, kLargest));
}

QFont fontFromPangoName(const QString &name)
{
    const PangoFontName parsed = parsePangoFontName(name);
    // GTK 3 draws with its default family and size where the name gives
    // none, and turns pixels into points at 96 per inch whatever the screen.
    QFont font(parsed.familyGiven ? parsed.family : QStringLiteral("Sans"));
    int size = parsed.size > 0 ? parsed.size : kGtkDefaultPoints * kPangoScale;
    if (parsed.sizeIsAbsolute) {
        size = static_cast<int>(std::lround(size * 72.0 / 96.0));
    }
    // Qt's theme takes whole points.
    font.setPointSize(readablePointSize(static_cast<double>(size / kPangoScale)));
    return font;
}
