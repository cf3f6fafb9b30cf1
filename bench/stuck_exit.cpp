/*
 * Times how long a program takes to exit while its main thread is blocked. A round gets its own
 * directory and display, names the stalling cursor theme on the root window before the program
 * starts, waits for the block, then sends SIGTERM. Each round adds one result, so entry i belongs
 * to round i.
 */
#include "stuck_exit.h"

#include "support/child_process.h"
#include "support/stalling_cursor_theme.h"
#include "support/virtual_display.h"
#include "support/wait.h"
#include "support/x_client.h"

#include <csignal>

std::vector<StuckExit> measureExitWhileStuck(const std::string &program, const std::filesystem::path &scratch,
                                             int rounds)
{
    const std::string resources = resourcesNamingAStallingCursorTheme(scratch / "home");
    std::vector<StuckExit> results;
    for (int round = 0; round < rounds; ++round) {
        const auto directory = scratch / ("stuck-" + std::to_string(round));
        std::filesystem::create_directories(directory);
        VirtualDisplay display(directory, kDefaultScreen, WindowManager::None);
        XClient(display.name()).setRootProperty("RESOURCE_MANAGER", resources);
        ChildProcess notify({program},
                            {{"PATH", "/usr/bin:/bin"},
                             {"DISPLAY", display.name()},
                             {"HOME", (scratch / "home").string()},
                             {"XDG_RUNTIME_DIR", (scratch / "runtime").string()},
                             {"LANG", "C.UTF-8"}},
                            directory, directory);
        StuckExit result;
        // wait_for_partner is the kernel function in which opening a FIFO sleeps until the other
        // end is opened. The wait also ends when the program exits, so isRunning is asked again to
        // tell the two apart.
        if (!waitUntil([&] { return notify.mainThreadWaitChannel() == "wait_for_partner" || !notify.isRunning(); }) ||
            !notify.isRunning()) {
            result.status = "never stuck";
            results.push_back(result);
            continue;
        }
        // Read before the signal goes out, so exitMs includes its delivery.
        const auto signalled = std::chrono::steady_clock::now();
        notify.sendSignal(SIGTERM);
        const auto status = notify.waitForExit(std::chrono::seconds(10));
        if (status) {
            result.exitMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - signalled).count();
        }
        result.status = status ? describe(*status) : "did not exit";
        results.push_back(result);
    }
    return results;
}
