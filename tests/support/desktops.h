#pragma once

#include "child_process.h"

#include <ostream>
#include <string>
#include <vector>

// The environment a desktop session sets for the programs it starts. Which
// one is named decides which platform theme each toolkit loads.
struct Desktop {
    std::string name;
    Environment variables;
};

inline void PrintTo(const Desktop &desktop, std::ostream *out)
{
    *out << desktop.name;
}

// A display with no desktop named, then GNOME, XFCE and KDE.
const std::vector<Desktop> &desktops();

// The variables of one of those, by name ("GNOME").
const Environment &desktopVariables(const std::string &name);

// VARIABLES with MORE set on top.
Environment with(Environment variables, const Environment &more);

// Those, and variations users meet: GNOME with a platform theme the user
// chose (QT_QPA_PLATFORMTHEME=gtk3), and GNOME's Wayland session, where
// Xwayland serves the X display.
const std::vector<Desktop> &desktopsAndVariations();
