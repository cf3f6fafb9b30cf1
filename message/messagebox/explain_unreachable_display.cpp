/*
 * Swaps standard error for a memory file and puts a message handler before the previous one while
 * the application object is constructed. Once the handler sees the xcb plugin's failed-connection
 * warning, it drops messages until the fatal one, then restores standard error, prints one line
 * built from DISPLAY and the held text, and exits. Otherwise the closing call undoes both swaps
 * and replays the held text. The state is file-wide, and opening twice without closing would make
 * the handler call itself.
 */
#include "explain_unreachable_display.h"

#include <QString>
#include <QtGlobal>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

QtMessageHandler previousHandler = nullptr;
int heldErrors = -1; // a memory file standing in for standard error
int realStandardError = -1;
bool connectionFailed = false;

void restoreStandardError()
{
    // Negative means standard error was not replaced or is already back, so a repeated call does
    // nothing.
    if (realStandardError < 0) {
        return;
    }
    dup2(realStandardError, STDERR_FILENO);
    close(realStandardError);
    realStandardError = -1;
}

// What the X library wrote while connecting: the server's reason when it
// refused us.
std::string takeHeldErrors()
{
    std::string text;
    char buffer[512];
    ssize_t count = 0;
    // The descriptor shares its file position with standard error, which writing has moved to the
    // end; pread reads from its own offset instead. 700 bytes come as 512, then 188, then 0 ends
    // the loop.
    for (off_t offset = 0; (count = pread(heldErrors, buffer, sizeof buffer, offset)) > 0; offset += count) {
        text.append(buffer, static_cast<size_t>(count));
    }
    close(heldErrors);
    heldErrors = -1;
    return text;
}

std::string trimmed(std::string text)
{
    // A line end left in the server's text would break the one-line report. The cast matters
    // because isspace is undefined for negative char values.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.pop_back();
    }
    return text;
}

// [protocol/][host]:number[.screen]
bool looksLikeDisplayName(const std::string &name)
{
    const size_t colon = name.rfind(':');
    if (colon == std::string::npos || name.find(' ') != std::string::npos) {
        return false;
    }
    const std::string number = name.substr(colon + 1);
    const size_t dot = number.find('.');
    const auto allDigits = [](const std::string &text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    };
    // "host:0.1" is checked as "0" and "1"; ":0" has no dot, so only "0" is checked; ":0." fails
    // on its empty screen.
    return allDigits(number.substr(0, dot)) && (dot == std::string::npos || allDigits(number.substr(dot + 1)));
}

std::string explanation(const std::string &serverSaid)
{
    const char *display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return "brevanto-notify: cannot open display: DISPLAY is not set; run it inside an X session, or set "
               "DISPLAY to the display to use (for example DISPLAY=:0)";
    }
    const std::string quoted = std::string("\"") + display + "\"";
    if (!looksLikeDisplayName(display)) {
        return "brevanto-notify: cannot open display " + quoted +
               ": that is not a display name; DISPLAY takes the form :0 or host:0";
    }
    if (!serverSaid.empty()) {
        return "brevanto-notify: cannot open display " + quoted + ": the X server refused the connection (" +
               serverSaid + "); check XAUTHORITY and the server's access control (xhost)";
    }
    return "brevanto-notify: cannot open display " + quoted +
           ": no X server answers there; check that DISPLAY names a running X server";
}

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!connectionFailed && type == QtWarningMsg && qstrcmp(context.category, "qt.qpa.xcb") == 0 &&
        text.startsWith(QLatin1String("could not connect to display"))) {
        connectionFailed = true;
    }
    if (!connectionFailed) {
        previousHandler(type, context, text);
        return;
    }
    // What follows a failed connection is the plugin loader's advice and a
    // list of plugins: left out. The fatal message ends the process.
    if (type == QtFatalMsg) {
        // Must come before the print, or the line would land in the memory file and vanish with
        // the process.
        restoreStandardError();
        const std::string line = explanation(trimmed(takeHeldErrors()));
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
}

} // namespace

void explainUnreachableDisplayWhileConnecting()
{
    previousHandler = qInstallMessageHandler(handleMessage);
    heldErrors = memfd_create("held-standard-error", MFD_CLOEXEC);
    realStandardError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (heldErrors < 0 || realStandardError < 0 || dup2(heldErrors, STDERR_FILENO) < 0) {
        // Without a place to hold it, the output goes straight out.
        if (realStandardError >= 0) {
            close(realStandardError);
            realStandardError = -1;
        }
    }
}

void displayConnected()
{
    qInstallMessageHandler(previousHandler);
    restoreStandardError();
    if (heldErrors >= 0) {
        const std::string held = takeHeldErrors();
        // A write may take only part of the text, so each round continues where the last stopped;
        // an error drops the rest instead of looping forever.
        for (size_t written = 0; written < held.size();) {
            const ssize_t count = write(STDERR_FILENO, held.data() + written, held.size() - written);
            if (count <= 0) {
                break;
            }
            written += static_cast<size_t>(count);
        }
    }
}
