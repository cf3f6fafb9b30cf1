#pragma once

// Qt aborts on a fatal error (for example when no display can be reached),
// which leaves a core dump and status 134. Keep Qt's message, exit with 1.
void exitOnFatalError();
