/*
 * Runs one program against an X display and measures how soon its window appears and settles, what
 * memory and idle CPU it then uses, and how long it takes to end. The X connection asks for window
 * events before the child starts. The event loop then turns map, damage and configure events into
 * captures of the window, and comparing successive captures tells when content first showed and
 * when it last changed. Memory and CPU are read from /proc after the loop, so this has to happen
 * before the program is asked to end. The exit itself is timed through a pidfd.
 */
#include "probe.h"

#include "support/child_process.h"

#include <csignal>
#include <cstring>
#include <fstream>
#include <memory>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Relies on stol to skip the padding after the key and to stop at the unit: with key "Rss:", the
// line "Rss:   5120 kB" gives 5120. A file that cannot be opened or has no such line gives -1, the
// mark for unmeasured.
long procField(pid_t pid, const std::string &file, const std::string &key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::stol(line.substr(key.size()));
        }
    }
    return -1;
}

long cpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself contain spaces or parentheses, so
    // fields can be counted reliably only from the last one.
    const auto afterName = stat.rfind(')');
    if (afterName == std::string::npos) {
        return -1;
    }
    std::istringstream fields(stat.substr(afterName + 2));
    std::string field;
    long user = 0;
    long system = 0;
    // Fields are numbered from 1 as in proc(5). Skipping the name leaves field 3, the state, as
    // the first one read; 14 is user time and 15 system time, both in clock ticks.
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) {
            user = std::stol(field);
        } else if (index == 15) {
            system = std::stol(field);
            break;
        }
    }
    return user + system;
}

// Yields strings such as "exit 0" or "signal TERM". checkTargets compares the joined statuses with
// "exit 0" literally, so the format must change in both places.
std::string shortDescription(const ExitStatus &status)
{
    if (status.exitedNormally) {
        return "exit " + std::to_string(status.code);
    }
    return std::string("signal ") + sigabbrev_np(status.code);
}

class Connection
{
  public:
    explicit Connection(const std::string &display)
        : connection(xcb_connect(display.c_str(), nullptr))
    {
        // xcb_connect returns a connection object even when it fails, so the error has to be asked
        // for.
        if (xcb_connection_has_error(connection)) {
            throw std::runtime_error("cannot connect to " + display);
        }
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(connection, &xcb_damage_id);
        if (damage == nullptr || !damage->present) {
            throw std::runtime_error("the X server has no Damage extension");
        }
        // The server assigns extension event codes at run time; probe() recognises damage events
        // by adding the notify offset to this base.
        damageEventBase = damage->first_event;
        // The Damage protocol wants the version negotiated before its other requests are used,
        // even though the reply is discarded here.
        free(xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr));
        // On the root window this mask reports maps and resizes of top-level windows, which the
        // event loop depends on.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
    }
    ~Connection() { xcb_disconnect(connection); }

    xcb_connection_t *connection;
    xcb_window_t root = 0;
    uint8_t damageEventBase = 0;

    xcb_atom_t atom(const char *name)
    {
        auto *reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : 0;
        free(reply);
        return value;
    }

    // Returns one 32-bit value per pixel, so a 100 by 50 window gives 20000 bytes and 5000
    // entries. The result is empty when the depth is below 24 or the server refuses, for instance
    // because the window has shrunk since its size was recorded; the caller then skips that
    // capture.
    std::vector<uint32_t> capture(xcb_window_t window, uint16_t width, uint16_t height)
    {
        auto *reply = xcb_get_image_reply(
            connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, width, height, ~0U),
            nullptr);
        std::vector<uint32_t> pixels;
        if (reply != nullptr && reply->depth >= 24) {
            const auto *data = reinterpret_cast<const uint32_t *>(xcb_get_image_data(reply));
            pixels.assign(data, data + xcb_get_image_data_length(reply) / 4);
        }
        free(reply);
        return pixels;
    }
};

// Tells drawn content from a plain background. The top byte is masked off because it holds no
// colour, and an empty capture gives false without reaching front().
bool hasTwoColours(const std::vector<uint32_t> &pixels)
{
    for (const uint32_t pixel : pixels) {
        if ((pixel & 0xffffffU) != (pixels.front() & 0xffffffU)) {
            return true;
        }
    }
    return false;
}

} // namespace

// If no suitable window appears, the loop runs for its full 20 seconds, the window, memory and
// idle figures stay at -1, and the program gets SIGTERM whichever ending was requested.
ProbeResult probe(const Contender &contender, Ending ending, const ProbeSettings &settings)
{
    Connection x(settings.display);
    ProbeResult result;
    result.program = contender.name;
    result.ending = ending;

    Environment environment(settings.environment.begin(), settings.environment.end());
    environment["DISPLAY"] = settings.programDisplay.empty() ? settings.display : settings.programDisplay;
    const Clock::time_point start = Clock::now();
    ChildProcess program(contender.argv, environment, settings.scratch, settings.scratch);
    const pid_t pid = program.pid();
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));

    xcb_window_t window = XCB_WINDOW_NONE;
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint32_t> lastPixels;
    Clock::time_point lastChange = start;
    const Clock::time_point giveUp = start + std::chrono::seconds(20);

    // Follow the first sizeable top-level window until its pixels stop changing.
    while (Clock::now() < giveUp) {
        // Quiet time counts only after a capture with two colours, so a blank window that stays
        // still is not taken for a settled one.
        if (result.firstContentMs >= 0 && Clock::now() - lastChange >= settings.quietPeriod) {
            break;
        }
        // A reply read while capturing may have brought events with it into
        // xcb's queue; waiting on the socket would then sleep past them.
        xcb_generic_event_t *event = xcb_poll_for_queued_event(x.connection);
        if (event == nullptr) {
            pollfd ready = {xcb_get_file_descriptor(x.connection), POLLIN, 0};
            // The 20 ms limit brings the loop back to its time checks when no event arrives.
            poll(&ready, 1, 20);
            event = xcb_poll_for_event(x.connection);
        }
        bool damaged = false;
        for (; event != nullptr; event = xcb_poll_for_event(x.connection)) {
            // The top bit marks events sent by another client and is not part of the type.
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY && window == XCB_WINDOW_NONE) {
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                auto *geometry =
                    xcb_get_geometry_reply(x.connection, xcb_get_geometry(x.connection, map->window), nullptr);
                // Menus and tooltips set override_redirect, and tiny windows are passed over too;
                // a later map event can still supply the window to follow.
                if (geometry != nullptr && !map->override_redirect && geometry->width >= 50 && geometry->height >= 30) {
                    window = map->window;
                    width = geometry->width;
                    height = geometry->height;
                    result.mappedMs = millisecondsBetween(start, Clock::now());
                    const xcb_damage_damage_t damage = xcb_generate_id(x.connection);
                    xcb_damage_create(x.connection, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(x.connection);
                    damaged = true;
                }
                free(geometry);
            } else if (type == x.damageEventBase + XCB_DAMAGE_NOTIFY) {
                const auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(event);
                // At the non-empty level the server reports again only after the region has been
                // emptied. Subtracting before the capture means that drawing done during the
                // capture raises a new event.
                xcb_damage_subtract(x.connection, notify->damage, XCB_NONE, XCB_NONE);
                damaged = true;
            } else if (type == XCB_CONFIGURE_NOTIFY && window != XCB_WINDOW_NONE) {
                const auto *configure = reinterpret_cast<xcb_configure_notify_event_t *>(event);
                if (configure->window == window) {
                    width = configure->width;
                    height = configure->height;
                    damaged = true;
                }
            }
            free(event);
        }
        if (damaged && window != XCB_WINDOW_NONE) {
            std::vector<uint32_t> pixels = x.capture(window, width, height);
            const Clock::time_point now = Clock::now();
            // Damage also reports repaints that leave the same pixels, and those must not postpone
            // settling.
            if (!pixels.empty() && pixels != lastPixels) {
                lastChange = now;
                lastPixels = std::move(pixels);
                if (result.firstContentMs < 0 && hasTwoColours(lastPixels)) {
                    result.firstContentMs = millisecondsBetween(start, now);
                }
            }
        }
    }
    if (result.firstContentMs >= 0) {
        // The time of the last change is used, so the quiet period is not included: a last change
        // at 180 ms gives 180, though the loop ends near 880.
        result.settledMs = millisecondsBetween(start, lastChange);
        result.rssKb = procField(pid, "smaps_rollup", "Rss:");
        result.pssKb = procField(pid, "smaps_rollup", "Pss:");
        const long ticksBefore = cpuTicks(pid);
        std::this_thread::sleep_for(settings.idlePeriod);
        result.idleTicks = cpuTicks(pid) - ticksBefore;
    }

    const Clock::time_point askedToEnd = Clock::now();
    if (ending == Ending::Terminate || window == XCB_WINDOW_NONE) {
        kill(pid, SIGTERM);
    } else {
        // What a window manager sends when the user clicks the close box.
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = x.atom("WM_PROTOCOLS");
        message.data.data32[0] = x.atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        // With an empty event mask the server delivers the message to the client that created the
        // window.
        xcb_send_event(x.connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
        xcb_flush(x.connection);
    }
    pollfd exited = {pidFd, POLLIN, 0};
    // The pidfd becomes readable on exit without reaping the child, so the time is taken first and
    // waitForExit collects the status afterwards. A timeout leaves exitMs at -1.
    const bool ended = poll(&exited, 1, 5000) == 1;
    const Clock::time_point endedAt = Clock::now();
    close(pidFd);
    result.exitMs = ended ? millisecondsBetween(askedToEnd, endedAt) : -1;
    const auto status = ended ? program.waitForExit(std::chrono::seconds(5)) : std::nullopt;
    result.exitStatus = status ? shortDescription(*status) : "did not exit";
    return result;
}
