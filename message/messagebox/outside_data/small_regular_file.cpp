#include "outside_data/small_regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<std::string> readSmallRegularFile(const std::string &path, size_t maxBytes)
{
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file < 0) {
        return std::nullopt;
    }
    struct stat status = {};
    std::optional<std::string> contents;
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && static_cast<size_t>(status.st_size) <= maxBytes) {
        // One byte more than allowed tells a file that grew meanwhile.
        std::string text(maxBytes + 1, '\0');
        size_t total = 0;
        ssize_t count = 0;
        while (total < text.size() && (count = read(file, text.data() + total, text.size() - total)) > 0) {
            total += static_cast<size_t>(count);
        }
        if (count >= 0 && total <= maxBytes) {
            text.resize(total);
            contents = std::move(text);
        }
    }
    close(file);
    return contents;
}
