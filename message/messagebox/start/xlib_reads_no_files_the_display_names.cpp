/*
 * Takes the place of Xlib's function of the same name: finds the next definition through dlsym,
 * filters the text and hands on the rest.
 */
#include "start/xlib_reads_no_files_the_display_names.h"

#include "outside_data/x_resources.h"

#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <string>

extern "C" XrmDatabase XrmGetStringDatabase(const char *data)
{
    using Parse = XrmDatabase (*)(const char *);
    static const auto parse = reinterpret_cast<Parse>(dlsym(RTLD_NEXT, "XrmGetStringDatabase"));
    if (parse == nullptr) {
        return nullptr; // no database: every resource is unset
    }
    if (data == nullptr) {
        return parse(data);
    }
    // Measuring stops one byte past the bound, enough to show that a text is too long.
    const std::optional<std::string> withoutDirectives =
        resourcesWithoutFileDirectives(std::string_view(data, strnlen(data, kMostResourceBytes + 1)));
    return parse(withoutDirectives ? withoutDirectives->c_str() : "");
}
