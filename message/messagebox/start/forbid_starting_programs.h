#pragma once

// The program never starts another one, and makes sure nothing inside it
// can: not its own code, not Qt, not libdbus, not a plugin. A D-Bus address
// is enough to make libdbus run a program (unixexec:, autolaunch:), and such
// an address can come from outside: from the display, from a bus that
// answers with the accessibility bus's address. So, before anything reads
// outside data, the process gives up the right to run programs for good:
// no new privileges, and a seccomp filter under which execve and execveat
// fail with EPERM. Whatever a reader misses then fails where a program would
// have started. Threads, and the process's own files, are untouched.
//
// Where the kernel has no seccomp the program runs as before, quietly: the
// address it reads from the display is checked anyway, though an address a
// bus hands Qt (the accessibility bus's) then is not. The sanitizer builds keep the filter too;
// their reports are symbolized inside the process.
//
// Stays while libdbus runs programs for unixexec: and autolaunch: addresses
// (1.14 and 1.16, Debian 12, 13 and testing).
void forbidStartingPrograms();
