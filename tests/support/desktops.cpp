#include "desktops.h"

#include <algorithm>
#include <stdexcept>

Environment with(Environment variables, const Environment &more)
{
    for (const auto &[name, value] : more) {
        variables[name] = value;
    }
    return variables;
}

namespace {

// A function, not a global: the lists below may be built while other files'
// globals are still being initialised.
Environment gnome()
{
    return {{"XDG_CURRENT_DESKTOP", "GNOME"},
            {"XDG_SESSION_DESKTOP", "gnome"},
            {"DESKTOP_SESSION", "gnome"},
            {"XDG_SESSION_TYPE", "x11"}};
}

} // namespace

const std::vector<Desktop> &desktops()
{
    static const std::vector<Desktop> all = {
        {"bare", {}},
        {"GNOME", gnome()},
        {"XFCE",
         {{"XDG_CURRENT_DESKTOP", "XFCE"},
          {"XDG_SESSION_DESKTOP", "xfce"},
          {"DESKTOP_SESSION", "xfce"},
          {"XDG_SESSION_TYPE", "x11"}}},
        {"KDE",
         {{"XDG_CURRENT_DESKTOP", "KDE"},
          {"XDG_SESSION_DESKTOP", "KDE"},
          {"DESKTOP_SESSION", "plasma"},
          {"KDE_FULL_SESSION", "true"},
          {"KDE_SESSION_VERSION", "5"},
          {"XDG_SESSION_TYPE", "x11"}}},
    };
    return all;
}

const std::vector<Desktop> &desktopsAndVariations()
{
    static const std::vector<Desktop> all = [] {
        std::vector<Desktop> list = desktops();
        list.push_back({"GNOMEWithGtk3ThemeChosen", with(gnome(), {{"QT_QPA_PLATFORMTHEME", "gtk3"}})});
        // No Wayland compositor runs in the tests: the socket named here
        // does not exist, as if the compositor had not answered yet.
        list.push_back(
            {"GNOMEOnWayland", with(gnome(), {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}})});
        return list;
    }();
    return all;
}

const Environment &desktopVariables(const std::string &name)
{
    const auto &all = desktops();
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const Desktop &desktop) { return desktop.name == name; });
    if (found == all.end()) {
        throw std::invalid_argument("no desktop named " + name);
    }
    return found->variables;
}
