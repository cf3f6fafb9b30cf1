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
    std::string_view property;
    const char *address;
};

void PrintTo(const AddressCase &row, std::ostream *out)
{
    *out << row.name;
}

class SessionBusAddressTest : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(SessionBusAddressTest, TakesTheWholePropertyOrNothing)
{
    EXPECT_EQ(sessionBusAddressFrom(GetParam().property), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(Properties, SessionBusAddressTest,
                         ::testing::Values(AddressCase{"AsDbusLaunchWritesIt",
                                                       "unix:path=/tmp/dbus-Xy12,guid=0123456789abcdef",
                                                       "unix:path=/tmp/dbus-Xy12,guid=0123456789abcdef"},
                                           // Read as a C string, it would name another bus.
                                           AddressCase{"NulInside", "unix:path=/tmp/a\0unix:path=/tmp/b"sv, ""},
                                           AddressCase{"Empty", "", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
