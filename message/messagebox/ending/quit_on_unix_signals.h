#pragma once

// ending/: every way the program ends, with status 0 and at once.

#include <csignal>
#include <initializer_list>

// Turns each of the given signals into QCoreApplication::quit(), so that the
// event loop ends in an orderly way and main() returns normally. The handler
// stays installed until the process ends: a further signal while the program
// is already ending does nothing.
//
// Stays: Qt has no public way to handle Unix signals.
void quitOnUnixSignals(std::initializer_list<int> signalNumbers);
