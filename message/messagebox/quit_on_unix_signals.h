#pragma once

#include <csignal>
#include <initializer_list>

// Turns each of the given signals into QCoreApplication::quit(), so that the
// event loop ends in an orderly way and main() returns normally. The handler
// stays installed until the process ends: a further signal while the program
// is already ending does nothing.
void quitOnUnixSignals(std::initializer_list<int> signalNumbers);
