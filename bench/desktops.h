#pragma once

#include "support/child_process.h"

#include <string>
#include <vector>

// The environment a desktop session sets for the programs it starts. Which
// one is named decides which platform theme each toolkit loads.
struct Desktop {
    std::string name;
    Environment variables;
};

// A display with no desktop named, then GNOME, XFCE and KDE.
const std::vector<Desktop> &desktops();
