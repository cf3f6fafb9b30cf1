#pragma once

#include <QFont>
#include <QString>

// A GTK font setting such as "DejaVu Serif Bold Italic 9", read the way
// Pango reads it: the size last, then style, weight, stretch and variant
// words, the rest the family; and made into a font the way Qt 6.8's GTK 3
// theme makes one of it (family, weight, style, whole points).
struct PangoFontName {
    QString family;
    int pointSize = 0; // 0: none given
    int weight = QFont::Normal;
    QFont::Style style = QFont::StyleNormal;
};

PangoFontName parsePangoFontName(const QString &name);

QFont fontFromPangoName(const QString &name);
