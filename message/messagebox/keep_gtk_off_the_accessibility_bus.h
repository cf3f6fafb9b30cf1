#pragma once

// On GNOME and Xfce the toolkit's GTK platform theme initialises GTK inside
// this process, and GTK then registers a second, empty application on the
// accessibility bus: a phantom that screen-reader users meet when they browse
// applications, and that costs start-up time. The theme (font, palette) is
// kept; only GTK's own accessibility bridge is told to stay off. Must be
// called before the application object is created.
void keepGtkOffTheAccessibilityBus();
