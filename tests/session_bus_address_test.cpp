// The session bus a display publishes: the address property another client
// of the display wrote.
#include "outside_data/bus_address.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::literals;

struct AddressCase {
    const char *name;
    std::string property;
    const char *address;
};

void PrintTo(const AddressCase &row, std::ostream *out)
{
    *out << row.name;
}

class SessionBusAddressTest : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(SessionBusAddressTest, TakesOneLocalBusAddressOrNothing)
{
    EXPECT_EQ(localBusAddressFrom(GetParam().property), GetParam().address);
}

// What a bus launcher publishes passes whole; anything that could run a
// program, start a bus, reach a host or name two buses counts as none.
INSTANTIATE_TEST_SUITE_P(
    Properties, SessionBusAddressTest,
    ::testing::Values(
        AddressCase{"DbusLaunchPath", "unix:path=/tmp/dbus-Xy12,guid=0123456789abcdef0123456789abcdef",
                    "unix:path=/tmp/dbus-Xy12,guid=0123456789abcdef0123456789abcdef"},
        AddressCase{"DbusLaunchAbstract", "unix:abstract=/tmp/dbus-Xy12,guid=0123456789abcdef0123456789abcdef",
                    "unix:abstract=/tmp/dbus-Xy12,guid=0123456789abcdef0123456789abcdef"},
        AddressCase{"NoTransport", "path=/tmp/a", ""},
        AddressCase{"PathWithoutGuid", "unix:path=/run/user/1000/bus", "unix:path=/run/user/1000/bus"},
        AddressCase{"GuidBeforePath", "unix:guid=0123456789abcdef0123456789abcdef,path=/tmp/b",
                    "unix:guid=0123456789abcdef0123456789abcdef,path=/tmp/b"},
        AddressCase{"EscapedSpace", "unix:path=/tmp/my%20bus", "unix:path=/tmp/my%20bus"},
        AddressCase{"RunsAProgram", "unixexec:path=/usr/bin/touch,argv1=/tmp/ran", ""},
        AddressCase{"Autolaunch", "autolaunch:", ""}, AddressCase{"AutolaunchWithScope", "autolaunch:scope=*user", ""},
        AddressCase{"Launchd", "launchd:env=DBUS_LAUNCHD_SESSION_BUS_SOCKET", ""},
        AddressCase{"Systemd", "systemd:", ""}, AddressCase{"Tcp", "tcp:host=127.0.0.1,port=4000", ""},
        AddressCase{"NonceTcp", "nonce-tcp:host=127.0.0.1,port=4000,noncefile=/tmp/n", ""},
        AddressCase{"UnixRuntime", "unix:runtime=yes", ""}, AddressCase{"UnixTmpdir", "unix:tmpdir=/tmp", ""},
        AddressCase{"UnixDir", "unix:dir=/tmp", ""},
        AddressCase{"TwoAddresses", "unix:path=/tmp/a;unixexec:path=/bin/sh", ""},
        AddressCase{"TrailingSemicolon", "unix:path=/tmp/a;", ""},
        AddressCase{"UnknownKey", "unix:path=/tmp/a,argv1=x", ""},
        AddressCase{"PathAndAbstract", "unix:path=/tmp/a,abstract=/tmp/b", ""},
        AddressCase{"PathTwice", "unix:path=/tmp/a,path=/tmp/b", ""},
        AddressCase{"GuidTwice",
                    "unix:path=/tmp/a,guid=0123456789abcdef0123456789abcdef,"
                    "guid=0123456789abcdef0123456789abcdef",
                    ""},
        AddressCase{"GuidTooShort", "unix:path=/tmp/a,guid=0123", ""},
        AddressCase{"GuidUpperCase", "unix:path=/tmp/a,guid=0123456789ABCDEF0123456789ABCDEF", ""},
        AddressCase{"RelativePath", "unix:path=bus", ""}, AddressCase{"EmptyPath", "unix:path=", ""},
        AddressCase{"EmptyAbstractName", "unix:abstract=", ""}, AddressCase{"OnlyTransport", "unix:", ""},
        AddressCase{"KeyWithoutValue", "unix:path", ""}, AddressCase{"BadEscape", "unix:path=/tmp/%zz", ""},
        AddressCase{"CutEscape", "unix:path=/tmp/%2", ""}, AddressCase{"EscapedNul", "unix:path=/tmp/a%00b", ""},
        AddressCase{"UnescapedSpace", "unix:path=/tmp/my bus", ""},
        AddressCase{"UpperCaseTransport", "UNIX:path=/tmp/a", ""},
        AddressCase{"Oversized", "unix:path=/" + std::string(2000, 'a'), ""},
        // Read as a C string, it would name another bus.
        AddressCase{"NulInside", "unix:path=/tmp/a\0unix:path=/tmp/b"s, ""}, AddressCase{"Empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
