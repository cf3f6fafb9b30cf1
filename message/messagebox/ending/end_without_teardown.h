#pragma once

// Ends the process with the given status at once, skipping the toolkit's
// teardown: closing the X connection removes the window anyway, and the
// teardown (window destruction round trips, thread joins) would more than
// double the time a caller waits after asking us to end. Builds made for
// finding memory errors define BREVANTO_FULL_TEARDOWN and return instead, so
// that every destructor still runs under the sanitizers.
//
// Can go when Qt's teardown takes no longer than the X server's closing of the
// connection (in Qt 6.4, 6.8 and 6.11 it takes several times longer).
void endWithoutTeardown(int status);
