#pragma once

#include <QPalette>

// Qt's Fusion palette in its dark form, as Qt's GTK 3 platform theme gives it
// to a dark GTK theme. (The light form is what Qt gives every window.)
//
// Goes with look/desktop_look_without_gtk.h; each palette is Qt's theme's for
// the versions qt_versions/ names.
QPalette darkFusionPalette();

// The GTK theme's own colours (GTK 3.24's Adwaita, light or dark) as Qt's GTK
// 3 platform theme reads them into its palette, where it takes the theme's
// colours (known_qt_versions.h).
QPalette adwaitaPalette(bool dark);
// What that theme gives labels: the same, with their text in the theme's
// text colour whether the window is active or not.
QPalette adwaitaLabelPalette(bool dark);

// Black on white, or white on black for the inverse, as GNOME's
// HighContrast and HighContrastInverse themes draw.
QPalette highContrastPalette(bool inverse);
