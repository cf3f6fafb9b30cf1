/*
 * Starts programs with fork and execve, captures their output in files and follows them until they
 * end; it also makes scratch directories that are removed with their owner. A ChildProcess holds a
 * pid and an exit status that stays empty until isRunning has reaped the process, and waitForExit
 * and stop learn of the end through isRunning. The objects alive at the moment are listed in a set
 * behind a mutex, so that stillHeld can judge a pointer kept elsewhere.
 */
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// The waits here never ask for stopped children, so whatever did not exit was killed by a signal:
// exit 3 gives {true, 3}, SIGKILL gives {false, 9}.
ExitStatus decode(int waitStatus)
{
    if (WIFEXITED(waitStatus)) {
        return {true, WEXITSTATUS(waitStatus)};
    }
    return {false, WTERMSIG(waitStatus)};
}

} // namespace

std::string procStatusField(const std::filesystem::path &task, const std::string &name)
{
    std::ifstream status(task / "status");
    // The colon belongs to the prefix, or "Seccomp" would also match "Seccomp_filters:". From
    // "Seccomp:\t2" the value returned is "2".
    const std::string prefix = name + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(prefix, 0) == 0) {
            const size_t value = line.find_first_not_of(" \t", prefix.size());
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    }
    return {};
}

std::string describe(const ExitStatus &status)
{
    if (status.exitedNormally) {
        return "exit status " + std::to_string(status.code);
    }
    return std::string("killed by signal ") + std::to_string(status.code) + " (" + strsignal(status.code) + ")";
}

namespace {

std::mutex heldMutex;
std::set<const ChildProcess *> held;

} // namespace

bool ChildProcess::stillHeld(const ChildProcess *process, pid_t pid)
{
    const std::lock_guard<std::mutex> lock(heldMutex);
    // The set is asked first, so a pointer to a destroyed object is never dereferenced. Comparing
    // the pid then catches a newer object that happens to lie at the same address.
    return held.count(process) > 0 && process->pid() == pid;
}

ChildProcess::ChildProcess(const std::vector<std::string> &argv, const Environment &environment,
                           const std::filesystem::path &workingDirectory, const std::filesystem::path &outputDirectory)
{
    static int counter = 0;
    // The number keeps two runs of one program in the same folder from sharing output files. An
    // empty argv throws here, before anything is started.
    const std::string stem = std::filesystem::path(argv.at(0)).filename().string() + "-" + std::to_string(++counter);
    stdoutPath = outputDirectory / (stem + ".stdout");
    stderrPath = outputDirectory / (stem + ".stderr");

    // Strings and pointer arrays are built before the fork, since another thread may hold the
    // allocator's lock at that moment and the child could then not allocate. The strings must stay
    // in place until execve, as the arrays only point into them.
    std::vector<std::string> environmentStrings;
    for (const auto &[name, value] : environment) {
        environmentStrings.push_back(name + "=" + value);
    }
    std::vector<char *> argvPointers;
    for (const auto &argument : argv) {
        argvPointers.push_back(const_cast<char *>(argument.c_str()));
    }
    argvPointers.push_back(nullptr);
    std::vector<char *> environmentPointers;
    for (const auto &entry : environmentStrings) {
        environmentPointers.push_back(const_cast<char *>(entry.c_str()));
    }
    environmentPointers.push_back(nullptr);

    const pid_t parent = getpid();
    processId = fork();
    if (processId < 0) {
        throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    }
    if (processId == 0) {
        // Never outlive a test that crashed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent pid shows that.
        if (getppid() != parent) {
            _exit(127);
        }
        // Opened before chdir, so a relative output folder is still resolved from the parent's
        // working directory.
        const int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(workingDirectory.c_str()) != 0) {
            _exit(127);
        }
        // Tests send signals to the child: start it with default dispositions.
        sigset_t none;
        // A blocked signal mask and ignored signals survive execve, so both are reset here.
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        execve(argvPointers[0], argvPointers.data(), environmentPointers.data());
        // Reached only if execve failed, which the parent sees as exit status 127, not as an
        // exception. _exit leaves the exit handlers and stdio buffers copied from the parent
        // alone.
        _exit(127);
    }
    {
        const std::lock_guard<std::mutex> lock(heldMutex);
        held.insert(this);
    }
}

ChildProcess::~ChildProcess()
{
    {
        const std::lock_guard<std::mutex> lock(heldMutex);
        held.erase(this);
    }
    if (isRunning()) {
        kill(processId, SIGKILL);
        int status = 0;
        waitpid(processId, &status, 0);
    }
}

std::string ChildProcess::mainThreadWaitChannel() const
{
    std::ifstream file("/proc/" + std::to_string(processId) + "/wchan");
    std::string channel;
    std::getline(file, channel);
    return channel;
}

bool ChildProcess::isRunning()
{
    // Once the process is reaped its pid may be given to another one, so neither waitpid nor, in
    // sendSignal, kill uses it again.
    if (exitStatus) {
        return false;
    }
    int status = 0;
    if (waitpid(processId, &status, WNOHANG) == processId) {
        exitStatus = decode(status);
        return false;
    }
    return true;
}

void ChildProcess::sendSignal(int signalNumber) const
{
    if (!exitStatus) {
        kill(processId, signalNumber);
    }
}

void ChildProcess::stop()
{
    sendSignal(SIGTERM);
    if (!waitForExit(std::chrono::seconds(10))) {
        sendSignal(SIGKILL);
        waitForExit(std::chrono::seconds(10));
    }
}

std::optional<ExitStatus> ChildProcess::waitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The process is polled before the clock is read, so a timeout of zero still makes one check.
    // The result is empty if time ran out.
    while (isRunning() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exitStatus;
}

std::string ChildProcess::standardOutput() const
{
    return readFile(stdoutPath);
}

std::string ChildProcess::standardError() const
{
    return readFile(stderrPath);
}

TemporaryDirectory::TemporaryDirectory(Reach reach)
{
    const std::filesystem::path base = reach == Reach::EveryUser ? "/tmp" : std::filesystem::temp_directory_path();
    // mkdtemp writes the name it chose over the X's, so the string must be writable.
    std::string pattern = (base / "brevanto-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error(std::string("mkdtemp failed: ") + std::strerror(errno));
    }
    directory = pattern;
    if (reach == Reach::EveryUser) {
        // mkdtemp creates the folder with mode 0700, which would keep other users out.
        std::filesystem::permissions(directory, std::filesystem::perms(0755));
    }
}

TemporaryDirectory::~TemporaryDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}
