#pragma once

#include "dark_style_preference.h"

#include <optional>

// On GNOME, Xfce and the other GTK desktops, Qt loads its GTK 3 platform
// theme, which starts GTK and parses GTK's whole style sheet (two thirds of
// the start-up work) only to give this window a font and the light or dark
// form of Qt's own palette. Those come from the few GTK settings that decide
// them instead, and GTK is never loaded. Beyond the GTK theme, the window
// also follows GNOME's Dark style and its High Contrast themes.
//
// A platform theme the user chose, another desktop and another platform
// than X11 are left to the toolkit.
class DesktopLookWithoutGtk
{
  public:
    // Before the application object exists: when the toolkit would load its
    // GTK 3 theme, tells it to load none, and returns true.
    static bool keepGtkThemeUnloaded();

    // After it exists: sets the desktop's font, and asks how dark to be.
    DesktopLookWithoutGtk();

    // Sets the palette (and for high contrast the style); call before the
    // window is shown.
    void applyColours();

  private:
    bool dark = false;
    enum class Contrast { Normal, High, HighInverse } contrast = Contrast::Normal;
    std::optional<DarkStylePreference> darkStyle;
};
