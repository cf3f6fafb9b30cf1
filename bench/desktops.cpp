/*
 * Holds the fixed table of desktops, built on the first call and never changed, so pointers to its
 * entries stay valid for the whole run. Its order is also that of the measurements and of the
 * chart's rows.
 */
#include "desktops.h"

const std::vector<Desktop> &desktops()
{
    static const std::vector<Desktop> all = {
        {"bare", {}},
        {"GNOME",
         {{"XDG_CURRENT_DESKTOP", "GNOME"},
          {"XDG_SESSION_DESKTOP", "gnome"},
          {"DESKTOP_SESSION", "gnome"},
          {"XDG_SESSION_TYPE", "x11"}}},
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
