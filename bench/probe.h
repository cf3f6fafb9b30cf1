#pragma once

#include "contenders.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

enum class Ending { Terminate, CloseRequest };

struct ProbeSettings {
    std::string display;
    std::string programDisplay; // where the program connects, if not display (a slow link)
    std::map<std::string, std::string> environment;
    std::filesystem::path scratch;
    std::chrono::milliseconds quietPeriod{700}; // no pixel change for this long: settled
    std::chrono::seconds idlePeriod{5};
};

// What one start of one program measured. Times are milliseconds from just
// before exec; -1 where the event never came.
struct ProbeResult {
    std::string program;
    std::string desktop;              // "bare", "GNOME", ...
    bool assistiveTechnology = false; // org.a11y.Status IsEnabled in the session
    int round = 0;
    double mappedMs = -1;
    double firstContentMs = -1;
    double settledMs = -1;
    long rssKb = -1;
    long pssKb = -1;
    long idleTicks = -1;
    Ending ending = Ending::Terminate;
    double exitMs = -1;
    std::string exitStatus;
};

// Starts the program on a display without a window manager, follows its
// window through the X Damage extension until its pixels settle, measures
// its memory and idle CPU, then ends it the given way and times the exit.
ProbeResult probe(const Contender &contender, Ending ending, const ProbeSettings &settings);
