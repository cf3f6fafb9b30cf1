#include "start/forbid_starting_programs.h"

#include <cerrno>
#include <seccomp.h>

void forbidStartingPrograms()
{
    // Everything is allowed but starting a program. A system call of another
    // architecture's table (32-bit calls on x86-64) ends the process, so the
    // two cannot be reached under other numbers.
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) {
        return;
    }
    if (seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) == 0 &&
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(execve), 0) == 0 &&
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(execveat), 0) == 0) {
        // Sets no_new_privs first, as an unprivileged filter needs.
        seccomp_load(filter);
    }
    seccomp_release(filter);
}
