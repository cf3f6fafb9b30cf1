// Without a display it can open, the program says which display and why in
// one line on standard error, and exits with status 1.
#include "support/notify_fixture.h"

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
