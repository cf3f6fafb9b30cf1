// What the start reads and what it tells Qt, GTK and libdbus, decided from
// the caller's environment, what the display publishes and the Qt that
// runs: one row per situation, on each Qt whose source was read and on one
// that no rule knows.
#include "start/start_plan.h"

#include <gtest/gtest.h>

#include <dbus/dbus.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Told = std::map<std::string, std::string>;

constexpr QtVersion kQt64 = {6, 4};
constexpr QtVersion kQt68 = {6, 8};
constexpr QtVersion kQt611 = {6, 11};
constexpr QtVersion kQtNoRuleKnows = {6, 12};

// What the readers would find.
struct World {
    bool usersBusInRuntimeDirectory = false;
    bool waylandPlatformInstalled = false;
    PublishedBus sessionBusOnTheDisplay;
    PublishedBus accessibilityBusOnTheRoot;
};

World world(bool usersBusInRuntimeDirectory, bool waylandPlatformInstalled = false,
            PublishedBus sessionBusOnTheDisplay = {}, PublishedBus accessibilityBusOnTheRoot = {})
{
    return {usersBusInRuntimeDirectory, waylandPlatformInstalled, std::move(sessionBusOnTheDisplay),
            std::move(accessibilityBusOnTheRoot)};
}

const std::string kPinned = "unix:path=/proc/self/fd/7";
const PublishedBus kNothingPublished = {};
const PublishedBus kUsersOwnBus = {true, "unix:path=/tmp/dbus-Xk2p,guid=0123456789abcdef0123456789abcdef", kPinned};
const PublishedBus kRefused = {true, "unixexec:path=/usr/bin/touch,argv1=/tmp/ran", ""};
const CallersEnvironment kX11Session = {"", ":1", "", "unix:path=/run/user/1000/bus", "", "/run/user/1000", false};

CallersEnvironment with(CallersEnvironment environment, void (*change)(CallersEnvironment &))
{
    change(environment);
    return environment;
}

struct PlanRow {
    std::string name;
    QtVersion qt;
    CallersEnvironment caller;
    World world;
    std::vector<NextReading> read; // what the plan asked for, in order
    Platform platform;
    bool fails;
    SessionBus bus;
    Told told;                        // besides NO_AT_BRIDGE=1, which every plan that shows a window tells GTK
    std::vector<std::string> checked; // the published texts libdbus may open through a pinned socket
};

void PrintTo(const PlanRow &row, std::ostream *out)
{
    *out << row.name;
}

class StartPlanTest : public ::testing::TestWithParam<PlanRow>
{
  protected:
    // Plans as the program does: reads what the plan asks for, from the
    // row's world, and plans again.
    static StartPlan plannedIn(const PlanRow &row, std::vector<NextReading> &read)
    {
        StartReadings readings;
        readings.qt = row.qt;
        readings.environment = row.caller;
        readings.usersBusInRuntimeDirectory = row.world.usersBusInRuntimeDirectory;
        StartPlan plan = planTheStart(readings);
        while (plan.readingNeeded != NextReading::Nothing && read.size() < 8) {
            read.push_back(plan.readingNeeded);
            switch (plan.readingNeeded) {
            case NextReading::WaylandPlatformInstalled:
                readings.waylandPlatformInstalled = row.world.waylandPlatformInstalled;
                break;
            case NextReading::PublishedSessionBus:
                readings.publishedSessionBus = row.world.sessionBusOnTheDisplay;
                break;
            case NextReading::PublishedAccessibilityBus:
                readings.publishedAccessibilityBus = row.world.accessibilityBusOnTheRoot;
                break;
            case NextReading::Nothing:
                break;
            }
            plan = planTheStart(readings);
        }
        return plan;
    }
};

TEST_P(StartPlanTest, ReadsOnlyWhatItNeedsAndTellsTheToolkitsWhatTheSituationAsks)
{
    const PlanRow &row = GetParam();
    std::vector<NextReading> read;
    const StartPlan plan = plannedIn(row, read);

    EXPECT_EQ(read, row.read);
    EXPECT_EQ(plan.readingNeeded, NextReading::Nothing);
    EXPECT_EQ(plan.platform, row.platform);
    EXPECT_EQ(!plan.failure.empty(), row.fails) << plan.failure;
    if (row.fails) {
        EXPECT_TRUE(plan.environment.empty());
        return;
    }
    EXPECT_EQ(plan.sessionBus, row.bus);
    Told told;
    for (const auto &[name, value] : plan.environment) {
        EXPECT_TRUE(told.emplace(name, value).second) << name << " told twice";
    }
    EXPECT_EQ(told["NO_AT_BRIDGE"], "1");
    told.erase("NO_AT_BRIDGE");
    EXPECT_EQ(told, row.told);
    std::vector<std::string> checked;
    for (const CheckedBus &bus : plan.busesChecked) {
        EXPECT_EQ(bus.pinned, kPinned) << bus.published;
        checked.push_back(bus.published);
    }
    EXPECT_EQ(checked, row.checked);
    // Going without a session bus is intended, so the theme's warning about
    // it is not shown.
    EXPECT_EQ(plan.loggingRules == "qt.qpa.theme.dbus.warning=false", row.bus == SessionBus::None);
}

using R = NextReading;
const R kA11y = R::PublishedAccessibilityBus;
const R kSession = R::PublishedSessionBus;
const R kWayland = R::WaylandPlatformInstalled;
const Told kX11Told = {{"QT_QPA_PLATFORM", "xcb"}, {"QT_NO_XDG_DESKTOP_PORTAL", "1"}};

Told plus(Told told, const Told &more)
{
    for (const auto &[name, value] : more) {
        told[name] = value;
    }
    return told;
}

// Where a Wayland session has no X server: the Wayland platform, or the
// line that says what is missing. A platform the user chose stands.
std::vector<PlanRow> platformRows()
{
    const auto wayland = [](CallersEnvironment &e) { e.waylandDisplay = "wayland-0"; };
    const auto waylandOnly = [](CallersEnvironment &e) {
        e.waylandDisplay = "wayland-0";
        e.xDisplay.clear();
    };
    const auto noDisplay = [](CallersEnvironment &e) { e.xDisplay.clear(); };
    const auto offscreen = [](CallersEnvironment &e) { e.qtPlatform = "offscreen"; };
    const auto offscreenWaylandOnly = [](CallersEnvironment &e) {
        e.qtPlatform = "offscreen";
        e.waylandDisplay = "wayland-0";
        e.xDisplay.clear();
    };
    const auto xcb = [](CallersEnvironment &e) { e.qtPlatform = "xcb"; };
    const Told portal = {{"QT_NO_XDG_DESKTOP_PORTAL", "1"}};
    return {
        {"X11Session",
         kQt68,
         kX11Session,
         world(false),
         {kA11y},
         Platform::X11,
         false,
         SessionBus::Present,
         kX11Told,
         {}},
        {"WaylandSessionWithXwayland",
         kQt68,
         with(kX11Session, wayland),
         world(false),
         {kA11y},
         Platform::X11,
         false,
         SessionBus::Present,
         kX11Told,
         {}},
        {"WaylandSessionWithoutX",
         kQt68,
         with(kX11Session, waylandOnly),
         world(false, true),
         {kWayland},
         Platform::Wayland,
         false,
         SessionBus::Present,
         plus(portal, {{"QT_QPA_PLATFORM", "wayland"}}),
         {}},
        {"WaylandSessionWithoutXOrQtWayland",
         kQt68,
         with(kX11Session, waylandOnly),
         world(false),
         {kWayland},
         Platform::NoneInstalled,
         true,
         SessionBus::None,
         {},
         {}},
        // The X11 platform then says that DISPLAY is not set.
        {"NoDisplayAtAll",
         kQt68,
         with(kX11Session, noDisplay),
         world(false),
         {kA11y},
         Platform::X11,
         false,
         SessionBus::Present,
         kX11Told,
         {}},
        {"UserChoseAPlatform",
         kQt68,
         with(kX11Session, offscreen),
         world(false),
         {},
         Platform::UsersChoice,
         false,
         SessionBus::Present,
         portal,
         {}},
        {"UserChoseAPlatformWithoutX",
         kQt68,
         with(kX11Session, offscreenWaylandOnly),
         world(false),
         {},
         Platform::UsersChoice,
         false,
         SessionBus::Present,
         portal,
         {}},
        {"UserChoseX11",
         kQt68,
         with(kX11Session, xcb),
         world(false),
         {kA11y},
         Platform::X11,
         false,
         SessionBus::Present,
         kX11Told,
         {}},
    };
}

// The session bus: the caller's, the user's in the runtime directory, or the
// one dbus-launch published on the display when it is the user's own;
// otherwise none, which libdbus refuses at once instead of launching one.
std::vector<PlanRow> sessionBusRows()
{
    const auto noBus = [](CallersEnvironment &e) { e.sessionBus.clear(); };
    const auto noBusOnWayland = [](CallersEnvironment &e) {
        e.sessionBus.clear();
        e.xDisplay.clear();
        e.waylandDisplay = "wayland-0";
    };
    const Told disabled = {{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
    return {
        {"UsersBusInTheRuntimeDirectory",
         kQt68,
         with(kX11Session, noBus),
         world(true),
         {kA11y},
         Platform::X11,
         false,
         SessionBus::Present,
         kX11Told,
         {}},
        {"UsersOwnBusPublished",
         kQt68,
         with(kX11Session, noBus),
         world(false, false, kUsersOwnBus),
         {kSession, kA11y},
         Platform::X11,
         false,
         SessionBus::Present,
         plus(kX11Told, {{"DBUS_SESSION_BUS_ADDRESS", kPinned}}),
         {kUsersOwnBus.published}},
        {"RefusedBusPublished",
         kQt68,
         with(kX11Session, noBus),
         world(false, false, kRefused),
         {kSession},
         Platform::X11,
         false,
         SessionBus::None,
         plus(kX11Told, disabled),
         {}},
        {"NoBusAnywhere",
         kQt68,
         with(kX11Session, noBus),
         world(false),
         {kSession},
         Platform::X11,
         false,
         SessionBus::None,
         plus(kX11Told, disabled),
         {}},
        {"NoBusAnywhereOnWayland",
         kQt68,
         with(kX11Session, noBusOnWayland),
         world(false, true),
         {kWayland, kSession},
         Platform::Wayland,
         false,
         SessionBus::None,
         plus(disabled, {{"QT_QPA_PLATFORM", "wayland"}, {"QT_NO_XDG_DESKTOP_PORTAL", "1"}}),
         {}},
    };
}

// The root window's AT_SPI_BUS, read where Qt would read it: on X11 with a
// session bus, unless the caller names the accessibility bus. The user's
// own is handed to Qt where its bridge then turns on (6.8, 6.11); elsewhere
// Qt reads the property itself, and libdbus opens the checked socket for it.
std::vector<PlanRow> accessibilityBusRows()
{
    std::vector<PlanRow> rows;
    const Told disabled = plus(kX11Told, {{"AT_SPI_BUS_ADDRESS", "disabled:"}});
    const Told handed = plus(kX11Told, {{"AT_SPI_BUS_ADDRESS", kPinned}});
    struct Version {
        const char *name;
        QtVersion qt;
        bool handsTheBusToQt;
    };
    for (const Version &version : {Version{"Qt64", kQt64, false}, Version{"Qt68", kQt68, true},
                                   Version{"Qt611", kQt611, true}, Version{"QtNoRuleKnows", kQtNoRuleKnows, false}}) {
        const auto named = [&](const char *what) { return std::string(what) + "_" + version.name; };
        rows.push_back({named("UsersOwnAccessibilityBusPublished"),
                        version.qt,
                        kX11Session,
                        world(false, false, {}, kUsersOwnBus),
                        {kA11y},
                        Platform::X11,
                        false,
                        SessionBus::Present,
                        version.handsTheBusToQt ? handed : kX11Told,
                        {kUsersOwnBus.published}});
        rows.push_back({named("RefusedAccessibilityBusPublished"),
                        version.qt,
                        kX11Session,
                        world(false, false, {}, kRefused),
                        {kA11y},
                        Platform::X11,
                        false,
                        SessionBus::Present,
                        disabled,
                        {}});
    }
    const auto callerNamesIt = [](CallersEnvironment &e) { e.accessibilityBus = "unix:path=/run/user/1000/at-spi"; };
    const auto noBus = [](CallersEnvironment &e) { e.sessionBus.clear(); };
    rows.push_back({"CallerNamesTheAccessibilityBus",
                    kQt68,
                    with(kX11Session, callerNamesIt),
                    world(false, false, {}, kRefused),
                    {},
                    Platform::X11,
                    false,
                    SessionBus::Present,
                    kX11Told,
                    {}});
    rows.push_back({"NothingOnTheRoot",
                    kQt68,
                    kX11Session,
                    world(false, false, {}, kNothingPublished),
                    {kA11y},
                    Platform::X11,
                    false,
                    SessionBus::Present,
                    kX11Told,
                    {}});
    // Qt reads the property only where it has a session bus.
    rows.push_back({"NoSessionBus",
                    kQt68,
                    with(kX11Session, noBus),
                    world(false, false, {}, kRefused),
                    {kSession},
                    Platform::X11,
                    false,
                    SessionBus::None,
                    plus(kX11Told, {{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}}),
                    {}});
    rows.push_back({"BothBusesPublished",
                    kQt64,
                    with(kX11Session, noBus),
                    world(false, false, kUsersOwnBus, kUsersOwnBus),
                    {kSession, kA11y},
                    Platform::X11,
                    false,
                    SessionBus::Present,
                    plus(kX11Told, {{"DBUS_SESSION_BUS_ADDRESS", kPinned}}),
                    {kUsersOwnBus.published, kUsersOwnBus.published}});
    return rows;
}

// A caller who set QT_NO_XDG_DESKTOP_PORTAL, even empty, keeps it.
std::vector<PlanRow> portalRows()
{
    const auto portalSet = [](CallersEnvironment &e) { e.portalSettingGiven = true; };
    return {{"CallerSetThePortalSetting",
             kQt68,
             with(kX11Session, portalSet),
             world(false),
             {kA11y},
             Platform::X11,
             false,
             SessionBus::Present,
             {{"QT_QPA_PLATFORM", "xcb"}},
             {}}};
}

std::string rowName(const ::testing::TestParamInfo<PlanRow> &info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Platforms, StartPlanTest, ::testing::ValuesIn(platformRows()), rowName);
INSTANTIATE_TEST_SUITE_P(SessionBuses, StartPlanTest, ::testing::ValuesIn(sessionBusRows()), rowName);
INSTANTIATE_TEST_SUITE_P(AccessibilityBuses, StartPlanTest, ::testing::ValuesIn(accessibilityBusRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Portal, StartPlanTest, ::testing::ValuesIn(portalRows()), rowName);

// libdbus opens the caller's own buses as given, named as libdbus itself
// names the runtime directory's bus.
TEST(StartPlanGivenBusesTest, AreTheCallersAsLibdbusNamesThem)
{
    CallersEnvironment caller = kX11Session;
    caller.accessibilityBus = "unix:path=/run/user/1000/at-spi/bus_1";
    caller.runtimeDirectory = "/tmp/my runtime,dir";
    StartReadings readings;
    readings.environment = caller;
    const StartPlan planned = planTheStart(readings);
    ASSERT_EQ(planned.readingNeeded, NextReading::Nothing);
    char *runtimeBus = dbus_address_escape_value("/tmp/my runtime,dir/bus");
    ASSERT_NE(runtimeBus, nullptr);
    const std::vector<std::string> expected = {caller.sessionBus, caller.accessibilityBus,
                                               std::string("unix:path=") + runtimeBus};
    dbus_free(runtimeBus);
    EXPECT_EQ(planned.busesGiven, expected);
}

} // namespace
