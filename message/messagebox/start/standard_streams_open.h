#pragma once

// A launcher may start the program with standard input, output or error
// closed (some daemons and session tools do). The next file opened would
// then take that number: the X connection would become "standard error",
// and the first warning the toolkit writes would go into the X protocol
// stream. Each closed one is opened on /dev/null instead, as careful Unix
// programs do. Call first, before anything opens a file.
//
// Stays: a matter of how Unix starts programs, not of any library's version.
void openClosedStandardStreams();
