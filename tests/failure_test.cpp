// Without a reachable display the program says so and exits with status 1.
#include "support/notify_fixture.h"

namespace {

enum class Reach { NoDisplayVariable, NoServerAtDisplay, TcpRefused, MalformedName };

struct UnreachableCase {
    const char *name;
    Reach reach;
};

void PrintTo(const UnreachableCase &row, std::ostream *out)
{
    *out << row.name;
}

class UnreachableDisplayTest : public NotifyTest, public ::testing::WithParamInterface<UnreachableCase>
{
  protected:
    Environment environmentFor(Reach reach) const
    {
        Environment environment = programEnvironment();
        switch (reach) {
        case Reach::NoDisplayVariable:
            environment.erase("DISPLAY");
            break;
        case Reach::NoServerAtDisplay:
            environment["DISPLAY"] = std::string(":").append(std::to_string(display->number() + 1000));
            break;
        case Reach::TcpRefused: // the test server does not listen on TCP
            environment["DISPLAY"] = std::string("127.0.0.1:").append(std::to_string(display->number()));
            break;
        case Reach::MalformedName:
            environment["DISPLAY"] = "no display here";
            break;
        }
        return environment;
    }
};

TEST_P(UnreachableDisplayTest, ExitsWithStatusOneAndAMessage)
{
    auto program = launch({}, environmentFor(GetParam().reach));
    expectFailureWithStatusOne(*program);
    EXPECT_NE(program->standardError().find("could not connect to display"), std::string::npos)
        << program->standardError();
}

INSTANTIATE_TEST_SUITE_P(NoWindow, UnreachableDisplayTest,
                         ::testing::Values(UnreachableCase{"NoDisplayVariable", Reach::NoDisplayVariable},
                                           UnreachableCase{"NoServerAtDisplay", Reach::NoServerAtDisplay},
                                           UnreachableCase{"TcpRefused", Reach::TcpRefused},
                                           UnreachableCase{"MalformedName", Reach::MalformedName}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
