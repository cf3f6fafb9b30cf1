/*
 * Opens one display connection at the first need, with standard error silenced meanwhile where
 * possible, and hands the same one to later callers until the destructor closes it.
 */
#include "start/display_before_the_toolkit.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

DisplayBeforeTheToolkit::~DisplayBeforeTheToolkit()
{
    if (opened != nullptr) {
        xcb_disconnect(opened);
    }
}

xcb_connection_t *DisplayBeforeTheToolkit::connection()
{
    if (!tried) {
        // Set before the attempt, so a failure is not tried again.
        tried = true;
        // Silenced only where it can be put back.
        const int standardError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        const int nowhere = standardError >= 0 ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
        if (nowhere >= 0) {
            dup2(nowhere, STDERR_FILENO);
            close(nowhere);
        }
        opened = xcb_connect(nullptr, &preferredScreen);
        if (standardError >= 0) {
            dup2(standardError, STDERR_FILENO);
            close(standardError);
        }
    }
    // Checked on each call, so a connection that breaks later also reads as nullptr; opened keeps
    // it for the destructor.
    return opened != nullptr && xcb_connection_has_error(opened) == 0 ? opened : nullptr;
}

int DisplayBeforeTheToolkit::screen()
{
    return connection() != nullptr ? preferredScreen : 0;
}
