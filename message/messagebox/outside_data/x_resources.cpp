#include "outside_data/x_resources.h"

#include <QByteArray>
#include <QList>

#include <X11/Xlib.h>
#include <X11/Xresource.h>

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
        const size_t word = withoutDirectives.find_first_not_of(" \t\f\v\r", hash + 1);
        if (word != std::string::npos && withoutDirectives.compare(word, 7, "include") == 0) {
            return std::nullopt;
        }
    }
    return withoutDirectives;
}

std::optional<std::string> cursorThemeInResources(const std::string &resources)
{
    const std::optional<std::string> withoutDirectives = resourcesWithoutFileDirectives(resources);
    if (!withoutDirectives) {
        return std::string(); // no plain name, rather than a file read
    }
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(withoutDirectives->c_str());
    if (database == nullptr) {
        return std::nullopt;
    }
    XrmName names[] = {XrmStringToName("Xcursor"), XrmStringToName("theme"), NULLQUARK};
    XrmClass classes[] = {XrmStringToClass("Program"), XrmStringToClass("Name"), NULLQUARK};
    XrmRepresentation type = NULLQUARK;
    XrmValue value = {};
    std::optional<std::string> theme;
    if (XrmQGetResource(database, names, classes, &type, &value) && value.addr != nullptr) {
        theme = std::string(value.addr);
    }
    XrmDestroyDatabase(database);
    return theme;
}
