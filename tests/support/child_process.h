#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// How a child process ended.
struct ExitStatus {
    bool exitedNormally = false; // false: ended by a signal
    int code = -1;               // exit code, or the signal number
};

std::string describe(const ExitStatus &status);

// A field of a process's or thread's status file under /proc ("State",
// "Seccomp"), its value only; empty where the file or the field is gone.
std::string procStatusField(const std::filesystem::path &task, const std::string &name);

using Environment = std::map<std::string, std::string>;

// A process started with an explicit environment and working directory, its
// standard output and error captured in files. Destroying it kills the
// process (by its pid) if it is still running.
class ChildProcess
{
  public:
    ChildProcess(const std::vector<std::string> &argv, const Environment &environment,
                 const std::filesystem::path &workingDirectory, const std::filesystem::path &outputDirectory);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Whether this object still exists and runs (or ran) that process: a
    // pointer kept elsewhere may outlive the object it points to.
    static bool stillHeld(const ChildProcess *process, pid_t pid);

    pid_t pid() const { return processId; }
    bool isRunning();
    void sendSignal(int signalNumber) const;
    // Where in the kernel its main thread waits ("0" while it runs).
    std::string mainThreadWaitChannel() const;
    // SIGTERM, then SIGKILL if it has not ended within ten seconds.
    void stop();
    std::optional<ExitStatus> waitForExit(std::chrono::milliseconds timeout);
    std::string standardOutput() const;
    std::string standardError() const;

  private:
    pid_t processId = -1;
    std::optional<ExitStatus> exitStatus;
    std::filesystem::path stdoutPath;
    std::filesystem::path stderrPath;
};

// A fresh directory, removed with everything in it: under TMPDIR, which may
// be private to the user running the tests (libpam-tmpdir makes it
// /tmp/user/UID, mode 0700), or, for what other users must reach, under /tmp
// itself with mode 0755.
enum class Reach { ThisUser, EveryUser };
class TemporaryDirectory
{
  public:
    explicit TemporaryDirectory(Reach reach = Reach::ThisUser);
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory &) = delete;
    TemporaryDirectory &operator=(const TemporaryDirectory &) = delete;
    const std::filesystem::path &path() const { return directory; }

  private:
    std::filesystem::path directory;
};
