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
// Where the kernel has no seccomp, or a sandbox refuses new filters, the
// program goes on without it, quietly: that is a place to show the window
// too, and every address taken from outside is checked before libdbus sees
// it (outside_data/bus_address.h), so no published text can name a program
// there either; the tests run those addresses where the filter fails. What
// is lost is only the net under a reader nobody has seen yet. The sanitizer
// builds keep the filter too; their reports are symbolized inside the
// process.
//
// Stays while libdbus runs programs for unixexec: and autolaunch: addresses
// (1.14 and 1.16, Debian 12, 13 and testing).
void forbidStartingPrograms();
