// Preloaded into the program: on SIGUSR1 the running program itself calls
// execve("/bin/true") (or execveat, as BREVANTO_EXEC_CALL says), as code
// injected into it would, and writes what the
// call returned and its errno ("-1 1" for EPERM) into the file
// BREVANTO_EXEC_RESULT names. The file appears whole (written beside it,
// then renamed), so a test can wait for it. If execve succeeds, the program
// becomes /bin/true and no file appears.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Filled before main; the handler may only read them.
char resultPath[4096];
char writingPath[4096 + 8];
bool throughExecveat = false; // BREVANTO_EXEC_CALL=execveat: the other call that runs a program

// Only async-signal-safe calls from here on.
void writeNumber(int file, long number)
{
    char digits[24];
    char *end = digits + sizeof digits;
    char *at = end;
    const bool negative = number < 0;
    unsigned long rest = negative ? 0UL - static_cast<unsigned long>(number) : static_cast<unsigned long>(number);
    do {
        *--at = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative) {
        *--at = '-';
    }
    (void)!write(file, at, static_cast<size_t>(end - at));
}

void execFromInside(int)
{
    const int savedErrno = errno;
    char program[] = "/bin/true";
    char *arguments[] = {program, nullptr};
    char *environment[] = {nullptr};
    const int result = throughExecveat
                           ? static_cast<int>(syscall(SYS_execveat, AT_FDCWD, program, arguments, environment, 0))
                           : execve(program, arguments, environment);
    const int error = errno;
    const int file = open(writingPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) {
        errno = savedErrno;
        return;
    }
    writeNumber(file, result);
    (void)!write(file, " ", 1);
    writeNumber(file, error);
    (void)!write(file, "\n", 1);
    close(file);
    rename(writingPath, resultPath);
    errno = savedErrno;
}

__attribute__((constructor)) void installTheHandler()
{
    const char *path = std::getenv("BREVANTO_EXEC_RESULT");
    if (path == nullptr || std::strlen(path) >= sizeof resultPath) {
        return;
    }
    const char *call = std::getenv("BREVANTO_EXEC_CALL");
    throughExecveat = call != nullptr && std::strcmp(call, "execveat") == 0;
    std::strcpy(resultPath, path);
    std::strcpy(writingPath, path);
    std::strcat(writingPath, ".part");
    struct sigaction action = {};
    action.sa_handler = execFromInside;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
}

} // namespace
