#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <xcb/xcb.h>

// The GTK settings that decide how Qt's GTK 3 platform theme draws this
// window, found where GTK itself finds them on X11: the desktop's settings
// daemon (XSETTINGS) first, then the settings.ini files, then GTK's defaults.
struct GtkSettings {
    QString fontName = QStringLiteral("Sans 10");
    QString themeName = QStringLiteral("Adwaita");
    bool preferDarkTheme = false;
};

GtkSettings readGtkSettings(xcb_connection_t *connection, int screen);

// Applies the settings published in an _XSETTINGS_SETTINGS property. The
// property is another client's data: anything malformed is ignored.
void applyXSettings(std::string_view property, GtkSettings &settings);

// Applies the [Settings] group of a settings.ini file's text.
void applyGtkKeyFile(std::string_view text, GtkSettings &settings);
