#pragma once

// look/: the desktop's look (font, palette, dark and high-contrast styles),
// known without loading GTK.

#include "look/dark_style_preference.h"
#include "look/look_plan.h"
#include "start/start_plan.h"

#include <optional>

// On GNOME, Xfce and the other GTK desktops, Qt loads its GTK 3 platform
// theme, which starts GTK and parses GTK's whole style sheet (two thirds of
// the start-up work) only to give this window a font and a palette. Where
// the look that theme gives is known without GTK, it comes from the few GTK
// settings that decide it instead, and GTK is never loaded. Beyond the GTK
// theme, the window also follows GNOME's Dark style and its High Contrast
// themes.
//
// What Qt's theme gives depends on the Qt that runs, which may be newer than
// the one the program was built with (known_qt_versions.h has the versions):
// - Fusion's palette, light or dark, whatever the GTK theme, with the GTK
//   theme's font (Qt 6.4);
// - the GTK theme's own colours and the font as Pango reads it (Qt 6.8 and
//   6.11), known here for Adwaita (and themes GTK cannot find, which it
//   draws as Adwaita) and GNOME's High Contrast themes; other themes are
//   left to Qt's theme;
// - on a Qt whose theme was not read, everything is left to Qt's theme.
//
// Can go when no supported Qt loads its GTK 3 theme by itself, or when that
// theme starts without GTK's style sheet.
//
// A platform theme the user chose, another desktop and another platform
// than X11 are left to the toolkit.

// Plans the look, after the platform and the session bus: where Qt would
// load its GTK 3 theme and the look it gives is known, the theme is kept
// unloaded and the plan says the look; or the reading it needs first.
NextReading planTheLook(const StartReadings &readings, StartPlan &plan);

// The GTK theme GTK would draw with: GTK_THEME's, or the settings'.
QString gtkThemeDrawnWith(const LookReadings &look);

// Once the application object exists: sets the desktop's font, and asks the
// portal how dark to be.
class DesktopLookWithoutGtk
{
  public:
    explicit DesktopLookWithoutGtk(const LookWithoutGtk &look);

    // Sets the palette (and for high contrast the style); call before the
    // window is shown.
    void applyColours();

  private:
    LookWithoutGtk look;
    std::optional<DarkStylePreference> darkStyle;
};
