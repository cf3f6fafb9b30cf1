#pragma once

// ending/: every way the program ends, with status 0 and at once.

#include <csignal>
#include <initializer_list>

// Turns each of the given signals into QCoreApplication::quit(), so that the
// event loop ends in an orderly way and main() returns normally. The handler
// stays installed until the process ends: a further signal while the program
// is already ending does nothing.
//
// A library can hold the main thread where the loop never gets the quit: a
// blocking open() of a file another program named, or a flood of events from
// another client of the display. So the first signal also starts a short
// grace; if the loop has not ended by then, the process ends anyway, with
// status 0 and one line on standard error, from the alarm's handler. Call
// eventLoopHasEnded() once exec() returns, so that the orderly teardown (and
// a sanitizer build's leak check in it) is never cut short.
//
// Stays: Qt has no public way to handle Unix signals.
void quitOnUnixSignals(std::initializer_list<int> signalNumbers);
void eventLoopHasEnded();
