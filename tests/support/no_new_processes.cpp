// Usage: brevanto-no-new-processes [--refuse-filters] PROGRAM [ARGUMENT ...]
// Runs PROGRAM so that it may start threads but never a process: fork,
// vfork, or a clone without CLONE_THREAD ends it at once with SIGSYS, so a
// process it tried to create, even one that would have lived a moment, shows
// as the way it ended. (clone3 answers "not implemented": its flags cannot
// be read by a filter, and the C library then falls back to clone.)
// With --refuse-filters, PROGRAM cannot install seccomp filters of its own
// (both ways to do it fail with EPERM), as in a sandbox that refuses them.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    const bool refuseFilters = argc > 1 && std::strcmp(argv[1], "--refuse-filters") == 0;
    const int programAt = refuseFilters ? 2 : 1;
    if (argc <= programAt) {
        std::fprintf(stderr, "usage: %s [--refuse-filters] PROGRAM [ARGUMENT ...]\n", argv[0]);
        return 2;
    }
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    const bool ready = filter != nullptr && seccomp_rule_add(filter, SCMP_ACT_KILL_PROCESS, SCMP_SYS(fork), 0) == 0 &&
                       seccomp_rule_add(filter, SCMP_ACT_KILL_PROCESS, SCMP_SYS(vfork), 0) == 0 &&
                       seccomp_rule_add(filter, SCMP_ACT_KILL_PROCESS, SCMP_SYS(clone), 1,
                                        SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)) == 0 &&
                       seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0 &&
                       (!refuseFilters || (seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(seccomp), 0) == 0 &&
                                           seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(prctl), 1,
                                                            SCMP_A0(SCMP_CMP_EQ, PR_SET_SECCOMP)) == 0)) &&
                       seccomp_load(filter) == 0;
    if (!ready) {
        std::fprintf(stderr, "%s: cannot set up the seccomp filter\n", argv[0]);
        return 2;
    }
    seccomp_release(filter);
    execv(argv[programAt], argv + programAt);
    std::fprintf(stderr, "%s: cannot run %s: %s\n", argv[0], argv[programAt], std::strerror(errno));
    return 127;
}
