#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <xcb/xcb.h>

// The GTK settings that decide how Qt's GTK 3 platform theme draws this
// window, found where GTK itself finds them on X11: the desktop's settings
// daemon (XSETTINGS) first, then the settings.ini files, then GTK's defaults.
//
// Both are other programs' data, trusted for the look only. The font name
// picks a family and a size (a family name reaches fontconfig only as
// escaped text in a rule); the theme name and the dark preference pick one
// of the palettes built in here, and a theme name is looked up as a folder
// only when it is a plain name. The worst a value can do is an odd font or
// the wrong palette. The settings.ini files are read only when regular,
// without blocking, up to 64 KiB each; the XSETTINGS property up to 256 KiB.
//
// Goes with look/desktop_look_without_gtk.h.
struct GtkSettings {
    QString fontName = QStringLiteral("Sans 10");
    QString themeName = QStringLiteral("Adwaita");
    bool preferDarkTheme = false;
};

GtkSettings readGtkSettings(xcb_connection_t *connection, int screen);

// Whether GTK itself, once loaded, would stall reading one of its
// settings.ini files: GTK reads them blocking and to their end, so a FIFO
// nobody writes or a device there would keep the window from ever showing.
bool gtkWouldStallOnItsSettingsFiles();

// Whether GTK finds a theme of that plain name among the installed ones,
// where GTK 3 looks: a folder named after it with a gtk-3.x style sheet.
bool gtkThemeFolderInstalled(const QString &name);

// Applies the settings published in an _XSETTINGS_SETTINGS property. The
// property is another client's data: anything malformed is ignored.
void applyXSettings(std::string_view property, GtkSettings &settings);

// The Xft/DPI setting of such a property (dots per inch times 1024), which
// Qt takes over Xft.dpi; nothing where it has none.
std::optional<int32_t> xftDpiIn(std::string_view property);

// Applies the [Settings] group of a settings.ini file's text.
void applyGtkKeyFile(std::string_view text, GtkSettings &settings);
