#include "messages/toolkit_messages.h"

#include "messages/control_characters.h"
#include "messages/explain_unreachable_display.h"
#include "messages/quiet_about_the_callers_environment.h"

#include <QString>
#include <QtGlobal>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

QtMessageHandler qtsOwnHandler = nullptr;
// Set once, before any thread exists.
bool messagesAsRead = false;

// While connecting: a memory file standing in for standard error, and the
// real one. Plain descriptors, so that the abort handler may use them.
int heldFile = -1;
int realStandardError = -1;
bool connectionFailed = false;
std::string waylandReason; // set when it was the Wayland display that failed
struct sigaction abortActionBefore = {};

bool holding()
{
    return heldFile >= 0;
}

bool writeAll(const char *bytes, size_t count)
{
    for (size_t written = 0; written < count;) {
        const ssize_t now = write(realStandardError, bytes + written, count - written);
        if (now <= 0) {
            return false;
        }
        written += static_cast<size_t>(now);
    }
    return true;
}

// What the libraries wrote while connecting can carry text another program
// published: control characters (C0 but line end and tab, DEL, and C1 in
// UTF-8) go out as \xHH, never as terminal controls. Async-signal-safe,
// as everything the abort handler calls.
void copyHeldToRealStandardError()
{
    char buffer[4096];
    char out[4 * sizeof buffer + 4];
    ControlCharactersShown shown(true);
    ssize_t count = 0;
    for (off_t offset = 0; (count = pread(heldFile, buffer, sizeof buffer, offset)) > 0; offset += count) {
        size_t used = 0;
        for (ssize_t at = 0; at < count; ++at) {
            used += shown.next(static_cast<unsigned char>(buffer[at]), out + used);
        }
        if (!writeAll(out, used)) {
            return;
        }
    }
    writeAll(out, shown.end(out));
}

// Puts standard error back, after writing out what was held if asked.
// Async-signal-safe.
void stopHolding(bool writeHeld)
{
    if (!holding()) {
        return;
    }
    // Back first, so that nothing another thread writes meanwhile is lost.
    dup2(realStandardError, STDERR_FILENO);
    if (writeHeld) {
        copyHeldToRealStandardError();
    }
    close(realStandardError);
    close(heldFile);
    heldFile = -1;
    realStandardError = -1;
}

std::string heldText()
{
    std::string text;
    char buffer[512];
    ssize_t count = 0;
    for (off_t offset = 0; (count = pread(heldFile, buffer, sizeof buffer, offset)) > 0; offset += count) {
        text.append(buffer, static_cast<size_t>(count));
    }
    return text;
}

// How a start that ends while holding says why: one line for a display
// that cannot be opened, otherwise everything that was held.
void sayWhyTheStartEnded()
{
    std::fflush(stderr);
    if (!holding()) {
        return;
    }
    if (!connectionFailed) {
        stopHolding(true);
        return;
    }
    const std::string line = (waylandReason.empty() ? unreachableDisplayExplanation(heldText())
                                                    : unreachableWaylandDisplayExplanation(waylandReason)) +
                             "\n";
    stopHolding(false);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void onExit()
{
    sayWhyTheStartEnded();
}

void onAbort(int)
{
    stopHolding(true);
    // Blocked until this returns; then the default action, as abort() wants.
    sigaction(SIGABRT, &abortActionBefore, nullptr);
    raise(SIGABRT);
}

bool saysConnectionFailed(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // The X11 platform's, before its fatal "no platform plugin".
    return messagesAsRead && type == QtWarningMsg && qstrcmp(context.category, "qt.qpa.xcb") == 0 &&
           text.startsWith(QLatin1String("could not connect to display"));
}

// The Wayland platform's, likewise: qErrnoWarning's, with the reason after
// it (a critical message in Qt 6.4, a warning in 6.8 and 6.11).
bool saysWaylandConnectionFailed(QtMsgType type, const QString &text)
{
    return messagesAsRead && (type == QtCriticalMsg || type == QtWarningMsg) &&
           text.startsWith(QLatin1String("Failed to create wl_display"));
}

// Where the look is left to Qt's own theme, its channel to the desktop
// portal's settings warns whenever no portal or no bus answers: the
// toolkit's business, not the user's. Only those warnings are dropped, on
// any Qt: the GNOME theme's portal category (Qt 6.11,
// qgnomeportalinterface.cpp, which says nothing else) and the connection
// warnings of the theme's D-Bus listener (6.8 and 6.11, qt.qpa.theme.dbus),
// not its complaints about a signal file the user named. Debug output a
// user turns on still goes out.
bool isThemeComplaintAboutThePortal(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtWarningMsg || context.category == nullptr) {
        return false;
    }
    if (qstrcmp(context.category, "qt.qpa.theme.gnome") == 0) {
        return true;
    }
    return qstrcmp(context.category, "qt.qpa.theme.dbus") == 0 &&
           (text.startsWith(QLatin1String("DBus connection failed")) ||
            text.startsWith(QLatin1String("Session DBus not running")) ||
            text.startsWith(QLatin1String("Application will not react to setting changes")));
}

// An accessibility bus that was refused (start/libdbus_opens_only_checked_
// buses.h) leaves Qt's bridge turned on without a connection, and on its
// first call (Qt 6.8 and 6.11) it says it is not connected: going without
// that bus is intended, as where no screen reader runs.
bool isBridgeComplaintAboutARefusedBus(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    return type == QtWarningMsg && context.category != nullptr &&
           qstrcmp(context.category, "qt.accessibility.atspi") == 0 &&
           text.startsWith(QLatin1String("Error in contacting registry")) &&
           text.contains(QLatin1String("org.freedesktop.DBus.Error.Disconnected"));
}

// A message can quote what another program published (a bus's error, a
// name on the display): its control characters are shown, not obeyed.
QString withControlCharactersEscaped(const QString &text)
{
    return QString::fromStdString(shownAsText(text.toStdString(), true));
}

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if ((messagesAsRead && type == QtWarningMsg && isNoticeAboutTheCallersEnvironment(context.category, text)) ||
        isThemeComplaintAboutThePortal(type, context, text) || isBridgeComplaintAboutARefusedBus(type, context, text)) {
        return;
    }
    if (holding() && saysConnectionFailed(type, context, text)) {
        connectionFailed = true;
    }
    if (holding() && saysWaylandConnectionFailed(type, text)) {
        connectionFailed = true;
        waylandReason = text.mid(text.indexOf(u'(')).toStdString();
    }
    // After a failed connection comes only the plugin loader's advice.
    if (!(holding() && connectionFailed)) {
        qtsOwnHandler(type, context, withControlCharactersEscaped(text));
    }
    if (type == QtFatalMsg) {
        sayWhyTheStartEnded();
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
}

// Standard error held for as long as it lives.
class HeldStandardError
{
  public:
    HeldStandardError()
    {
        static const bool exitWatched = std::atexit(onExit) == 0;
        heldFile = memfd_create("held-standard-error", MFD_CLOEXEC);
        realStandardError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (!exitWatched || heldFile < 0 || realStandardError < 0 || dup2(heldFile, STDERR_FILENO) < 0) {
            // Without a place to hold it, or a way to let it out on every
            // way out, the output goes straight out.
            if (heldFile >= 0) {
                close(heldFile);
            }
            if (realStandardError >= 0) {
                close(realStandardError);
            }
            heldFile = -1;
            realStandardError = -1;
            return;
        }
        struct sigaction action = {};
        action.sa_handler = onAbort;
        sigemptyset(&action.sa_mask);
        sigaction(SIGABRT, &action, &abortActionBefore);
    }

    ~HeldStandardError()
    {
        if (!holding()) {
            return;
        }
        sigaction(SIGABRT, &abortActionBefore, nullptr);
        std::fflush(stderr);
        stopHolding(true);
    }

    HeldStandardError(const HeldStandardError &) = delete;
    HeldStandardError &operator=(const HeldStandardError &) = delete;
};

} // namespace

void handleToolkitMessages()
{
    qtsOwnHandler = qInstallMessageHandler(handleMessage);
}

void recogniseQtsMessagesAsRead(bool asRead)
{
    messagesAsRead = asRead;
}

std::unique_ptr<QApplication> connectToTheDisplay()
{
    // Qt keeps referring to these for as long as the application lives.
    static int argc = 1;
    static char programName[] = "brevanto-notify";
    static char *argv[] = {programName, nullptr};
    const HeldStandardError held;
    return std::make_unique<QApplication>(argc, argv);
}
