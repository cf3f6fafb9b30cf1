#pragma once

#include <QFont>
#include <QString>

// A GTK font setting such as "DejaVu Serif Bold Italic 9", read the way
// Pango reads it: the size last, then style, weight, stretch and variant
// words, the rest the family. GTK 3 draws with that family and size, and the
// weight and style of the theme's style sheet (Adwaita's: regular), which is
// the font Qt's GTK 3 theme makes of it, in whole points, where it takes the
// theme's colours (known_qt_versions.h).
//
// Goes with look/desktop_look_without_gtk.h.
struct PangoFontName {
    QString family;              // families, comma-separated
    bool familyGiven = false;    // Pango's family mask
    int size = 0;                // in Pango units (1/1024), 0: none given
    bool sizeIsAbsolute = false; // in pixels ("10px") rather than points
};

PangoFontName parsePangoFontName(const QString &name);

QFont fontFromPangoName(const QString &name);
