/*
 * Scans resource text line by line, without a resource parser. The two value readers let a later
 * matching line replace an earlier one and return nothing where no line matches. The filter
 * instead rebuilds the text without its directive lines, then searches the result again and
 * refuses it whole if an include is left.
 */
#include "outside_data/x_resources.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <string_view>

std::optional<double> xftDpiInResources(const std::string &resources)
{
    constexpr std::string_view kKey = "Xft.dpi:\t";
    std::optional<double> dpi;
    for (const QByteArray &line : QByteArray::fromStdString(resources).split('\n')) {
        if (!line.startsWith(QByteArrayView(kKey.data(), static_cast<qsizetype>(kKey.size())))) {
            continue;
        }
        const QByteArray value = line.mid(static_cast<qsizetype>(kKey.size()));
        bool whole = false;
        const int number = value.toInt(&whole);
        bool fraction = false;
        const double fractional = whole ? 0.0 : value.toDouble(&fraction);
        // "96" is taken as a whole number and "96.5" as a fraction; a value that is neither leaves
        // the one from an earlier line standing.
        if (whole || fraction) {
            dpi = whole ? number : fractional;
        }
    }
    return dpi;
}

std::optional<std::string> resourcesWithoutFileDirectives(std::string_view resources)
{
    if (resources.size() > kMostResourceBytes) {
        return std::nullopt;
    }
    std::string withoutDirectives;
    size_t start = 0;
    while (start < resources.size()) {
        size_t end = resources.find('\n', start);
        // One past the newline, so that a kept line keeps its ending; a last line without one runs
        // to the end of the text.
        end = end == std::string_view::npos ? resources.size() : end + 1;
        const std::string_view line = resources.substr(start, end - start);
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] != '#') {
            withoutDirectives += line;
        }
        start = end;
    }
    // A directive in a form not seen above (after other white space).
    for (size_t hash = withoutDirectives.find('#'); hash != std::string::npos;
         hash = withoutDirectives.find('#', hash + 1)) {
        // The newline is not among the skipped characters, so a "#" at the end of a line never
        // joins an "include" on the next. A "#include" in the middle of a value is refused too.
        const size_t word = withoutDirectives.find_first_not_of(" \t\f\v\r", hash + 1);
        if (word != std::string::npos && withoutDirectives.compare(word, 7, "include") == 0) {
            return std::nullopt;
        }
    }
    return withoutDirectives;
}

std::optional<std::string> cursorThemeInResources(const std::string &resources)
{
    constexpr std::string_view kKey = "Xcursor.theme";
    constexpr const char *kBlanks = " \t";
    std::optional<std::string> theme;
    std::string_view rest(resources);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // A line of blanks alone gives npos, which min turns into the whole line, leaving it
        // empty.
        line.remove_prefix(std::min(line.size(), line.find_first_not_of(kBlanks)));
        if (line.substr(0, kKey.size()) != kKey) {
            continue;
        }
        line.remove_prefix(kKey.size());
        line.remove_prefix(std::min(line.size(), line.find_first_not_of(kBlanks)));
        // "Xcursor.themes: a" also starts with the key, but has no colon after it and is passed
        // over.
        if (line.empty() || line.front() != ':') {
            continue;
        }
        line.remove_prefix(1);
        line.remove_prefix(std::min(line.size(), line.find_first_not_of(kBlanks)));
        theme = std::string(line); // the last one, as for Xlib
    }
    return theme;
}
