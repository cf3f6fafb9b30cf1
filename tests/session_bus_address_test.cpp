// The bus addresses a display publishes: the address property another
// client of the display wrote, and the bus it names.
#include "outside_data/bus_address.h"
#include "start/libdbus_opens_only_checked_buses.h"
#include "support/another_user.h"
#include "support/child_process.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <dbus/dbus.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::literals;

struct AddressCase {
    const char *name;
    std::string property;
    const char *address;
};

void PrintTo(const AddressCase &row, std::ostream *out)
{
    *out << row.name;
}

// The caller's runtime folder goes into a bus address as libdbus itself
// writes a value, or libdbus would not find it again in the address it is
// handed; and what is written reads back as the same folder.
TEST(BusAddressValueTest, IsWrittenAsLibdbusWritesItAndReadsBack)
{
    for (const std::string &value : {"/run/user/1000/bus"s, "/tmp/my bus"s, "/tmp/a,b=c;d"s, "/tmp/100%"s,
                                     "/tmp/\xc3\xa9t\xc3\xa9"s, "/tmp/line\nbreak\x1b[31m"s, "/tmp/-_.\\*AZaz09"s}) {
        char *libdbus = dbus_address_escape_value(value.c_str());
        ASSERT_NE(libdbus, nullptr);
        EXPECT_EQ(escapedBusAddressValue(value), libdbus) << value;
        dbus_free(libdbus);
        EXPECT_EQ(localBusAddressFrom("unix:path=" + escapedBusAddressValue(value)),
                  "unix:path=" + escapedBusAddressValue(value))
            << value;
    }
}

class SessionBusAddressTest : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(SessionBusAddressTest, TakesOneLocalBusAddressOrNothing)
{
    EXPECT_EQ(localBusAddressFrom(GetParam().property), GetParam().address);
}

// What a bus launcher publishes passes whole; anything that could run a
// program, start a bus, reach a host or name two buses counts as none.
INSTANTIATE_TEST_SUITE_P(
    Properties, SessionBusAddressTest,
    ::testing::Values(
        AddressCase{"DbusLaunchPath", "unix:path=/tmp/dbus-Xy12,guid=0123456789abcdef0123456789abcdef",
                    "unix:path=/tmp/dbus-Xy12,guid=0123456789abcdef0123456789abcdef"},
        AddressCase{"DbusLaunchAbstract", "unix:abstract=/tmp/dbus-Xy12,guid=0123456789abcdef0123456789abcdef",
                    "unix:abstract=/tmp/dbus-Xy12,guid=0123456789abcdef0123456789abcdef"},
        AddressCase{"NoTransport", "path=/tmp/a", ""},
        AddressCase{"PathWithoutGuid", "unix:path=/run/user/1000/bus", "unix:path=/run/user/1000/bus"},
        AddressCase{"GuidBeforePath", "unix:guid=0123456789abcdef0123456789abcdef,path=/tmp/b",
                    "unix:guid=0123456789abcdef0123456789abcdef,path=/tmp/b"},
        AddressCase{"EscapedSpace", "unix:path=/tmp/my%20bus", "unix:path=/tmp/my%20bus"},
        AddressCase{"RunsAProgram", "unixexec:path=/usr/bin/touch,argv1=/tmp/ran", ""},
        AddressCase{"Autolaunch", "autolaunch:", ""}, AddressCase{"AutolaunchWithScope", "autolaunch:scope=*user", ""},
        AddressCase{"Launchd", "launchd:env=DBUS_LAUNCHD_SESSION_BUS_SOCKET", ""},
        AddressCase{"Systemd", "systemd:", ""}, AddressCase{"Tcp", "tcp:host=127.0.0.1,port=4000", ""},
        AddressCase{"NonceTcp", "nonce-tcp:host=127.0.0.1,port=4000,noncefile=/tmp/n", ""},
        AddressCase{"UnixRuntime", "unix:runtime=yes", ""}, AddressCase{"UnixTmpdir", "unix:tmpdir=/tmp", ""},
        AddressCase{"UnixDir", "unix:dir=/tmp", ""},
        AddressCase{"TwoAddresses", "unix:path=/tmp/a;unixexec:path=/bin/sh", ""},
        AddressCase{"TrailingSemicolon", "unix:path=/tmp/a;", ""},
        AddressCase{"UnknownKey", "unix:path=/tmp/a,argv1=x", ""},
        AddressCase{"PathAndAbstract", "unix:path=/tmp/a,abstract=/tmp/b", ""},
        AddressCase{"PathTwice", "unix:path=/tmp/a,path=/tmp/b", ""},
        AddressCase{"GuidTwice",
                    "unix:path=/tmp/a,guid=0123456789abcdef0123456789abcdef,"
                    "guid=0123456789abcdef0123456789abcdef",
                    ""},
        AddressCase{"GuidTooShort", "unix:path=/tmp/a,guid=0123", ""},
        AddressCase{"GuidUpperCase", "unix:path=/tmp/a,guid=0123456789ABCDEF0123456789ABCDEF", ""},
        AddressCase{"RelativePath", "unix:path=bus", ""}, AddressCase{"EmptyPath", "unix:path=", ""},
        AddressCase{"EmptyAbstractName", "unix:abstract=", ""}, AddressCase{"OnlyTransport", "unix:", ""},
        AddressCase{"KeyWithoutValue", "unix:path", ""}, AddressCase{"BadEscape", "unix:path=/tmp/%zz", ""},
        AddressCase{"CutEscape", "unix:path=/tmp/%2", ""}, AddressCase{"EscapedNul", "unix:path=/tmp/a%00b", ""},
        AddressCase{"UnescapedSpace", "unix:path=/tmp/my bus", ""},
        AddressCase{"UpperCaseTransport", "UNIX:path=/tmp/a", ""},
        AddressCase{"Oversized", "unix:path=/" + std::string(2000, 'a'), ""},
        // Read as a C string, it would name another bus.
        AddressCase{"NulInside", "unix:path=/tmp/a\0unix:path=/tmp/b"s, ""}, AddressCase{"Empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// The buses a display names, met as libdbus would meet them: real
// dbus-daemons for the user's own buses, and sockets that are no bus.
class UsersOwnBusTest : public ::testing::Test
{
  protected:
    // A dbus-daemon of this test's own at ADDRESS, started through
    // AS_USER (a command that runs the rest as someone else), if given; its
    // process id.
    pid_t startBus(const std::string &name, const std::string &address, std::vector<std::string> asUser = {})
    {
        const auto directory = scratch.path() / name;
        std::filesystem::create_directories(directory);
        std::vector<std::string> command = std::move(asUser);
        command.insert(command.end(),
                       {"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1", "--address=" + address});
        buses.push_back(
            std::make_unique<ChildProcess>(command, Environment{{"PATH", "/usr/bin:/bin"}}, directory, directory));
        ChildProcess &bus = *buses.back();
        if (!waitUntil([&] { return bus.standardOutput().find('\n') != std::string::npos || !bus.isRunning(); }) ||
            !bus.isRunning()) {
            throw std::runtime_error("dbus-daemon did not start: " + bus.standardError());
        }
        return bus.pid();
    }

    // A folder of user 65534's own, as its runtime folder would be, in
    // NOBODY's folder that every user can reach.
    static std::filesystem::path folderOfItsOwn(const AnotherUser &nobody)
    {
        const auto directory = nobody.folder() / "nobody";
        std::filesystem::create_directories(directory);
        if (chown(directory.c_str(), 65534, 65534) != 0) {
            throw std::runtime_error(std::string("cannot hand a folder to user 65534: ") + std::strerror(errno));
        }
        std::filesystem::permissions(directory, std::filesystem::perms(0700));
        return directory;
    }

    // The address the bus started last says it listens on.
    std::string lastBusAddress() const
    {
        const std::string printed = buses.back()->standardOutput();
        return printed.substr(0, printed.find('\n'));
    }

    // A listening socket at PATH, and what accepts on it.
    int listenAt(const std::filesystem::path &path, int queue)
    {
        sockaddr_un place = {};
        place.sun_family = AF_UNIX;
        std::strncpy(place.sun_path, path.c_str(), sizeof place.sun_path - 1);
        const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr *>(&place), sizeof place) != 0 ||
            listen(listener, queue) != 0) {
            throw std::runtime_error("cannot listen at " + path.string() + ": " + std::strerror(errno));
        }
        sockets.push_back(listener);
        return listener;
    }

    // Connects to PATH as a client; the descriptor, or -1.
    int connectTo(const std::string &path)
    {
        sockaddr_un place = {};
        place.sun_family = AF_UNIX;
        std::strncpy(place.sun_path, path.c_str(), sizeof place.sun_path - 1);
        const int peer = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (connect(peer, reinterpret_cast<const sockaddr *>(&place), sizeof place) != 0) {
            close(peer);
            return -1;
        }
        sockets.push_back(peer);
        return peer;
    }

    ~UsersOwnBusTest() override
    {
        for (std::thread &answerer : answerers) {
            answerer.join();
        }
        for (const int descriptor : sockets) {
            close(descriptor);
        }
    }

    TemporaryDirectory scratch;
    std::vector<std::unique_ptr<ChildProcess>> buses;
    std::vector<int> sockets;
    std::vector<std::thread> answerers;
};

pid_t listenerOf(int peer)
{
    ucred credentials = {};
    socklen_t length = sizeof credentials;
    return getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 ? credentials.pid : -1;
}

// Far longer than a bus takes to answer on a loaded machine; the program's
// own bound is shorter.
constexpr int kGenerousDeadline = 10000;

TEST_F(UsersOwnBusTest, TheUsersOwnBusIsTakenAndItsSocketPinnedAgainstASwappedLink)
{
    const pid_t checked = startBus("checked", "unix:path=" + (scratch.path() / "checked-bus").string());
    const pid_t swappedIn = startBus("swapped-in", "unix:path=" + (scratch.path() / "other-bus").string());
    const auto link = scratch.path() / "link";
    std::filesystem::create_symlink(scratch.path() / "checked-bus", link);

    const std::string address = usersOwnBusAddress("unix:path=" + link.string(), kGenerousDeadline);
    const std::string pinnedPrefix = "unix:path=/proc/self/fd/";
    ASSERT_EQ(address.rfind(pinnedPrefix, 0), 0u) << address;

    // Another user's link points elsewhere once the check is done.
    std::filesystem::create_symlink(scratch.path() / "other-bus", scratch.path() / "new-link");
    std::filesystem::rename(scratch.path() / "new-link", link);
    const int peer = connectTo(address.substr(std::strlen("unix:path=")));
    ASSERT_GE(peer, 0) << std::strerror(errno);
    EXPECT_EQ(listenerOf(peer), checked) << "connected to the bus swapped in (" << swappedIn << ")";
}

TEST_F(UsersOwnBusTest, AnAbstractNameOfTheUsersOwnBusIsTakenAsPublished)
{
    const std::string listening = "unix:abstract=" + (scratch.path() / "abstract-bus").string();
    startBus("abstract", listening);
    const std::string published = lastBusAddress();
    EXPECT_EQ(usersOwnBusAddress(published, kGenerousDeadline), published);
}

// Each socket type has abstract names of its own: another user listening on
// the same name with another type takes nothing from the user's bus.
TEST_F(UsersOwnBusTest, AnotherUsersSocketOfAnotherTypeOnTheSameNameChangesNothing)
{
    if (!AnotherUser::canBePlayed()) {
        GTEST_SKIP() << "listening as another user needs root";
    }
    const std::string name = (scratch.path() / "abstract-bus").string();
    startBus("abstract", "unix:abstract=" + name);
    const std::string published = lastBusAddress();
    const AnotherUser nobody;
    ChildProcess squatter(AnotherUser::running({"/usr/bin/python3", "-c",
                                                "import signal, socket, sys\n"
                                                "s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)\n"
                                                "s.bind('\\0' + sys.argv[1])\n"
                                                "s.listen(16)\n"
                                                "print('ready', flush=True)\n"
                                                "signal.pause()\n",
                                                name}),
                          {{"PATH", "/usr/bin:/bin"}}, nobody.folder(), scratch.path());
    ASSERT_TRUE(waitUntil([&] { return squatter.standardOutput() == "ready\n" || !squatter.isRunning(); }) &&
                squatter.isRunning())
        << squatter.standardError();
    EXPECT_EQ(usersOwnBusAddress(published, kGenerousDeadline), published);
    squatter.sendSignal(SIGTERM);
}

// A bus another user listens on answers root's handshake like the user's
// own: only the listener's user id tells them apart.
TEST_F(UsersOwnBusTest, AnotherUsersBusCountsAsNone)
{
    if (!AnotherUser::canBePlayed()) {
        GTEST_SKIP() << "starting a bus as another user needs root";
    }
    const AnotherUser nobody;
    const auto directory = folderOfItsOwn(nobody);
    const std::vector<std::string> asNobody = AnotherUser::running({});
    startBus("nobody", "unix:path=" + (directory / "bus").string(), asNobody);
    const std::string published = lastBusAddress();
    ASSERT_NE(published, "");
    EXPECT_EQ(usersOwnBusAddress(published, kGenerousDeadline), "")
        << "the bus of user 65534 at " << published << " was taken";

    startBus("nobody-abstract", "unix:abstract=" + (directory / "abstract-bus").string(), asNobody);
    const std::string abstract = lastBusAddress();
    EXPECT_EQ(usersOwnBusAddress(abstract, kGenerousDeadline), "")
        << "the bus of user 65534 at " << abstract << " was taken";
}

// Another user never hears of the check: its sockets, at a path or an
// abstract name, are not connected to at all. Its listener never accepts,
// and counts what waits in its queues when told to stop.
TEST_F(UsersOwnBusTest, AnotherUsersSocketIsNeverConnectedTo)
{
    if (!AnotherUser::canBePlayed()) {
        GTEST_SKIP() << "listening as another user needs root";
    }
    const AnotherUser nobody;
    const auto directory = folderOfItsOwn(nobody);
    const std::string path = (directory / "bus").string();
    const std::string abstract = (directory / "abstract-bus").string();
    const char *listener = "import os, signal, socket, sys\n"
                           "queues = []\n"
                           "for name in (sys.argv[1], '\\0' + sys.argv[2]):\n"
                           "    s = socket.socket(socket.AF_UNIX)\n"
                           "    s.bind(name)\n"
                           "    s.listen(16)\n"
                           "    s.setblocking(False)\n"
                           "    queues.append(s)\n"
                           "def count(*_):\n"
                           "    waiting = 0\n"
                           "    for s in queues:\n"
                           "        try:\n"
                           "            while s.accept():\n"
                           "                waiting += 1\n"
                           "        except BlockingIOError:\n"
                           "            pass\n"
                           "    print(waiting, flush=True)\n"
                           "    os._exit(0)\n"
                           "signal.signal(signal.SIGTERM, count)\n"
                           "print('ready', flush=True)\n"
                           "while True:\n"
                           "    signal.pause()\n";
    ChildProcess others(AnotherUser::running({"/usr/bin/python3", "-c", listener, path, abstract}),
                        {{"PATH", "/usr/bin:/bin"}}, directory, scratch.path());
    ASSERT_TRUE(waitUntil([&] { return others.standardOutput() == "ready\n" || !others.isRunning(); }) &&
                others.isRunning())
        << others.standardError();

    for (const std::string &address : {"unix:path=" + path, "unix:abstract=" + abstract}) {
        EXPECT_EQ(usersOwnBusAddress(address, kGenerousDeadline), "") << address;
        EXPECT_EQ(accessibilityBusTheSessionNames(address, kGenerousDeadline), "") << address;
    }
    others.sendSignal(SIGTERM);
    ASSERT_TRUE(others.waitForExit(kPatience).has_value());
    EXPECT_EQ(others.standardOutput(), "ready\n0\n") << "connections made to another user's sockets";
}

// libdbus opens buses by address through the program's gate. Each of its
// three rules alone, with the others in place.
class LibdbusGateTest : public UsersOwnBusTest
{
  protected:
    // The connection's socket, or -1 where the open failed; ERROR says why.
    int opened(const std::string &address)
    {
        DBusError error;
        dbus_error_init(&error);
        DBusConnection *connection = dbus_connection_open_private(address.c_str(), &error);
        refusal = dbus_error_is_set(&error) ? error.name : "";
        dbus_error_free(&error);
        if (connection == nullptr) {
            return -1;
        }
        connections.push_back(connection);
        int socket = -1;
        return dbus_connection_get_socket(connection, &socket) ? socket : -1;
    }

    ~LibdbusGateTest() override
    {
        for (DBusConnection *connection : connections) {
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
        }
        letLibdbusOpenOnlyCheckedBuses({}, {});
    }

    std::string refusal;
    std::vector<DBusConnection *> connections;
};

// Where the session's launcher named the accessibility bus, whatever else
// Qt asks libdbus to open (Qt 6.4 reads the root window's AT_SPI_BUS again
// itself, and a client may have written anything there since) opens that
// bus, at a path or an abstract name; what the caller gave opens as given.
TEST_F(LibdbusGateTest, AnyOtherAddressOpensTheSessionsAccessibilityBus)
{
    const pid_t session = startBus("session", "unix:path=" + (scratch.path() / "session-bus").string());
    const std::string sessionAddress = lastBusAddress();
    for (const std::string &listening : {"unix:path=" + (scratch.path() / "a11y-bus").string(),
                                         "unix:abstract=" + (scratch.path() / "a11y-abstract").string()}) {
        const pid_t accessibility = startBus("a11y" + std::to_string(buses.size()), listening);
        const std::string checked = usersOwnBusAddress(lastBusAddress(), kGenerousDeadline);
        ASSERT_NE(checked, "") << listening;
        letLibdbusOpenOnlyCheckedBuses({sessionAddress}, {}, checked);
        for (const std::string &other : {std::string("nonsense"), std::string("unix:path=/nonexistent/bus"),
                                         std::string("unixexec:path=/bin/true")}) {
            const int socket = opened(other);
            ASSERT_GE(socket, 0) << other << ": " << refusal;
            EXPECT_EQ(listenerOf(socket), accessibility) << other << " with " << listening;
        }
        const int given = opened(sessionAddress);
        ASSERT_GE(given, 0) << refusal;
        EXPECT_EQ(listenerOf(given), session) << "the caller's session bus went elsewhere";
    }
}

// Qt 6.4 reads the root window's AT_SPI_BUS again itself: the text the start
// checked opens the socket it checked, whatever the path names by then.
TEST_F(LibdbusGateTest, TheTextThatWasCheckedOpensTheCheckedSocket)
{
    const pid_t checked = startBus("checked", "unix:path=" + (scratch.path() / "checked-bus").string());
    const pid_t swappedIn = startBus("swapped-in", "unix:path=" + (scratch.path() / "other-bus").string());
    const auto link = scratch.path() / "link";
    std::filesystem::create_symlink(scratch.path() / "checked-bus", link);
    const std::string published = "unix:path=" + link.string();
    const std::string pinned = usersOwnBusAddress(published, kGenerousDeadline);
    ASSERT_NE(pinned, "");
    std::filesystem::create_symlink(scratch.path() / "other-bus", scratch.path() / "new-link");
    std::filesystem::rename(scratch.path() / "new-link", link);

    letLibdbusOpenOnlyCheckedBuses({}, {{published, pinned}});
    const int socket = opened(published);
    ASSERT_GE(socket, 0) << refusal;
    EXPECT_EQ(listenerOf(socket), checked) << "opened the bus swapped in (" << swappedIn << ")";
}

// What the gate lets through unchecked must still end at one of the user's
// own processes: here as though the start's check had pinned another
// user's socket.
TEST_F(LibdbusGateTest, AnotherUsersSocketLetThroughIsClosedBeforeAWordIsSaid)
{
    if (!AnotherUser::canBePlayed()) {
        GTEST_SKIP() << "starting a bus as another user needs root";
    }
    const AnotherUser nobody;
    const auto directory = folderOfItsOwn(nobody);
    startBus("nobody", "unix:path=" + (directory / "bus").string(), AnotherUser::running({}));
    ASSERT_NE(lastBusAddress(), "");
    const int pin = open((directory / "bus").c_str(), O_PATH | O_CLOEXEC);
    ASSERT_GE(pin, 0) << std::strerror(errno);
    sockets.push_back(pin);
    const std::string pinned = "unix:path=/proc/self/fd/" + std::to_string(pin);

    letLibdbusOpenOnlyCheckedBuses({}, {{pinned, pinned}});
    EXPECT_LT(opened(pinned), 0) << "the bus of user 65534 was opened";
    EXPECT_EQ(refusal, DBUS_ERROR_ACCESS_DENIED);
}

// An abstract name the start checked can change hands; whoever holds it
// now, with a queue that never moves, must not keep the start waiting.
TEST_F(LibdbusGateTest, ACheckedAbstractNameIsCheckedAgain)
{
    const std::string name = (scratch.path() / "abstract-bus").string();
    startBus("abstract", "unix:abstract=" + name);
    const std::string address = lastBusAddress();
    ASSERT_EQ(usersOwnBusAddress(address, kGenerousDeadline), address);
    buses.back()->stop();
    // The name taken again, its queue full.
    sockaddr_un place = {};
    place.sun_family = AF_UNIX;
    std::memcpy(place.sun_path + 1, name.c_str(), name.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    const int squatter = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockets.push_back(squatter);
    ASSERT_TRUE(waitUntil([&] { return bind(squatter, reinterpret_cast<const sockaddr *>(&place), length) == 0; }))
        << std::strerror(errno);
    ASSERT_EQ(listen(squatter, 0), 0) << std::strerror(errno);
    const int filler = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockets.push_back(filler);
    connect(filler, reinterpret_cast<const sockaddr *>(&place), length);

    letLibdbusOpenOnlyCheckedBuses({}, {{address, address}});
    // In a child of its own, so that a connect that waits for good fails
    // the test rather than holding it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(opened(address) < 0 ? 0 : 1);
    }
    int status = 0;
    const bool ended = waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(ended) << "opening the name another socket now holds kept waiting";
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the name was opened";
}

// The caller's own addresses open as given; any other is checked first.
TEST_F(LibdbusGateTest, OnlyTheCallersOwnAddressesSkipTheCheck)
{
    const auto path = scratch.path() / "never-answers";
    listenAt(path, 16);
    const std::string silent = "unix:path=" + path.string();

    letLibdbusOpenOnlyCheckedBuses({}, {});
    EXPECT_LT(opened(silent), 0) << "a socket that never answers was opened unchecked";
    EXPECT_EQ(refusal, DBUS_ERROR_BAD_ADDRESS);

    letLibdbusOpenOnlyCheckedBuses({silent}, {});
    EXPECT_GE(opened(silent), 0) << "the caller's own address was refused: " << refusal;
}

// The accessibility bus launcher's answer on the session bus, read as
// libdbus marshals the question; none where no launcher runs, and none is
// started for the question (the bus's service files name the real one).
TEST_F(UsersOwnBusTest, TheSessionsLauncherIsAskedAndNothingIsStarted)
{
    startBus("session", "unix:path=" + (scratch.path() / "session-bus").string());
    const std::string session = lastBusAddress();
    EXPECT_EQ(accessibilityBusTheSessionNames(session, kGenerousDeadline), "");

    const std::string named = "unix:path=/run/user/1000/at-spi/bus_0,guid=0123456789abcdef0123456789abcdef";
    ChildProcess launcher({FAKE_A11Y_LAUNCHER_PATH, named}, {{"DBUS_SESSION_BUS_ADDRESS", session}}, scratch.path(),
                          scratch.path());
    ASSERT_TRUE(waitUntil([&] { return launcher.standardOutput() == "ready\n" || !launcher.isRunning(); }) &&
                launcher.isRunning())
        << "the launcher did not start: " << launcher.standardError();
    EXPECT_EQ(accessibilityBusTheSessionNames(session, kGenerousDeadline), named);
    // Never from a transport that names no local socket.
    EXPECT_EQ(accessibilityBusTheSessionNames("tcp:host=127.0.0.1,port=1", kGenerousDeadline), "");
}

// What is not a bus that answers counts as none, and is left at once or at
// the deadline, never waited on.
enum class NotABus { NeverAnswers, FullQueue, AnswersSomethingElse, NothingListens, RegularFile, Missing };

struct NotABusCase {
    const char *name;
    NotABus what;
};

void PrintTo(const NotABusCase &row, std::ostream *out)
{
    *out << row.name;
}

class NotABusTest : public UsersOwnBusTest, public ::testing::WithParamInterface<NotABusCase>
{
};

TEST_P(NotABusTest, CountsAsNoBus)
{
    const auto path = scratch.path() / "socket";
    switch (GetParam().what) {
    case NotABus::NeverAnswers:
        listenAt(path, 16);
        break;
    case NotABus::FullQueue:
        listenAt(path, 0);
        connectTo(path);
        connectTo(path);
        break;
    case NotABus::AnswersSomethingElse: {
        // As an ssh-agent or a web server would: a line, not "OK <guid>".
        const int listener = listenAt(path, 16);
        answerers.emplace_back([listener] {
            pollfd waiting = {listener, POLLIN, 0};
            const int client =
                poll(&waiting, 1, static_cast<int>(kPatience.count())) == 1 ? accept(listener, nullptr, nullptr) : -1;
            if (client >= 0) {
                const char line[] = "SSH-2.0-OpenSSH_9.2\r\n";
                send(client, line, sizeof line - 1, MSG_NOSIGNAL);
                char ignored[256];
                while (recv(client, ignored, sizeof ignored, 0) > 0) {
                }
                close(client);
            }
        });
        break;
    }
    case NotABus::NothingListens:
        close(listenAt(path, 16));
        sockets.pop_back();
        break;
    case NotABus::RegularFile:
        std::ofstream(path) << "unix:path=/tmp/bus\n";
        break;
    case NotABus::Missing:
        break;
    }
    EXPECT_EQ(usersOwnBusAddress("unix:path=" + path.string(), 300), "");
    EXPECT_EQ(accessibilityBusTheSessionNames("unix:path=" + path.string(), 300), "");
}

INSTANTIATE_TEST_SUITE_P(Sockets, NotABusTest,
                         ::testing::Values(NotABusCase{"NeverAnswers", NotABus::NeverAnswers},
                                           NotABusCase{"FullQueue", NotABus::FullQueue},
                                           NotABusCase{"AnswersSomethingElse", NotABus::AnswersSomethingElse},
                                           NotABusCase{"NothingListens", NotABus::NothingListens},
                                           NotABusCase{"RegularFile", NotABus::RegularFile},
                                           NotABusCase{"Missing", NotABus::Missing}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
