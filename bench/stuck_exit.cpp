#include "stuck_exit.h"

#include "support/child_process.h"
#include "support/virtual_display.h"
#include "support/wait.h"
#include "support/x_client.h"

#include <csignal>
#include <sys/stat.h>

std::vector<StuckExit> measureExitWhileStuck(const std::string &program, const std::filesystem::path &scratch,
                                             int rounds)
{
    const auto theme = scratch / "stalling-theme";
    std::filesystem::create_directories(theme / "cursors");
    for (const char *cursor : {"left_ptr", "default", "arrow", "top_left_arrow"}) {
        mkfifo((theme / "cursors" / cursor).c_str(), 0644);
    }
    std::string outOfTheIconFolders;
    for (int level = 0; level < 16; ++level) {
        outOfTheIconFolders += "../";
    }
    std::vector<StuckExit> results;
    for (int round = 0; round < rounds; ++round) {
        const auto directory = scratch / ("stuck-" + std::to_string(round));
        std::filesystem::create_directories(directory);
        VirtualDisplay display(directory, kDefaultScreen, WindowManager::None);
        XClient(display.name())
            .setRootProperty("RESOURCE_MANAGER",
                             "Xcursor.theme:\t" + outOfTheIconFolders + theme.relative_path().string() + "\n");
        ChildProcess notify({program},
                            {{"PATH", "/usr/bin:/bin"},
                             {"DISPLAY", display.name()},
                             {"HOME", (scratch / "home").string()},
                             {"XDG_RUNTIME_DIR", (scratch / "runtime").string()},
                             {"LANG", "C.UTF-8"}},
                            directory, directory);
        StuckExit result;
        if (!waitUntil([&] { return notify.mainThreadWaitChannel() == "wait_for_partner" || !notify.isRunning(); }) ||
            !notify.isRunning()) {
            result.status = "never stuck";
            results.push_back(result);
            continue;
        }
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
