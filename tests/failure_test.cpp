// A start that cannot show the window says why on standard error and exits
// with status 1; without a display it can open, in one line that names the
// display and the reason.
#include "support/notify_fixture.h"

#include <glib.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>

namespace {

enum class Reach { NoDisplayVariable, EmptyDisplayVariable, NoServerAtDisplay, TcpRefused, MalformedName, Refused };

struct UnreachableCase {
    const char *name;
    Reach reach;
    const char *expected; // standard error; %s stands for the display's value
};

void PrintTo(const UnreachableCase &row, std::ostream *out)
{
    *out << row.name;
}

class UnreachableDisplayTest : public NotifyTest, public ::testing::WithParamInterface<UnreachableCase>
{
  protected:
    // The display the row gives the program; "" to leave DISPLAY unset.
    std::string displayFor(Reach reach) const
    {
        switch (reach) {
        case Reach::NoDisplayVariable:
        case Reach::EmptyDisplayVariable:
            return "";
        case Reach::NoServerAtDisplay:
            return ":" + std::to_string(display->number() + 1000);
        case Reach::TcpRefused: // the test server does not listen on TCP
            return "127.0.0.1:" + std::to_string(display->number());
        case Reach::MalformedName:
            return "no display here";
        case Reach::Refused:
            return display->name();
        }
        return "";
    }
};

TEST_P(UnreachableDisplayTest, SaysWhichDisplayAndWhyAndExitsWithStatusOne)
{
    const UnreachableCase &row = GetParam();
    Environment environment = programEnvironment();
    const std::string displayValue = displayFor(row.reach);
    environment.erase("DISPLAY");
    if (row.reach == Reach::EmptyDisplayVariable) {
        environment["DISPLAY"] = "";
    } else if (!displayValue.empty()) {
        environment["DISPLAY"] = displayValue;
    }
    if (row.reach == Reach::Refused) {
        x->refuseNewLocalClients();
    }

    auto program = launch({}, environment);
    expectFailureWithStatusOne(*program);

    std::string expected = row.expected;
    if (const size_t slot = expected.find("%s"); slot != std::string::npos) {
        expected.replace(slot, 2, displayValue);
    }
    EXPECT_EQ(program->standardError(), expected + "\n");
}

const char *const kNotSet = "brevanto-notify: cannot open display: DISPLAY is not set; run it inside an X session, or "
                            "set DISPLAY to the display to use (for example DISPLAY=:0)";
const char *const kNoServer = "brevanto-notify: cannot open display \"%s\": no X server answers there; check that "
                              "DISPLAY names a running X server";

INSTANTIATE_TEST_SUITE_P(
    NoWindow, UnreachableDisplayTest,
    ::testing::Values(
        UnreachableCase{"NoDisplayVariable", Reach::NoDisplayVariable, kNotSet},
        UnreachableCase{"EmptyDisplayVariable", Reach::EmptyDisplayVariable, kNotSet},
        UnreachableCase{"NoServerAtDisplay", Reach::NoServerAtDisplay, kNoServer},
        UnreachableCase{"TcpRefused", Reach::TcpRefused, kNoServer},
        UnreachableCase{"MalformedName", Reach::MalformedName,
                        "brevanto-notify: cannot open display \"%s\": that is not a display name; DISPLAY takes "
                        "the form :0 or host:0"},
        UnreachableCase{"RefusedByAccessControl", Reach::Refused,
                        "brevanto-notify: cannot open display \"%s\": the X server refused the connection "
                        "(Authorization required, but no authorization protocol specified); check XAUTHORITY and "
                        "the server's access control (xhost)"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// Every other start that cannot show the window: it says why on standard
// error, in a line that names the cause, and exits with status 1.
struct FailedStartCase {
    const char *name;
    std::map<std::string, std::string> set; // variables to set; "" unsets
    const char *cause;                      // what standard error must name
    bool oneLine = false;                   // and in one line, without Qt's advice
};

void PrintTo(const FailedStartCase &row, std::ostream *out)
{
    *out << row.name;
}

class FailedStartTest : public NotifyTest, public ::testing::WithParamInterface<FailedStartCase>
{
};

// Text a person can read: UTF-8, no control characters but line ends and tabs.
bool isReadableText(const std::string &text)
{
    const char *end = nullptr;
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end)) {
        return false;
    }
    for (const char *at = text.data(); at < end; at = g_utf8_next_char(at)) {
        const gunichar c = g_utf8_get_char(at);
        if (c != '\n' && c != '\t' && g_unichar_iscntrl(c)) {
            return false;
        }
    }
    return true;
}

TEST_P(FailedStartTest, SaysWhyAndExitsWithStatusOne)
{
    Environment environment = programEnvironment();
    for (const auto &[name, value] : GetParam().set) {
        if (value.empty()) {
            environment.erase(name);
        } else {
            environment[name] = value;
        }
    }
    auto program = launch({}, environment);
    expectFailureWithStatusOne(*program);
    const std::string said = program->standardError();
    EXPECT_NE(said.find(GetParam().cause), std::string::npos) << said;
    EXPECT_TRUE(isReadableText(said)) << said;
    if (GetParam().oneLine) {
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(
    NoWindow, FailedStartTest,
    ::testing::Values(
        FailedStartCase{"UnknownPlatform", {{"QT_QPA_PLATFORM", "bogus"}}, "\"bogus\""},
        // A common line in a user's profile, run where no compositor answers.
        FailedStartCase{"WaylandWithoutCompositor",
                        {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-gone"}},
                        "\"wayland-gone\"",
                        true},
        // The session ended, its variables linger: Wayland is chosen for it.
        FailedStartCase{"WaylandSocketGoneAndNoDisplay",
                        {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "wayland-gone"}},
                        "\"wayland-gone\"",
                        true},
        // Wayland's own default where nothing names a display.
        FailedStartCase{"WaylandChosenWithoutADisplayNamed",
                        {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", ""}, {"DISPLAY", ""}},
                        "\"wayland-0\"",
                        true},
        // Settings carrying terminal controls are shown, not obeyed:
        // through Qt's messages, and in our own line.
        FailedStartCase{
            "PlatformNamedWithControlCharacters", {{"QT_QPA_PLATFORM", "bogus\x1b[2j\x07"}}, "bogus\\x1b[2j\\x07"},
        FailedStartCase{
            "DisplayNamedWithControlCharacters", {{"DISPLAY", "no\x1b[2Jdisplay"}}, "\"no\\x1b[2Jdisplay\"", true}),
    [](const auto &info) { return std::string(info.param.name); });

// Started with standard streams closed, as some daemons and session tools
// start programs: the window shows, none of the program's own files (the X
// connection above all) takes their numbers, and it ends with 0.
struct ClosedStreamsCase {
    const char *name;
    const char *redirections; // for the shell that starts the program
};

void PrintTo(const ClosedStreamsCase &row, std::ostream *out)
{
    *out << row.name;
}

class ClosedStreamsTest : public NotifyTest, public ::testing::WithParamInterface<ClosedStreamsCase>
{
};

TEST_P(ClosedStreamsTest, ShowsTheWindowAndKeepsItsFilesOffThem)
{
    auto program =
        start({"/bin/sh", "-c", std::string("exec \"$0\" ") + GetParam().redirections}, {}, programEnvironment());
    waitForWindow(*program);
    const std::string redirections = GetParam().redirections;
    for (const std::string stream : {"0", "1", "2"}) {
        if (redirections.find(stream + (stream == "0" ? "<&-" : ">&-")) == std::string::npos) {
            continue; // open: what the test gave it
        }
        const auto link = std::filesystem::path("/proc") / std::to_string(program->pid()) / "fd" / stream;
        std::error_code error;
        EXPECT_EQ(std::filesystem::read_symlink(link, error), "/dev/null") << "file " << stream << ": " << error;
    }
    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
}

INSTANTIATE_TEST_SUITE_P(Launchers, ClosedStreamsTest,
                         ::testing::Values(ClosedStreamsCase{"AllThree", "0<&- 1>&- 2>&-"},
                                           ClosedStreamsCase{"OutputAndError", "1>&- 2>&-"},
                                           ClosedStreamsCase{"ErrorOnly", "2>&-"},
                                           ClosedStreamsCase{"InputOnly", "0<&-"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
