#include "outside_data/bus_address.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <dbus/dbus.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A listening socket's state in the kernel's socket diagnostics (TCP_LISTEN).
constexpr unsigned kListening = 10;

// How a pinned socket is named: through the descriptor that holds it.
constexpr const char *kPinnedPrefix = "unix:path=/proc/self/fd/";

// Far more than any socket path (108 bytes) and a guid need.
constexpr size_t kMaxAddressBytes = 1024;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The bytes an address value may hold as they are; any other is %XX.
bool leftUnescaped(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c != '\0' && std::strchr("-_/.\\*", c) != nullptr);
}

// A D-Bus address value: the bytes libdbus leaves unescaped, and %XX for
// any other byte but NUL. Empty when it is not one; otherwise what it says.
std::string unescapedValue(std::string_view value)
{
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (leftUnescaped(c)) {
            text += c;
            continue;
        }
        if (c != '%' || i + 2 >= value.size() || hexDigit(value[i + 1]) < 0 || hexDigit(value[i + 2]) < 0) {
            return {};
        }
        const char byte = static_cast<char>(hexDigit(value[i + 1]) * 16 + hexDigit(value[i + 2]));
        if (byte == '\0') {
            return {};
        }
        text += byte;
        i += 2;
    }
    return text;
}

// The raw (still escaped) value of KEY in an address that passed
// localBusAddressFrom.
std::string_view rawValueOf(std::string_view address, std::string_view key)
{
    std::string_view rest = address.substr(address.find(':') + 1);
    while (!rest.empty()) {
        const std::string_view pair = rest.substr(0, rest.find(','));
        if (pair.substr(0, pair.find('=')) == key) {
            return pair.substr(pair.find('=') + 1);
        }
        rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
    }
    return {};
}

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A socket descriptor that closes with its scope.
struct Socket {
    int descriptor = -1;
    ~Socket()
    {
        if (descriptor >= 0) {
            close(descriptor);
        }
    }
};

// The owner of the socket listening at an abstract name, as the kernel's
// socket diagnostics tell it (Linux 5.3 and later); nullopt where they
// cannot, -1 where nothing listens there.
std::optional<long> listenerOfAbstractName(const std::string &name)
{
    Socket diagnostics;
    diagnostics.descriptor = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diagnostics.descriptor < 0) {
        return std::nullopt;
    }
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } question = {};
    question.header.nlmsg_len = sizeof question;
    question.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    question.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    question.request.sdiag_family = AF_UNIX;
    question.request.udiag_states = 1U << kListening;
    question.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_UID;
    if (send(diagnostics.descriptor, &question, sizeof question, 0) != static_cast<ssize_t>(sizeof question)) {
        return std::nullopt;
    }
    const std::string wanted = std::string(1, '\0') + name;
    std::optional<long> owner = -1;
    alignas(nlmsghdr) char buffer[32 * 1024];
    while (true) {
        pollfd ready = {diagnostics.descriptor, POLLIN, 0};
        if (poll(&ready, 1, 1000) <= 0) {
            return std::nullopt;
        }
        const ssize_t count = recv(diagnostics.descriptor, buffer, sizeof buffer, 0);
        if (count <= 0) {
            return std::nullopt;
        }
        auto length = static_cast<unsigned int>(count);
        for (auto *message = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(message, length);
             message = NLMSG_NEXT(message, length)) {
            if (message->nlmsg_type == NLMSG_DONE) {
                return owner;
            }
            if (message->nlmsg_type == NLMSG_ERROR) {
                return std::nullopt;
            }
            const auto *socketSeen = static_cast<const unix_diag_msg *>(NLMSG_DATA(message));
            if (socketSeen->udiag_type != SOCK_STREAM) {
                continue; // each type has names of its own; a bus's is a stream
            }
            auto attributesLength = static_cast<int>(message->nlmsg_len - NLMSG_LENGTH(sizeof *socketSeen));
            bool named = false;
            std::string nameSeen;
            bool uidGiven = false;
            long uidSeen = -1;
            for (auto *attribute = reinterpret_cast<rtattr *>(const_cast<unix_diag_msg *>(socketSeen + 1));
                 RTA_OK(attribute, attributesLength); attribute = RTA_NEXT(attribute, attributesLength)) {
                if (attribute->rta_type == UNIX_DIAG_NAME) {
                    named = true;
                    nameSeen.assign(static_cast<const char *>(RTA_DATA(attribute)), RTA_PAYLOAD(attribute));
                } else if (attribute->rta_type == UNIX_DIAG_UID && RTA_PAYLOAD(attribute) >= sizeof(uint32_t)) {
                    uint32_t uid = 0;
                    std::memcpy(&uid, RTA_DATA(attribute), sizeof uid);
                    uidGiven = true;
                    uidSeen = uid;
                }
            }
            if (named && nameSeen == wanted) {
                if (!uidGiven) {
                    return std::nullopt; // a kernel that does not say
                }
                // Two listeners of a type cannot share a name.
                owner = uidSeen;
            }
        }
    }
}

// Whether a socket may be connected to at all: its owner must be the user,
// or another user would learn of our start (and our pid and uid) from the
// connection itself. A path's owner is its file's; an abstract name's is
// the kernel's word, and where the kernel cannot say, the peer check after
// connecting is all there is.
bool ownedByTheUser(const std::string &name, bool abstract)
{
    if (abstract) {
        const std::optional<long> owner = listenerOfAbstractName(name);
        return !owner || *owner == static_cast<long>(getuid());
    }
    struct stat status = {};
    return stat(name.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_uid == getuid();
}

// Connects without waiting on the listener: a unix socket connects at once
// or not at all (a full queue says EAGAIN). Only to the user's own socket.
bool connectAtOnce(Socket &peer, const std::string &name, bool abstract)
{
    sockaddr_un place = {};
    place.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0; // an abstract name follows a NUL
    if (name.empty() || offset + name.size() + 1 > sizeof place.sun_path) {
        return false;
    }
    if (!ownedByTheUser(name, abstract)) {
        return false;
    }
    std::memcpy(place.sun_path + offset, name.data(), name.size());
    peer.descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size());
    return peer.descriptor >= 0 && connect(peer.descriptor, reinterpret_cast<const sockaddr *>(&place), length) == 0;
}

bool listenerIsTheUser(const Socket &peer)
{
    ucred credentials = {};
    socklen_t length = sizeof credentials;
    return getsockopt(peer.descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == getuid();
}

bool sendAll(const Socket &peer, const std::string &text, Clock::time_point deadline)
{
    for (size_t sent = 0; sent < text.size();) {
        pollfd ready = {peer.descriptor, POLLOUT, 0};
        if (poll(&ready, 1, millisecondsLeft(deadline)) <= 0) {
            return false;
        }
        const ssize_t now = send(peer.descriptor, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (now < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        sent += now > 0 ? static_cast<size_t>(now) : 0;
    }
    return true;
}

// Adds what the peer sends next to TEXT, waiting no longer than the
// deadline; false when nothing more comes.
bool receiveMore(const Socket &peer, std::string &text, Clock::time_point deadline)
{
    pollfd ready = {peer.descriptor, POLLIN, 0};
    if (poll(&ready, 1, millisecondsLeft(deadline)) <= 0) {
        return false;
    }
    char buffer[4096];
    const ssize_t count = recv(peer.descriptor, buffer, sizeof buffer, 0);
    if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) {
        return false;
    }
    text.append(buffer, static_cast<size_t>(std::max<ssize_t>(count, 0)));
    return true;
}

// D-Bus's first exchange, as libdbus starts it: a NUL, our user id by
// EXTERNAL, and a bus answers "OK <guid>". Nothing more is said unless the
// caller goes on with BEGIN.
bool answersAsABus(const Socket &peer, Clock::time_point deadline)
{
    std::string uid;
    for (const char digit : std::to_string(getuid())) {
        static const char hex[] = "0123456789abcdef";
        uid += hex[static_cast<unsigned char>(digit) >> 4];
        uid += hex[static_cast<unsigned char>(digit) & 0xf];
    }
    if (!sendAll(peer, std::string(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n", deadline)) {
        return false;
    }
    std::string answer;
    while (answer.find("\r\n") == std::string::npos && answer.size() < 256) {
        if (!receiveMore(peer, answer, deadline)) {
            return false;
        }
    }
    return answer.rfind("OK ", 0) == 0 && answer.find("\r\n") != std::string::npos;
}

// A method call as libdbus writes it on the wire.
std::string marshalled(DBusMessage *message, dbus_uint32_t serial)
{
    std::string bytes;
    char *wire = nullptr;
    int length = 0;
    dbus_message_set_serial(message, serial);
    if (dbus_message_marshal(message, &wire, &length)) {
        bytes.assign(wire, static_cast<size_t>(length));
        dbus_free(wire);
    }
    dbus_message_unref(message);
    return bytes;
}

// The reply to the call with SERIAL, read within the deadline and within a
// bound on what the bus may send before it; null when there is none.
DBusMessage *replyTo(dbus_uint32_t serial, const Socket &peer, Clock::time_point deadline)
{
    constexpr size_t kMostBytesBeforeTheReply = 64 * 1024;
    std::string received;
    while (received.size() <= kMostBytesBeforeTheReply) {
        const int needed =
            received.size() < 16
                ? 0
                : dbus_message_demarshal_bytes_needed(received.data(), static_cast<int>(received.size()));
        if (needed < 0 || static_cast<size_t>(needed) > kMostBytesBeforeTheReply) {
            return nullptr;
        }
        if (needed > 0 && static_cast<size_t>(needed) <= received.size()) {
            DBusMessage *message = dbus_message_demarshal(received.data(), needed, nullptr);
            if (message == nullptr) {
                return nullptr;
            }
            if (dbus_message_get_reply_serial(message) == serial) {
                return message;
            }
            dbus_message_unref(message); // our name, and what the bus tells every client
            received.erase(0, static_cast<size_t>(needed));
            continue;
        }
        if (!receiveMore(peer, received, deadline)) {
            return nullptr;
        }
    }
    return nullptr;
}

// A descriptor that holds the socket a path names now, whatever the path
// names later; -1 where it names no socket.
int pinnedSocket(const std::string &path)
{
    const int pin = open(path.c_str(), O_PATH | O_CLOEXEC);
    struct stat status = {};
    if (pin >= 0 && (fstat(pin, &status) != 0 || !S_ISSOCK(status.st_mode))) {
        close(pin);
        return -1;
    }
    return pin;
}

} // namespace

std::string localBusAddressFrom(std::string_view property)
{
    constexpr std::string_view kTransport = "unix:";
    if (property.size() > kMaxAddressBytes || property.substr(0, kTransport.size()) != kTransport) {
        return {};
    }
    bool hasPlace = false; // path= or abstract=
    bool hasGuid = false;
    std::string_view rest = property.substr(kTransport.size());
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view pair = rest.substr(0, comma);
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            return {};
        }
        const std::string_view key = pair.substr(0, equals);
        const std::string_view value = pair.substr(equals + 1);
        if ((key == "path" || key == "abstract") && !hasPlace) {
            const std::string place = unescapedValue(value);
            if (place.empty() || (key == "path" && place.front() != '/')) {
                return {};
            }
            hasPlace = true;
        } else if (key == "guid" && !hasGuid) {
            if (value.size() != 32 || value.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
                return {};
            }
            hasGuid = true;
        } else {
            return {};
        }
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    return hasPlace ? std::string(property) : std::string();
}

std::string usersOwnBusAddress(std::string_view published, int deadlineMilliseconds)
{
    const std::string address = localBusAddressFrom(published);
    if (address.empty()) {
        return {};
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMilliseconds);
    const std::string_view guid = rawValueOf(address, "guid");
    const std::string guidPart = guid.empty() ? std::string() : ",guid=" + std::string(guid);

    // A path is reached through its pin, which stays open for the life of
    // the process once the bus passes.
    const std::string_view path = rawValueOf(address, "path");
    const bool abstract = path.empty();
    const int pin = abstract ? -1 : pinnedSocket(unescapedValue(path));
    if (!abstract && pin < 0) {
        return {};
    }
    const std::string pinned = kPinnedPrefix + std::to_string(pin);
    const std::string name =
        abstract ? unescapedValue(rawValueOf(address, "abstract")) : pinned.substr(std::strlen("unix:path="));
    Socket peer;
    if (!connectAtOnce(peer, name, abstract) || !listenerIsTheUser(peer) || !answersAsABus(peer, deadline)) {
        if (!abstract) {
            close(pin);
        }
        return {};
    }
    // An abstract name cannot be taken while the user's bus holds it; the
    // pinned name needs no escaping: digits and slashes.
    return abstract ? address : pinned + guidPart;
}

bool isPinnedBusAddress(std::string_view address)
{
    return address.substr(0, std::strlen(kPinnedPrefix)) == kPinnedPrefix;
}

std::string escapedBusAddressValue(std::string_view value)
{
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (const char c : value) {
        if (leftUnescaped(c)) {
            text += c;
        } else {
            text += '%';
            text += hex[static_cast<unsigned char>(c) >> 4];
            text += hex[static_cast<unsigned char>(c) & 0xf];
        }
    }
    return text;
}

std::string accessibilityBusTheSessionNames(std::string_view sessionBus, int deadlineMilliseconds)
{
    const std::string address = localBusAddressFrom(sessionBus);
    if (address.empty()) {
        return {};
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMilliseconds);
    const std::string_view path = rawValueOf(address, "path");
    const bool abstract = path.empty();
    Socket peer;
    if (!connectAtOnce(peer, unescapedValue(abstract ? rawValueOf(address, "abstract") : path), abstract) ||
        !listenerIsTheUser(peer) || !answersAsABus(peer, deadline)) {
        return {};
    }
    // Hello first, as the bus asks of every client; the question goes with
    // it. Nothing is started for it: without a running launcher, no answer.
    DBusMessage *question = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    if (question == nullptr) {
        return {};
    }
    dbus_message_set_auto_start(question, FALSE);
    const std::string hello =
        marshalled(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello"), 1);
    const std::string asked = marshalled(question, 2);
    if (hello.empty() || asked.empty() || !sendAll(peer, "BEGIN\r\n" + hello + asked, deadline)) {
        return {};
    }
    DBusMessage *reply = replyTo(2, peer, deadline);
    if (reply == nullptr) {
        return {};
    }
    std::string answer;
    const char *text = nullptr;
    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
        dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID)) {
        answer = text;
    }
    dbus_message_unref(reply);
    return answer;
}
