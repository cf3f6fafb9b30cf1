/*
 * Starts an Xvfb server for a test and, unless told otherwise, Openbox on it, and ends both with
 * the object. The order is fixed: the server reports its display number through a pipe, that
 * number becomes the DISPLAY of the window manager, and the constructor returns only once the
 * manager answers. The manager's pointer stays null on a display without one, and the other
 * methods allow for that.
 */
#include "virtual_display.h"

#include "wait.h"
#include "x_client.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#ifndef OPENBOX_CONFIG_PATH
#error "OPENBOX_CONFIG_PATH must name the window manager configuration for the tests"
#endif

// Searches the test's own PATH, not the one given to the child, and the first executable match
// wins.
std::string findProgram(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::istringstream directories(path ? path : "/usr/bin:/bin");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        const auto candidate = std::filesystem::path(directory) / name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    throw std::runtime_error(name + " is not installed (run ./scripts/test, which installs it)");
}

namespace {

// The tests' window manager configuration, with new windows left unfocused
// when asked for.
std::string windowManagerConfig(const std::filesystem::path &scratch, WindowManager kind)
{
    if (kind != WindowManager::LeavingFocusAlone) {
        return OPENBOX_CONFIG_PATH;
    }
    std::ifstream source(OPENBOX_CONFIG_PATH);
    std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    const std::string focusing = "<focusNew>yes</focusNew>";
    const size_t at = text.find(focusing);
    // Without this check a changed configuration file would silently leave new windows focused.
    if (at == std::string::npos) {
        throw std::runtime_error("no " + focusing + " in " OPENBOX_CONFIG_PATH);
    }
    text.replace(at, focusing.size(), "<focusNew>no</focusNew>");
    const auto path = scratch / "openbox-rc-no-focus-new.xml";
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is handed out.
    std::ofstream(path) << text;
    return path.string();
}

} // namespace

VirtualDisplay::VirtualDisplay(const std::filesystem::path &scratchDirectory, const std::string &screen,
                               WindowManager windowManagerKind, const std::vector<std::string> &serverOptions)
    : scratch(scratchDirectory / "display")
{
    std::filesystem::create_directories(scratch);

    // Xvfb picks a free display number itself and reports it on this pipe.
    int numberPipe[2];
    if (pipe2(numberPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe failed: ") + std::strerror(errno));
    }
    // Only the writing end loses its close-on-exec flag, so that it stays open in Xvfb under the
    // number passed to -displayfd.
    fcntl(numberPipe[1], F_SETFD, 0);
    const Environment serverEnvironment = {{"PATH", "/usr/bin:/bin"}};
    std::vector<std::string> serverCommand = {findProgram("Xvfb"), "-displayfd", std::to_string(numberPipe[1]),
                                              "-screen",           "0",          screen,
                                              "-nolisten",         "tcp",        "-noreset"};
    serverCommand.insert(serverCommand.end(), serverOptions.begin(), serverOptions.end());
    server = std::make_unique<ChildProcess>(serverCommand, serverEnvironment, scratch, scratch);
    // With our copy closed, an Xvfb that dies early gives end of file at once instead of a wait
    // for the full timeout.
    close(numberPipe[1]);

    std::string reported;
    pollfd readable = {numberPipe[0], POLLIN, 0};
    // The number may arrive in pieces, so only the newline ends it: "1" and then "2\n" is display
    // 12, not 1. The timeout applies to each wait for more input, not to the whole loop.
    while (reported.find('\n') == std::string::npos && poll(&readable, 1, static_cast<int>(kPatience.count())) > 0) {
        char buffer[16];
        const ssize_t count = read(numberPipe[0], buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        reported.append(buffer, static_cast<size_t>(count));
    }
    close(numberPipe[0]);
    if (reported.find('\n') == std::string::npos) {
        throw std::runtime_error("Xvfb did not start: " + server->standardError());
    }
    // The conversion stops at the newline, so "99\n" gives 99 and the name ":99".
    displayNumber = std::stoi(reported);
    displayName = ":" + std::to_string(displayNumber);

    if (windowManagerKind == WindowManager::None) {
        return;
    }
    const Environment managerEnvironment = {
        {"PATH", "/usr/bin:/bin"}, {"DISPLAY", displayName}, {"HOME", scratch.string()}};
    windowManager =
        std::make_unique<ChildProcess>(std::vector<std::string>{findProgram("openbox"), "--config-file",
                                                                windowManagerConfig(scratch, windowManagerKind)},
                                       managerEnvironment, scratch, scratch);
    XClient client(displayName);
    // Openbox lists its windows before its event loop runs, and a window
    // mapped before that loop may never be managed: wait for the loop too.
    if (!waitUntil([&] {
            // Both conditions must hold in the same poll; a manager that has ended stops the wait
            // early and is reported below.
            return (client.windowManagerListsItsWindows() && client.windowManagerAnswersRequests()) ||
                   !windowManager->isRunning();
        }) ||
        !windowManager->isRunning()) {
        throw std::runtime_error("openbox did not start: " + windowManager->standardError());
    }
}

VirtualDisplay::~VirtualDisplay()
{
    killServer();
}

void VirtualDisplay::killServer()
{
    // The manager goes first, while its display still exists. Resetting the members themselves,
    // through pointers to them, makes a second call do nothing, such as the destructor's after a
    // test has killed the server.
    for (auto *process : {&windowManager, &server}) {
        if (*process) {
            (*process)->stop();
            process->reset();
        }
    }
}

void VirtualDisplay::killWindowManager()
{
    if (!windowManager) {
        return;
    }
    // SIGKILL cannot be caught, so Openbox gets no chance to tidy up on the display. The process
    // object is kept, so describe() can still report it as ended.
    windowManager->sendSignal(SIGKILL);
    if (!windowManager->waitForExit(kPatience)) {
        throw std::runtime_error("the window manager did not end on SIGKILL");
    }
}

std::string VirtualDisplay::describe()
{
    std::string text = "display " + displayName;
    // Gives, for example, "display :99; Xvfb running; openbox ended", with whatever each wrote to
    // standard error after its state.
    for (const auto &[label, process] : {std::pair{"Xvfb", server.get()}, std::pair{"openbox", windowManager.get()}}) {
        if (process == nullptr) {
            continue;
        }
        text += std::string("; ") + label + (process->isRunning() ? " running" : " ended");
        if (const std::string errors = process->standardError(); !errors.empty()) {
            text += ", standard error: " + errors;
        }
    }
    return text;
}
