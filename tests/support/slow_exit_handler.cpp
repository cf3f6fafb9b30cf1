// Preloaded into the program: an exit handler that takes longer than the
// grace a signal starts, as a slow teardown would. It runs before the
// sanitizers' own exit handlers, which were registered first.
#include <cstdlib>
#include <unistd.h>

namespace {

void takeThreeSeconds()
{
    sleep(3);
}

[[gnu::constructor]] void registerSlowExitHandler()
{
    std::atexit(takeThreeSeconds);
}

} // namespace
