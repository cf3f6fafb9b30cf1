#pragma once

#include <filesystem>
#include <string>
#include <vector>

// How fast the program ends after SIGTERM while a library holds its main
// thread where the event loop never runs: another client has named, in the
// root window's resources, a cursor theme whose cursor files are FIFOs that
// nobody writes. Each start, on a display of its own: milliseconds from the
// signal to the exit (-1 if it never came within 10 s), and the status.
struct StuckExit {
    double exitMs = -1;
    std::string status;
};

std::vector<StuckExit> measureExitWhileStuck(const std::string &program, const std::filesystem::path &scratch,
                                             int rounds);
