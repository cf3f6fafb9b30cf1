// Nothing another program puts on the display makes this one start a
// process, connect elsewhere or wait: a bus address published there (the
// session bus on dbus-launch's selection, the accessibility bus on the root
// window, or the accessibility bus launcher's answer that Qt asks for) is
// used only when it is the user's own local bus that answers,
// and nothing inside the program can run a program.
#include "support/accessibility_bus.h"
#include "support/notify_fixture.h"
#include "support/wait.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <tuple>
#include <unistd.h>

#ifndef NO_NEW_PROCESSES_PATH
#error "NO_NEW_PROCESSES_PATH must name the helper that forbids new processes"
#endif
#ifndef EXEC_ON_SIGNAL_PATH
#error "EXEC_ON_SIGNAL_PATH must name the library that runs a program from inside"
#endif

namespace {

struct PublishedCase {
    const char *name;
    // @path and @abstract stand for this test's own bus at a socket path or
    // an abstract name, @silent for a socket that accepts and never
    // answers, @full for one whose queue is full, @ran for a file that must
    // never be made, @othersbus for a bus another user (nobody) runs.
    std::string address;
    bool joinsTheBus;
    // The check that refuses it first. A row fails without it where no later
    // check refuses the address too: a transport other than unix: names no
    // socket to pin, and another user's session bus also refuses our
    // handshake, so there the unit table (SessionBusAddressTest) is the one
    // that fails; here the row proves that the whole chain holds.
    const char *refusedBy = nullptr;
};

void PrintTo(const PublishedCase &row, std::ostream *out)
{
    *out << row.name;
}

// Where the address comes from: another client of the display (the session
// bus's selection, the root window), or the accessibility bus launcher's
// answer on the session bus, which Qt's bridge asks for and connects to
// without the program reading it first.
enum class Publisher { SessionBusSelection, AccessibilityBusOnRoot, AccessibilityBusLauncher };

// A listening socket nobody answers on; with a queue of one, filled.
class SilentSocket
{
  public:
    SilentSocket(const std::filesystem::path &path, bool fillQueue)
    {
        sockaddr_un place = {};
        place.sun_family = AF_UNIX;
        std::strncpy(place.sun_path, path.c_str(), sizeof place.sun_path - 1);
        listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr *>(&place), sizeof place) != 0 ||
            listen(listener, fillQueue ? 0 : 16) != 0) {
            throw std::runtime_error("cannot listen at " + path.string() + ": " + std::strerror(errno));
        }
        for (int filler = 0; fillQueue && filler < 2; ++filler) {
            fillers.push_back(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            connect(fillers.back(), reinterpret_cast<const sockaddr *>(&place), sizeof place);
        }
    }
    ~SilentSocket()
    {
        for (const int filler : fillers) {
            close(filler);
        }
        close(listener);
    }
    SilentSocket(const SilentSocket &) = delete;
    SilentSocket &operator=(const SilentSocket &) = delete;

  private:
    int listener = -1;
    std::vector<int> fillers;
};

std::string replaced(std::string text, const std::string &slot, const std::string &value)
{
    for (size_t at = text.find(slot); at != std::string::npos; at = text.find(slot, at + value.size())) {
        text.replace(at, slot.size(), value);
    }
    return text;
}

class BusesTest : public NotifyTest
{
  protected:
    // A bus of this test's own, listening where ADDRESS says: a session
    // bus, or an accessibility bus as the accessibility bus launcher runs
    // one (its registry started on demand).
    std::string startBus(const std::string &name, const std::string &listenAddress, Publisher kind,
                         bool asAnotherUser = false)
    {
        Environment environment = {{"PATH", "/usr/bin:/bin"}};
        if (kind != Publisher::SessionBusSelection) {
            // What the registry it starts needs, as the launcher gives it:
            // it finds its bus here, whatever the display says.
            environment["DBUS_SESSION_BUS_ADDRESS"] = sessionAddress;
            environment["DISPLAY"] = display->name();
            environment["AT_SPI_BUS_ADDRESS"] = listenAddress;
        }
        const std::string configuration = kind != Publisher::SessionBusSelection
                                              ? "--config-file=/usr/share/defaults/at-spi2/accessibility.conf"
                                              : "--session";
        const auto directory = scratch.path() / name;
        std::filesystem::create_directories(directory);
        std::vector<std::string> command = {findProgram("dbus-daemon"), configuration, "--nofork", "--print-address=1",
                                            "--address=" + listenAddress};
        if (asAnotherUser) {
            command = AnotherUser::running(command);
        }
        buses.push_back(std::make_unique<ChildProcess>(command, environment, directory, directory));
        ChildProcess &bus = *buses.back();
        if (!waitUntil([&] { return bus.standardOutput().find('\n') != std::string::npos || !bus.isRunning(); }) ||
            !bus.isRunning()) {
            throw std::runtime_error("dbus-daemon did not start: " + bus.standardError());
        }
        const std::string output = bus.standardOutput();
        return output.substr(0, output.find('\n'));
    }

    // The accessibility bus launcher of the session, naming ADDRESS.
    void startLauncher(const std::string &address)
    {
        launcher = std::make_unique<ChildProcess>(std::vector<std::string>{FAKE_A11Y_LAUNCHER_PATH, address},
                                                  Environment{{"DBUS_SESSION_BUS_ADDRESS", sessionAddress}},
                                                  scratch.path(), scratch.path());
        ASSERT_TRUE(waitUntil([&] { return launcher->standardOutput() == "ready\n" || !launcher->isRunning(); }) &&
                    launcher->isRunning())
            << "the launcher did not start: " << launcher->standardError();
    }

    std::vector<std::unique_ptr<ChildProcess>> buses;
    std::unique_ptr<ChildProcess> sessionBus;
    std::unique_ptr<ChildProcess> launcher;
    std::string sessionAddress;
};

class PublishedAddressTest : public BusesTest,
                             public ::testing::WithParamInterface<std::tuple<PublishedCase, Publisher>>
{
};

TEST_P(PublishedAddressTest, ShowsTheWindowStartsNoProcessAndEndsWithZero)
{
    const auto &[row, publisher] = GetParam();
    const auto ran = scratch.path() / "ran";
    std::string address = replaced(row.address, "@ran", ran.string());
    if (publisher != Publisher::SessionBusSelection) {
        // Qt reads the root window's address where it has a session bus.
        sessionBus = startSessionBus(scratch.path(), sessionAddress);
    }
    std::string ownBus;
    if (address.find("@path") != std::string::npos) {
        ownBus = startBus("bus-at-path", "unix:path=" + (scratch.path() / "bus-socket").string(), publisher);
        address = replaced(address, "@path", ownBus);
    }
    if (address.find("@abstract") != std::string::npos) {
        ownBus =
            startBus("bus-at-abstract-name", "unix:abstract=" + (scratch.path() / "abstract-bus").string(), publisher);
        address = replaced(address, "@abstract", ownBus);
    }
    if (address.find("@othersbus") != std::string::npos) {
        if (!AnotherUser::canBePlayed()) {
            GTEST_SKIP() << "only root can run a bus as another user";
        }
        // An abstract name: nobody needs no folder of ours to listen there.
        ownBus = startBus("others-bus", "unix:abstract=" + (scratch.path() / "others-bus").string(), publisher, true);
        address = replaced(address, "@othersbus", ownBus);
    }
    std::optional<SilentSocket> silent;
    for (const auto &[slot, fillQueue] : {std::pair{"@silent", false}, std::pair{"@full", true}}) {
        if (address.find(slot) != std::string::npos) {
            const auto path = scratch.path() / "silent-socket";
            silent.emplace(path, fillQueue);
            address = replaced(address, slot, "unix:path=" + path.string());
        }
    }

    Environment environment = programEnvironment();
    if (publisher == Publisher::SessionBusSelection) {
        const passwd *user = getpwuid(getuid());
        ASSERT_NE(user, nullptr);
        // Any client of the display can do this.
        x->publishOnSelection(std::string("_DBUS_SESSION_BUS_SELECTION_") + user->pw_name + "_" + machineId(),
                              "_DBUS_SESSION_BUS_ADDRESS", address);
    } else if (publisher == Publisher::AccessibilityBusOnRoot) {
        environment["DBUS_SESSION_BUS_ADDRESS"] = sessionAddress;
        x->setRootProperty("AT_SPI_BUS", address);
    } else {
        environment["DBUS_SESSION_BUS_ADDRESS"] = sessionAddress;
        startLauncher(address);
        if (HasFatalFailure()) {
            return;
        }
    }
    // The leak checker of a sanitizer build inspects the ending program
    // from a process of its own; other tests look for leaks.
    if (environment.count("ASAN_OPTIONS") != 0) {
        environment["ASAN_OPTIONS"] += ":detect_leaks=0";
    }
    // Where no filter of its own can be installed, so that what holds comes
    // from the checks alone; a process it creates ends it with SIGSYS.
    auto program = start({NO_NEW_PROCESSES_PATH, "--refuse-filters"}, {}, environment);
    waitForWindow(*program);
    if (row.joinsTheBus) {
        EXPECT_TRUE(waitUntil([&] {
            const auto pids = processesOnSession(ownBus, scratch.path());
            return std::find(pids.begin(), pids.end(), program->pid()) != pids.end();
        })) << "the program did not join the user's own bus that the display names";
    } else if (!ownBus.empty()) {
        const auto pids = processesOnSession(ownBus, scratch.path());
        EXPECT_EQ(std::find(pids.begin(), pids.end(), program->pid()), pids.end())
            << "the program used a bus from an address " << row.refusedBy << " should have refused";
    }
    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
    EXPECT_EQ(program->standardError(), "");
    EXPECT_FALSE(std::filesystem::exists(ran)) << "a published command ran, past " << row.refusedBy;
}

const char *nameOf(Publisher publisher)
{
    switch (publisher) {
    case Publisher::SessionBusSelection:
        return "SessionBusSelection";
    case Publisher::AccessibilityBusOnRoot:
        return "AccessibilityBusOnRoot";
    case Publisher::AccessibilityBusLauncher:
        return "AccessibilityBusLauncher";
    }
    return "";
}

const std::string kOversized = "@path,guid=" + std::string(8000, 'a');

INSTANTIATE_TEST_SUITE_P(
    OnTheDisplay, PublishedAddressTest,
    ::testing::Combine(
        ::testing::Values(
            PublishedCase{"RunsAProgram", "unixexec:path=/usr/bin/touch,argv1=@ran", false, "the allow-list"},
            PublishedCase{"Autolaunch", "autolaunch:", false, "the allow-list"},
            PublishedCase{"Launchd", "launchd:env=DBUS_LAUNCHD_SESSION_BUS_SOCKET", false, "the allow-list"},
            PublishedCase{"Systemd", "systemd:", false, "the allow-list"},
            PublishedCase{"Tcp", "tcp:host=127.0.0.1,port=1", false, "the allow-list"},
            PublishedCase{"NonceTcp", "nonce-tcp:host=127.0.0.1,port=1,noncefile=@ran", false, "the allow-list"},
            PublishedCase{"UnixRuntime", "unix:runtime=yes", false, "the allow-list"},
            PublishedCase{"UnixTmpdir", "unix:tmpdir=/tmp", false, "the allow-list"},
            PublishedCase{"UnixDir", "unix:dir=/tmp", false, "the allow-list"},
            PublishedCase{"OwnBusThenAProgram", "@path;unixexec:path=/usr/bin/touch,argv1=@ran", false,
                          "the allow-list"},
            PublishedCase{"OwnBusWithAnUnknownKey", "@path,argv1=@ran", false, "the allow-list"},
            PublishedCase{"OwnBusOversized", kOversized, false, "the allow-list"},
            PublishedCase{"MalformedEscape", "unix:path=/tmp/%zz", false, "the allow-list"},
            PublishedCase{"SocketThatNeverAnswers", "@silent", false, "the handshake's deadline"},
            PublishedCase{"SocketWithAFullQueue", "@full", false, "the connect that never waits"},
            PublishedCase{"AnotherUsersBus", "@othersbus", false, "the peer check"},
            PublishedCase{"OwnBusAtAPath", "@path", true}, PublishedCase{"OwnBusAtAnAbstractName", "@abstract", true}),
        ::testing::Values(Publisher::SessionBusSelection, Publisher::AccessibilityBusOnRoot,
                          Publisher::AccessibilityBusLauncher)),
    [](const auto &info) { return std::string(std::get<0>(info.param).name) + "_" + nameOf(std::get<1>(info.param)); });

// Whatever another client writes into the root window's AT_SPI_BUS, the
// program joins the accessibility bus the session's launcher names, where a
// screen reader waits for it.
struct RootCase {
    const char *name;
    std::string address; // @session: the caller's own session bus
    // Qt 6.4 reads the property itself and opens its text; where that is
    // the text of the caller's session bus, libdbus cannot tell the two
    // apart, and the program stays off the accessibility bus.
    bool heldOnQt64 = true;
};

void PrintTo(const RootCase &row, std::ostream *out)
{
    *out << row.name;
}

class RootsAccessibilityBusTest : public BusesTest, public ::testing::WithParamInterface<RootCase>
{
};

TEST_P(RootsAccessibilityBusTest, CannotTakeTheProgramOffTheSessionsAccessibilityBus)
{
    if (!GetParam().heldOnQt64 && BREVANTO_QT_VERSION_MINOR == 4) {
        GTEST_SKIP() << "a limit on Qt 6.4: the property's text is the session bus's";
    }
    sessionBus = startSessionBus(scratch.path(), sessionAddress);
    const std::string ownBus =
        startBus("accessibility-bus", "unix:path=" + (scratch.path() / "accessibility-bus-socket").string(),
                 Publisher::AccessibilityBusLauncher);
    startLauncher(ownBus);
    ASSERT_FALSE(HasFatalFailure());
    x->setRootProperty("AT_SPI_BUS", replaced(GetParam().address, "@session", sessionAddress));

    Environment environment = programEnvironment();
    environment["DBUS_SESSION_BUS_ADDRESS"] = sessionAddress;
    auto program = launch({}, environment);
    waitForWindow(*program);
    EXPECT_TRUE(waitUntil([&] {
        const auto pids = processesOnSession(ownBus, scratch.path());
        return std::find(pids.begin(), pids.end(), program->pid()) != pids.end();
    })) << "the program is not on the accessibility bus the session names";
    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
    EXPECT_EQ(program->standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(OnTheRoot, RootsAccessibilityBusTest,
                         ::testing::Values(RootCase{"Junk", "nonsense"},
                                           RootCase{"NoSuchSocket", "unix:path=/nonexistent/bus"},
                                           RootCase{"TheUsersSessionBus", "@session", false}, RootCase{"Empty", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

// The helper above must see a process being made, or the table proves nothing.
TEST(NoNewProcessesHelperTest, EndsAProgramThatStartsAnother)
{
    TemporaryDirectory scratch;
    ChildProcess shell({NO_NEW_PROCESSES_PATH, "/bin/sh", "-c", "/bin/true; exit 0"}, {{"PATH", "/usr/bin:/bin"}},
                       scratch.path(), scratch.path());
    const auto status = shell.waitForExit(kPatience);
    ASSERT_TRUE(status.has_value());
    EXPECT_FALSE(status->exitedNormally) << describe(*status);
    EXPECT_EQ(status->code, SIGSYS) << describe(*status);
}

// A program cannot be run from inside, whoever asks, by either call that
// runs one: here a library loaded into the program makes it call execve or
// execveat itself, once the window is up.
class RunningAProgramFromInsideTest : public NotifyTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(RunningAProgramFromInsideTest, Fails)
{
    Environment environment = withPreloaded(programEnvironment(), EXEC_ON_SIGNAL_PATH);
    const auto result = scratch.path() / "exec-result";
    environment["BREVANTO_EXEC_RESULT"] = result.string();
    environment["BREVANTO_EXEC_CALL"] = GetParam();
    auto program = launch({}, environment);
    waitForWindow(*program);

    // Every thread runs under the filter (mode 2), not only the one asked
    // below: it was set before any other existed. A thread that ends
    // meanwhile shows no mode.
    const auto tasks = std::filesystem::path("/proc") / std::to_string(program->pid()) / "task";
    EXPECT_EQ(procStatusField(tasks / std::to_string(program->pid()), "Seccomp"), "2");
    for (const auto &task : std::filesystem::directory_iterator(tasks)) {
        const std::string mode = procStatusField(task.path(), "Seccomp");
        EXPECT_TRUE(mode.empty() || mode == "2") << "thread " << task.path().filename() << ": " << mode;
    }

    program->sendSignal(SIGUSR1);
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(result) || !program->isRunning(); }))
        << "the program neither answered nor ended";
    if (!std::filesystem::exists(result)) {
        // Status 0: execve worked and /bin/true ran; killed by SIGUSR1: the
        // library was not loaded.
        const auto status = program->waitForExit(kPatience);
        FAIL() << "the program is gone: " << (status ? describe(*status) : "still ending");
    }
    std::ifstream said(result);
    int returned = 0;
    int error = 0;
    said >> returned >> error;
    EXPECT_EQ(returned, -1) << GetParam() << " ran a program";
    EXPECT_EQ(error, EPERM) << GetParam() << ": " << std::strerror(error);

    // Still itself, still up, and it ends as always.
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(program->pid()) + "/exe"),
              std::filesystem::path(BREVANTO_NOTIFY_PATH));
    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
    EXPECT_EQ(program->standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(Calls, RunningAProgramFromInsideTest, ::testing::Values("execve", "execveat"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
