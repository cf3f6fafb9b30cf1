// A GTK module that only leaves a mark: loaded into a process, it creates
// the file BREVANTO_MODULE_MARK names, so a test sees that GTK loaded the
// modules a settings daemon named.
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

[[gnu::constructor]] void markLoaded()
{
    if (const char *mark = std::getenv("BREVANTO_MODULE_MARK")) {
        const int file = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (file >= 0) {
            close(file);
        }
    }
}

} // namespace

// What GTK calls in a module it loads.
extern "C" void gtk_module_init(int *, char ***) {}
