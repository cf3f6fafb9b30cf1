#pragma once

#include <QFont>
#include <QString>

// A GTK font setting such as "DejaVu Serif Bold Italic 9", read the way
// Pango reads it (pango_font_description_from_string): font features
// ("#liga=0") and variations ("@wght=200") last, then the size in points or
// pixels, then style, weight, width, variant, gravity and colour words, the
// rest a list of families. The tests and the fuzzer hold this to Pango's own
// reading, that of Pango 1.58 (Debian testing). Older Pangos read a few
// forms no desktop writes differently, and there the tests leave them out:
// before 1.58 "stretch=" where 1.58 has "width=", before 1.57 no colour
// words, before 1.56 no features, and variations only in the very last word
// (Pango 1.56 in Debian 13, 1.50 in Debian 12).
//
// GTK 3 draws with that family and size, and the weight and style of the
// theme's style sheet (Adwaita's: regular); fontFromPangoName is the font
// Qt's GTK 3 theme makes of it, where it takes the theme's colours
// (qt_versions/known_qt_versions.h): GTK's "Sans" and 10 points where the
// name gives none, pixels at GTK's 96 per inch, in whole points.
//
// Goes with look/desktop_look_without_gtk.h.
struct PangoFontName {
    QString family;              // families, comma-separated
    bool familyGiven = false;    // Pango's family mask
    int size = 0;                // in Pango units (1/1024), 0: none given
    bool sizeIsAbsolute = false; // in pixels ("10px") rather than points
};

PangoFontName parsePangoFontName(const QString &name);

// A font size that came from outside (the display's settings, a settings
// file), in points, kept where the message and the button are always drawn
// and readable on a small screen: from 6 to 48 points. 0 for a size that is
// not a number.
int readablePointSize(double points);

QFont fontFromPangoName(const QString &name);
