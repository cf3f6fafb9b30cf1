#include "messages/explain_unreachable_display.h"

#include "outside_data/display_name.h"

#include <cctype>
#include <cstdlib>

namespace {

std::string trimmed(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.pop_back();
    }
    return text;
}

} // namespace

std::string unreachableDisplayExplanation(const std::string &xLibrariesSaid)
{
    const std::string serverSaid = trimmed(xLibrariesSaid);
    const char *display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return "brevanto-notify: cannot open display: DISPLAY is not set; run it inside an X session, or set "
               "DISPLAY to the display to use (for example DISPLAY=:0)";
    }
    const std::string quoted = std::string("\"") + display + "\"";
    if (!screenOfDisplayName(display)) {
        return "brevanto-notify: cannot open display " + quoted +
               ": that is not a display name; DISPLAY takes the form :0 or host:0";
    }
    if (!serverSaid.empty()) {
        return "brevanto-notify: cannot open display " + quoted + ": the X server refused the connection (" +
               serverSaid + "); check XAUTHORITY and the server's access control (xhost)";
    }
    return "brevanto-notify: cannot open display " + quoted +
           ": no X server answers there; check that DISPLAY names a running X server";
}
