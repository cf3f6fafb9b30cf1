#pragma once

#include <string>
#include <vector>

// A program that shows the notification: ours, or a stock message-box tool
// asked for the same title and message.
struct Contender {
    std::string name;
    std::vector<std::string> argv; // argv[0] is a full path
};

// The name our program is reported under.
inline const std::string kOurs = "brevanto-notify";

// The same window as a plain Qt Widgets program: the floor Qt sets.
inline const std::string kPlainQt = "plain-qt-widgets";

// Ours first, then the plain Qt program, then each stock tool that is
// installed.
std::vector<Contender> findContenders(const std::string &ourProgram, const std::string &plainQtProgram);
