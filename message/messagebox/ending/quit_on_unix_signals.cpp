#include "ending/quit_on_unix_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The orderly quit takes a few milliseconds; a loop that has not ended after
// this long is held by something that may never let go.
constexpr unsigned kGraceSeconds = 2;

// Written by the signal handler, read by the event loop. The pair is never
// closed, so a late signal can never write into a reused descriptor.
int wakeupSockets[2] = {-1, -1};

// Set by the first signal, or once the loop has ended: no grace to start.
volatile sig_atomic_t graceSettled = 0;

void endWithoutTheEventLoop(int)
{
    static const char line[] = "brevanto-notify: the toolkit was still busy 2 s after the signal; "
                               "ended without closing the window in order\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, sizeof line - 1);
    ::_exit(0);
}

void onSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full socket already holds a pending quit, so a failed send is fine.
    [[maybe_unused]] const ssize_t sent = ::send(wakeupSockets[0], &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (graceSettled == 0) {
        graceSettled = 1;
        ::alarm(kGraceSeconds);
    }
    errno = savedErrno;
}

void drainAndQuit()
{
    char buffer[64];
    while (::read(wakeupSockets[1], buffer, sizeof buffer) > 0) {
    }
    QCoreApplication::quit();
}

} // namespace

void quitOnUnixSignals(std::initializer_list<int> signalNumbers)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, wakeupSockets) != 0) {
        std::fprintf(stderr, "brevanto-notify: cannot watch for signals: %s\n", std::strerror(errno));
        return;
    }

    auto *notifier = new QSocketNotifier(wakeupSockets[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, drainAndQuit);

    struct sigaction alarmAction = {};
    alarmAction.sa_handler = endWithoutTheEventLoop;
    sigemptyset(&alarmAction.sa_mask);
    ::sigaction(SIGALRM, &alarmAction, nullptr);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : signalNumbers) {
        ::sigaction(signalNumber, &action, nullptr);
    }
}

void eventLoopHasEnded()
{
    // In this order: a signal in between finds the grace settled.
    graceSettled = 1;
    ::alarm(0);
}
