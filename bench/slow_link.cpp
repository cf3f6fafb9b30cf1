/*
 * Relays X clients to a local X server and holds data back for half the round trip in either
 * direction. The constructor claims a free display number and starts a worker thread; the
 * destructor wakes that thread through a pipe and joins it before closing what it uses. The worker
 * runs one poll loop that accepts clients, opens an upstream socket for each, stamps what it reads
 * with a due time and sends it on once that time has come. Connections live in a list local to the
 * worker, so they need no lock.
 */
#include "slow_link.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <list>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string socketPathOf(int number)
{
    return "/tmp/.X11-unix/X" + std::to_string(number);
}

sockaddr_un addressOf(const std::string &path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The path must be shorter than the field, because the copy below includes the terminating
    // zero.
    if (path.size() >= sizeof(address.sun_path)) {
        throw std::runtime_error("socket path too long: " + path);
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// Bytes read from one side, due at the other side at a given time.
struct Direction {
    int from = -1;
    int to = -1;
    // Oldest first. The delay is constant, so due times do not decrease and checking the front is
    // enough.
    std::deque<std::pair<Clock::time_point, std::vector<char>>> inFlight;
    size_t written = 0; // of the first bytes in flight
    bool waitingToWrite = false;
    bool ended = false; // the sender closed; close the receiver once all is delivered
};

// A client and its upstream socket. Both directions use the same two descriptors with from and to
// swapped, so closing the two from ends closes the pair.
struct Connection {
    Direction toServer;
    Direction toClient;
    bool closed = false;
};

// Writes what is due without ever blocking: a side that is itself busy
// writing to us must still be read. Returns false when the receiver is gone.
bool deliverDue(Direction &direction, Clock::time_point now)
{
    direction.waitingToWrite = false;
    while (!direction.inFlight.empty() && direction.inFlight.front().first <= now) {
        const std::vector<char> &bytes = direction.inFlight.front().second;
        while (direction.written < bytes.size()) {
            // Without MSG_NOSIGNAL, writing to a peer that has closed would raise SIGPIPE and by
            // default end the whole process.
            const ssize_t count = send(direction.to, bytes.data() + direction.written, bytes.size() - direction.written,
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // The position is kept in written: if 600 of 1000 bytes were accepted, the next
                // call resumes at offset 600.
                direction.waitingToWrite = true;
                return true;
            }
            if (count <= 0) {
                return false;
            }
            direction.written += static_cast<size_t>(count);
        }
        direction.inFlight.pop_front();
        direction.written = 0;
    }
    return true;
}

} // namespace

// Parsing stops at a dot, so ":1.0" leads to display 1. A round trip of 10000 microseconds becomes
// 5000 each way.
SlowLink::SlowLink(const std::string &display, std::chrono::microseconds roundTrip)
    : upstreamPath(socketPathOf(std::stoi(display.substr(display.find(':') + 1))))
    , oneWay(roundTrip / 2)
{
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        throw std::runtime_error("socket: " + std::string(std::strerror(errno)));
    }
    // The first display number nobody uses.
    for (int number = 200; number < 400 && displayName.empty(); ++number) {
        const std::string path = socketPathOf(number);
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (access(path.c_str(), F_OK) == 0 || access(lock.c_str(), F_OK) == 0) {
            continue;
        }
        const sockaddr_un address = addressOf(path);
        // If another process takes the path after the check above, bind fails and the loop tries
        // the next number.
        if (bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0) {
            socketPath = path;
            displayName = ":" + std::to_string(number);
        }
    }
    if (displayName.empty() || listen(listener, 16) != 0 || pipe2(stopPipe, O_CLOEXEC) != 0) {
        close(listener);
        if (!socketPath.empty()) {
            unlink(socketPath.c_str());
        }
        throw std::runtime_error("could not open a display socket for the slow link");
    }
    // Started last because the thread uses the listener and the stop pipe at once.
    worker = std::thread([this] { forward(); });
}

SlowLink::~SlowLink()
{
    const char stop = 's';
    (void)!write(stopPipe[1], &stop, 1);
    // The worker polls these descriptors until it returns, so they may be closed only after the
    // join.
    worker.join();
    close(listener);
    close(stopPipe[0]);
    close(stopPipe[1]);
    unlink(socketPath.c_str());
}

void SlowLink::forward()
{
    // A list keeps its elements in place when a client is added, so the Direction pointers
    // gathered for polling stay valid through the accept step.
    std::list<Connection> connections;
    for (;;) {
        const Clock::time_point now = Clock::now();
        for (Connection &connection : connections) {
            for (Direction *direction : {&connection.toServer, &connection.toClient}) {
                // A vanished receiver, or an ended sender whose bytes have all been delivered,
                // takes down both directions together.
                if (!deliverDue(*direction, now) || (direction->ended && direction->inFlight.empty())) {
                    connection.closed = true;
                }
            }
        }
        connections.remove_if([](const Connection &connection) {
            if (connection.closed) {
                close(connection.toServer.from);
                close(connection.toClient.from);
            }
            return connection.closed;
        });

        // The first two slots are fixed, and their revents are read by index below.
        std::vector<pollfd> watched = {{stopPipe[0], POLLIN, 0}, {listener, POLLIN, 0}};
        std::vector<Direction *> readers;
        Clock::time_point nextDue = Clock::time_point::max();
        for (Connection &connection : connections) {
            for (Direction *direction : {&connection.toServer, &connection.toClient}) {
                // Data that is blocked is already due, so counting it in nextDue would give a zero
                // timeout and a busy loop; it waits for POLLOUT instead.
                if (direction->waitingToWrite) {
                    watched.push_back({direction->to, POLLOUT, 0});
                } else if (!direction->inFlight.empty()) {
                    nextDue = std::min(nextDue, direction->inFlight.front().first);
                }
            }
        }
        // From here on, watched and readers grow in step, so readers[i] belongs to
        // watched[firstReader + i].
        const size_t firstReader = watched.size();
        for (Connection &connection : connections) {
            for (Direction *direction : {&connection.toServer, &connection.toClient}) {
                // A closed source stays readable, so polling it further would wake the loop
                // without pause.
                if (!direction->ended) {
                    watched.push_back({direction->from, POLLIN, 0});
                    readers.push_back(direction);
                }
            }
        }
        int timeout = -1;
        if (nextDue != Clock::time_point::max()) {
            // Rounded up so that poll does not wake just before the data is due: 2.3 ms becomes 3.
            // Overdue data gives 0, and with nothing pending the timeout stays at -1, which waits
            // without limit.
            timeout = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(std::max(nextDue - now, Clock::duration::zero())).count());
        }
        // After EINTR the revents are still zero, so the rest of the pass does nothing and the
        // loop goes round again.
        if (poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR) {
            break;
        }
        if (watched[0].revents != 0) {
            break;
        }
        if (watched[1].revents & POLLIN) {
            const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un address = addressOf(upstreamPath);
            if (client >= 0 && server >= 0 &&
                connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0) {
                Connection &connection = connections.emplace_back();
                connection.toServer.from = client;
                connection.toServer.to = server;
                connection.toClient.from = server;
                connection.toClient.to = client;
            } else {
                if (client >= 0) {
                    close(client);
                }
                if (server >= 0) {
                    close(server);
                }
            }
        }
        const Clock::time_point arrived = Clock::now();
        for (size_t index = 0; index < readers.size(); ++index) {
            // Hang-ups and errors count as well as input; recv then tells which it was.
            if (watched[firstReader + index].revents == 0) {
                continue;
            }
            std::vector<char> bytes(65536);
            const ssize_t count = recv(readers[index]->from, bytes.data(), bytes.size(), MSG_DONTWAIT);
            if (count > 0) {
                bytes.resize(static_cast<size_t>(count));
                // A chunk becomes due one delay after this pass noticed it, whatever is still
                // queued ahead of it.
                readers[index]->inFlight.emplace_back(arrived + oneWay, std::move(bytes));
            } else if (count == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
                readers[index]->ended = true;
            }
        }
    }
    for (Connection &connection : connections) {
        close(connection.toServer.from);
        close(connection.toClient.from);
    }
}
