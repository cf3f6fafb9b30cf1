#pragma once

#include "look/gtk_settings.h"

#include <QString>

#include <optional>
#include <string>

// What the decision on the look reads (start/start_readings.h reads it), and
// what it decides (look/desktop_look_without_gtk.h decides it).
struct LookReadings {
    // From the caller's environment.
    std::string platformTheme;        // QT_QPA_PLATFORMTHEME
    std::string currentDesktop;       // XDG_CURRENT_DESKTOP
    bool kdeFullSession = false;      // KDE_FULL_SESSION
    bool gnomeDesktopSession = false; // GNOME_DESKTOP_SESSION_ID
    std::string desktopSession;       // DESKTOP_SESSION
    QString gtkThemeOverride;         // GTK_THEME
    bool snap = false;                // SNAP
    // Read when the decision needs them.
    std::optional<bool> qtGtkThemeInstalled;   // Qt's GTK 3 platform theme plugin
    std::optional<bool> flatpak;               // /.flatpak-info
    std::optional<GtkSettings> gtkSettings;    // the settings daemon's, then settings.ini
    std::optional<bool> gtkThemeFolderFound;   // the settings' theme among the installed ones
    std::optional<bool> settingsDaemonForeign; // the settings selection owned by someone else
    std::optional<bool> gtkWouldStall;         // on one of its settings.ini files
};

// The look the window takes where Qt's GTK 3 theme is kept unloaded.
struct LookWithoutGtk {
    // The GTK theme's colours (Adwaita's) and the font as Pango reads it;
    // else Fusion's palette and the font name split at its last space.
    bool themeColours = false;
    QString fontName;
    bool dark = false;
    enum class Contrast { Normal, High, HighInverse } contrast = Contrast::Normal;
    bool askThePortal = false; // a session bus is there to ask for the Dark style
};
