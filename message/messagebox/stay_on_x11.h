#pragma once

// This is an X11 program. In a Wayland session the toolkit would try its
// Wayland platform first: without that plugin installed it prints a warning
// at every start, and with it the window draws its own title bar, which cuts
// the title short. Unless the user chose a platform (QT_QPA_PLATFORM), X11
// is used, so the window is shown through Xwayland, decorated by the
// compositor, with nothing said. Must be called before the application
// object is created.
void stayOnX11UnlessAnotherPlatformIsChosen();
