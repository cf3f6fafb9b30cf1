#pragma once

// Qt's report of a display it cannot open ends in advice to reinstall the
// program and a list of plugins, while the display is what is wrong. Between
// these two calls (around the construction of the application object), what
// the toolkit and the X libraries write to standard error is held back. If
// the display cannot be opened, standard error gets one line instead, naming
// the display and the reason, and the process exits with status 1; otherwise
// everything held back is written out unchanged.
void explainUnreachableDisplayWhileConnecting();
void displayConnected();
