#pragma once

#include <QPalette>

// Qt's Fusion palette in its dark form, as Qt's GTK 3 platform theme gives it
// to a dark GTK theme. (The light form is what Qt gives every window.)
QPalette darkFusionPalette();

// Black on white, or white on black for the inverse, as GNOME's
// HighContrast and HighContrastInverse themes draw.
QPalette highContrastPalette(bool inverse);
