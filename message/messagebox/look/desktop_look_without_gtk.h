#pragma once

// look/: the desktop's look (font, palette, dark and high-contrast styles),
// known without loading GTK.

#include "look/dark_style_preference.h"
#include "look/gtk_settings.h"
#include "start/display_before_the_toolkit.h"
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
class DesktopLookWithoutGtk
{
  public:
    struct GtkThemeUnloaded {
        bool themeColours = false;           // Qt draws with the GTK theme's colours
        std::optional<GtkSettings> settings; // when they were needed to decide
        bool askThePortal = false;           // whether a session bus is there to ask
    };

    // Before the application object exists: when the toolkit would load its
    // GTK 3 theme and the look it gives is known, tells it to load none.
    // Reads the settings daemon's settings through the display's early
    // connection when the decision needs them.
    static std::optional<GtkThemeUnloaded> keepGtkThemeUnloaded(bool onX11, SessionBus bus,
                                                                DisplayBeforeTheToolkit &display);

    // After it exists: sets the desktop's font, and asks how dark to be.
    explicit DesktopLookWithoutGtk(GtkThemeUnloaded unloaded);

    // Sets the palette (and for high contrast the style); call before the
    // window is shown.
    void applyColours();

  private:
    bool themeColours = false;
    bool dark = false;
    enum class Contrast { Normal, High, HighInverse } contrast = Contrast::Normal;
    std::optional<DarkStylePreference> darkStyle;
};
