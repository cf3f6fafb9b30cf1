/*
 * Runs Orca with its debug log on a pseudo-terminal and works out what it said by parsing that
 * log. A reader thread appends the raw bytes to one string, and the methods a test calls copy or
 * search that string under the same mutex. Nothing is consumed: every question looks at the whole
 * log again, so an utterance made before a wait began still counts. A failed start and the
 * destructor both end in the same shutdown, which stops Orca before the thread that drains its
 * output.
 */
#include "screen_reader.h"

#include "virtual_display.h"
#include "wait.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace {

const std::string kSpeechMarker = "SPEECH OUTPUT: '";

// Logged once Orca has looked for the active window and listens for events:
// an application that appears before then is presented by the start and
// again by its queued activation. (Orca 43; Orca 48 and later.)
const std::vector<std::string> kStartedMarks = {"ORCA: Startup complete notification made",
                                                "ORCA: Starting Atspi main event loop"};

} // namespace

ScreenReader::ScreenReader(const Environment &session, const std::filesystem::path &scratchDirectory)
{
    terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
        throw std::runtime_error(std::string("no pseudo-terminal for the screen reader's log: ") +
                                 std::strerror(errno));
    }
    const std::string terminalPath = ptsname(terminal);
    orcaEnd = open(terminalPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings = {};
    if (orcaEnd < 0 || tcgetattr(orcaEnd, &settings) != 0) {
        throw std::runtime_error("cannot open " + terminalPath);
    }
    // Raw mode turns off output processing, so that the terminal does not turn each "\n" into
    // "\r\n".
    cfmakeraw(&settings);
    tcsetattr(orcaEnd, TCSANOW, &settings);
    // Reading starts before Orca does: a terminal holds only a limited amount of unread output,
    // and a full one would block Orca's writes.
    reader = std::thread([this] { readLog(); });

    const auto home = scratchDirectory / "orca-home";
    std::filesystem::create_directories(home);
    Environment environment = session;
    environment["PATH"] = "/usr/bin:/bin";
    environment["HOME"] = home.string();
    environment["LANG"] = "C.UTF-8";
    // No speech server: the log holds every utterance, and Orca must not
    // start a speech daemon that would outlive the test.
    environment["SPEECHD_CMD"] = "/bin/false";
    try {
        orca = std::make_unique<ChildProcess>(
            std::vector<std::string>{findProgram("orca"), "--debug-file", terminalPath}, environment, home, home);
        // An Orca that has ended also ends the wait, which is why the check below asks again
        // whether it is running.
        const bool started = waitUntil([&] {
            std::lock_guard<std::mutex> guard(logLock);
            for (const auto &mark : kStartedMarks) {
                if (log.find(mark) != std::string::npos) {
                    return true;
                }
            }
            return !orca->isRunning();
        });
        if (!started || !orca->isRunning() || !waitForUtterance("Screen reader on.")) {
            throw std::runtime_error("Orca did not start: " + describe());
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, and destroying a thread that is
        // still joinable would terminate the test program.
        shutDown();
        throw;
    }
}

ScreenReader::~ScreenReader()
{
    shutDown();
}

void ScreenReader::shutDown()
{
    // Orca stops while the reader still drains the terminal, so it cannot hang on a full one. The
    // pointer is null when starting the process itself threw.
    if (orca) {
        orca->stop();
    }
    {
        std::lock_guard<std::mutex> guard(logLock);
        stopping = true;
    }
    if (reader.joinable()) {
        reader.join();
    }
    // Closed only after the join, because the reader polls and reads this descriptor until it
    // returns.
    close(orcaEnd);
    close(terminal);
}

void ScreenReader::readLog()
{
    char buffer[4096];
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(logLock);
            if (stopping) {
                return;
            }
        }
        pollfd readable = {terminal, POLLIN, 0};
        // The 50 ms limit bounds how long a stop request goes unnoticed while Orca is silent.
        if (poll(&readable, 1, 50) <= 0) {
            continue;
        }
        const ssize_t count = read(terminal, buffer, sizeof buffer);
        if (count > 0) {
            std::lock_guard<std::mutex> guard(logLock);
            log.append(buffer, static_cast<size_t>(count));
        }
    }
}

std::vector<std::string> ScreenReader::utterances()
{
    std::string text;
    {
        // Copied so that the parsing below does not hold up the reader.
        std::lock_guard<std::mutex> guard(logLock);
        text = log;
    }
    std::vector<std::string> said;
    for (size_t at = text.find(kSpeechMarker); at != std::string::npos; at = text.find(kSpeechMarker, at + 1)) {
        const size_t start = at + kSpeechMarker.size();
        const size_t lineEnd = text.find('\n', start);
        if (lineEnd == std::string::npos) {
            // A later call parses the log from its beginning and finds this line complete.
            break; // not complete yet
        }
        // SPEECH OUTPUT: 'text'{'established': False}, or with a space
        // before the brace.
        std::string line = text.substr(start, lineEnd - start);
        // The last "{'" is taken, so an earlier one in the spoken text stays. For example, "Close'
        // {'established': False}" becomes "Close' ", then "Close'", then "Close".
        if (const size_t details = line.rfind("{'"); details != std::string::npos) {
            line.erase(details);
        }
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) {
            line.pop_back();
        }
        // Only one quote goes, so a text that itself ends in an apostrophe keeps it.
        if (!line.empty() && line.back() == '\'') {
            line.pop_back();
        }
        said.push_back(line);
    }
    return said;
}

bool ScreenReader::waitForUtterance(const std::string &text, size_t times)
{
    // Each poll counts afresh over the whole history, and an utterance that holds the text twice
    // counts once. The result is false when Orca has ended, even if the text was said.
    return waitUntil([&] {
               size_t seen = 0;
               for (const auto &said : utterances()) {
                   seen += said.find(text) != std::string::npos ? 1 : 0;
               }
               return seen >= times || !orca->isRunning();
           }) &&
           orca->isRunning();
}

bool ScreenReader::waitForUtterance(const std::vector<std::string> &texts)
{
    return waitUntil([&] {
               for (const auto &said : utterances()) {
                   for (const auto &text : texts) {
                       if (said.find(text) != std::string::npos) {
                           return true;
                       }
                   }
               }
               return !orca->isRunning();
           }) &&
           orca->isRunning();
}

std::string ScreenReader::describe()
{
    std::string said;
    // Gathered before the lock below is taken: utterances() locks the same mutex, which is not
    // recursive.
    for (const auto &line : utterances()) {
        said += "\n  '" + line + "'";
    }
    std::string tail;
    {
        std::lock_guard<std::mutex> guard(logLock);
        tail = log.substr(log.size() > 12000 ? log.size() - 12000 : 0);
    }
    return "Orca " + std::string(orca->isRunning() ? "running" : "ended") + "; said:" + said +
           "\nstandard output: " + orca->standardOutput() + "\nstandard error: " + orca->standardError() +
           "\nend of its log: " + tail;
}
