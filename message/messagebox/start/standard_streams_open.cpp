#include "start/standard_streams_open.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

void openClosedStandardStreams()
{
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free number is this one: the lower ones are open by now.
        const int opened = open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != stream) {
            // Without /dev/null nothing could keep our files off these
            // numbers. Said where standard error is still open.
            if (fcntl(STDERR_FILENO, F_GETFD) != -1) {
                constexpr char kWhy[] = "brevanto-notify: cannot open /dev/null for a closed standard stream\n";
                [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kWhy, sizeof kWhy - 1);
            }
            _exit(EXIT_FAILURE);
        }
    }
}
