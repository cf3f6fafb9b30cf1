#pragma once

#include "child_process.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The Orca screen reader, started on a test's display and accessibility bus,
// with every utterance read from its debug log. The log goes to a
// pseudo-terminal, which Orca writes line by line (to a file it writes in
// blocks, so the last utterances would show only when it exits).
//
// Orca refuses to start while another Orca of the same user runs, and its
// --replace option kills those by name, so it is not used: tests that start
// a ScreenReader must not run at the same time (a CTest resource lock).
class ScreenReader
{
  public:
    // Returns once Orca has started: it has said so and listens for events.
    ScreenReader(const Environment &session, const std::filesystem::path &scratchDirectory);
    ~ScreenReader();
    ScreenReader(const ScreenReader &) = delete;
    ScreenReader &operator=(const ScreenReader &) = delete;

    // What Orca has said so far, one entry per utterance, in order.
    std::vector<std::string> utterances();

    // Waits until Orca has said the text, in at least the given number of
    // utterances (Orca 48 says a window's name and its text in one);
    // returns whether it did.
    bool waitForUtterance(const std::string &text, size_t times = 1);

    // Waits until Orca has said one of the texts (the same thing, as
    // different versions word it); returns whether it did.
    bool waitForUtterance(const std::vector<std::string> &texts);

    // The log so far and what Orca wrote elsewhere: for failure messages.
    std::string describe();

  private:
    void readLog();
    void shutDown();

    int terminal = -1; // our end of the pseudo-terminal
    int orcaEnd = -1;  // kept open so that reads never see the other end closed
    std::unique_ptr<ChildProcess> orca;
    std::mutex logLock;
    std::string log;
    std::thread reader;
    bool stopping = false;
};
