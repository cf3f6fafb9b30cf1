#pragma once

// messages/: everything the program and Qt say on standard error.

#include <QApplication>

#include <memory>

// Everything the toolkit says, from the start of main to its end, goes
// through this one message handler:
// - Qt's notices about the caller's environment are dropped
//   (quiet_about_the_callers_environment.h), and so are the platform
//   theme's complaints that the desktop portal's settings cannot be read;
// - a fatal message ends the process with status 1 once it is written out:
//   Qt would abort, leaving a core dump and status 134;
// - while the application object connects to the display, standard error
//   is held back (connectToTheDisplay).
// Install it first; nothing else installs a handler.
//
// Stays while Qt aborts on a fatal message and its report of a display it
// cannot open ends in plugin advice (Qt 6.4, 6.8 and 6.11).
void handleToolkitMessages();

// Whether Qt's messages read as copied (known_qt_versions.h), as the start
// plan says: only then are its notices and its report of a display it
// cannot open recognised. Until told, nothing is.
void recogniseQtsMessagesAsRead(bool asRead);

// Creates the application object, which connects to the display, with
// standard error held back meanwhile. When the display cannot be opened,
// what Qt says (advice to reinstall the program, a list of plugins) is
// replaced by one line naming the display and the reason. Every other way
// this can end writes out what was held, unchanged: returning, a fatal
// message (an unknown platform, one that cannot load, Wayland where no
// compositor answers), exit() (Qt's, when the X server closes the
// connection) and abort(). So a start that fails always says why.
// The program's real arguments never reach Qt: options such as -platform
// or -qwindowtitle must not change the window a script asked for.
std::unique_ptr<QApplication> connectToTheDisplay();
