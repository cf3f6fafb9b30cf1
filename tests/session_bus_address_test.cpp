// What names and gives the session bus a display publishes: the machine-id
// file and the address property another client of the display wrote.
#include "find_session_bus_without_launching_one.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::literals;

struct MachineIdCase {
    const char *name;
    std::string_view fileText;
    const char *id;
};

void PrintTo(const MachineIdCase &row, std::ostream *out)
{
    *out << row.name;
}

class MachineIdTest : public ::testing::TestWithParam<MachineIdCase>
{
};

TEST_P(MachineIdTest, TakesOnlyAnId)
{
    EXPECT_EQ(machineIdFrom(GetParam().fileText), GetParam().id);
}

constexpr const char *kId = "3f1a6c0e9b2d4a7f8e5c1b0a9d8e7f6c";

INSTANTIATE_TEST_SUITE_P(
    Files, MachineIdTest,
    ::testing::Values(MachineIdCase{"AsSystemdWritesIt", "3f1a6c0e9b2d4a7f8e5c1b0a9d8e7f6c\n", kId},
                      MachineIdCase{"WithoutLineEnd", "3f1a6c0e9b2d4a7f8e5c1b0a9d8e7f6c", kId},
                      MachineIdCase{"SecondLineIgnored", "3f1a6c0e9b2d4a7f8e5c1b0a9d8e7f6c\nanything\n", kId},
                      MachineIdCase{"UpperCase", "3F1A6C0E9B2D4A7F8E5C1B0A9D8E7F6C\n", ""},
                      MachineIdCase{"Uninitialized", "uninitialized\n", ""},
                      MachineIdCase{"TrailingBlank", "3f1a6c0e9b2d4a7f8e5c1b0a9d8e7f6c \n", ""},
                      MachineIdCase{"NulInside", "3f1a6c0e9b2d4a7f8e5c1b0a9d8e7f6\0\n"sv, ""},
                      MachineIdCase{"Empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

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
    EXPECT_EQ(sessionBusAddressFrom(GetParam().property), GetParam().address);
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
