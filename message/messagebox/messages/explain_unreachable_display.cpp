/*
 * Turns a failed display connection into one sentence, without a line end, from the environment
 * and the text the caller passes in; for X11 the causes are tested in order and the first that
 * fits decides the wording.
 */
#include "messages/explain_unreachable_display.h"

#include "messages/control_characters.h"
#include "outside_data/display_name.h"

#include <cctype>
#include <cstdlib>

namespace {

std::string trimmed(std::string text)
{
    // The cast matters: isspace is undefined for a negative char, which a byte above 0x7f can be.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.pop_back();
    }
    return text;
}

} // namespace

std::string unreachableDisplayExplanation(const std::string &xLibrariesSaid)
{
    // Without the trim a final line end would show as \x0a in the message, and output of nothing
    // but white space would count as a refusal.
    const std::string serverSaid = trimmed(xLibrariesSaid);
    const char *display = std::getenv("DISPLAY");
    // An empty value counts as unset; past this test the pointer is safe to make a string from.
    if (display == nullptr || *display == '\0') {
        return "brevanto-notify: cannot open display: DISPLAY is not set; run it inside an X session, or set "
               "DISPLAY to the display to use (for example DISPLAY=:0)";
    }
    const std::string quoted = std::string("\"") + shownAsText(display, false) + "\"";
    // Tested before the libraries' text, so a malformed name is reported as such whatever they
    // wrote.
    if (!screenOfDisplayName(display)) {
        return "brevanto-notify: cannot open display " + quoted +
               ": that is not a display name; DISPLAY takes the form :0 or host:0";
    }
    // Any text left after trimming is taken as the server's reason; silence means that nothing
    // answered.
    if (!serverSaid.empty()) {
        return "brevanto-notify: cannot open display " + quoted + ": the X server refused the connection (" +
               shownAsText(serverSaid, false) + "); check XAUTHORITY and the server's access control (xhost)";
    }
    return "brevanto-notify: cannot open display " + quoted +
           ": no X server answers there; check that DISPLAY names a running X server";
}

std::string unreachableWaylandDisplayExplanation(const std::string &reason)
{
    const char *named = std::getenv("WAYLAND_DISPLAY");
    // Unset and empty both fall back to wayland-0, so the message still names a display.
    const std::string display = named != nullptr && *named != '\0' ? named : "wayland-0";
    return std::string("brevanto-notify: cannot connect to the Wayland display \"") + shownAsText(display, false) +
           "\": no compositor answers there " + reason +
           "; check that WAYLAND_DISPLAY names a running compositor, or set DISPLAY to use X11";
}
