#include "ending/quit_on_unix_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The orderly quit takes a few milliseconds; a loop that has not ended after
// this long is held by something that may never let go.
constexpr unsigned kGraceSeconds = 2;

// Written by the signal handler, read by the event loop. The pair is never
// closed, so a late signal can never write into a reused descriptor.
int wakeupSockets[2] = {-1, -1};

// Where the grace stands. Lock-free, so the handlers may use it.
enum Grace : int { NotStarted, Running, LoopEnded };
std::atomic<int> grace{NotStarted};
static_assert(std::atomic<int>::is_always_lock_free);

void endWithoutTheEventLoop(int)
{
    switch (grace.load()) {
    case Running: {
        static const char line[] = "brevanto-notify: the toolkit was still busy 2 s after the signal; "
                                   "ended without closing the window in order\n";
        static_assert(kGraceSeconds == 2, "the line names the grace");
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, sizeof line - 1);
        ::_exit(0);
    }
    case NotStarted:
        // Not ours: an alarm the caller left, or sent. Its usual effect.
        ::signal(SIGALRM, SIG_DFL);
        ::raise(SIGALRM);
        return;
    default:
        // Ours, armed as the loop ended: the orderly end is under way.
        return;
    }
}

void onSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full socket already holds a pending quit, so a failed send is fine.
    [[maybe_unused]] const ssize_t sent = ::send(wakeupSockets[0], &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    int notStarted = NotStarted;
    if (grace.compare_exchange_strong(notStarted, Running)) {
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
    // A caller may have left it blocked, and the mask outlives exec().
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    ::pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);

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
    grace = LoopEnded;
    ::alarm(0);
}
