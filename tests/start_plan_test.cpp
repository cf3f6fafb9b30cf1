// What the start reads and what it tells Qt, GTK and libdbus, decided from
// the caller's environment, what the display publishes and the Qt that
// runs: one row per situation, on each Qt whose source was read and on one
// that no rule knows.
#include "start/start_plan.h"

#include <gtest/gtest.h>

#include <dbus/dbus.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// By name in a failure's message. Found by argument-dependent lookup: in
// the namespace of the types, this file's alone.
static void PrintTo(NextReading reading, std::ostream *out)
{
    // The value itself is the index, so the names stand in the order of the enumerators. A value
    // added in the middle of NextReading needs its name at the same place here; otherwise failures
    // name the wrong reading or read past the end of the array.
    static const char *const names[] = {"Nothing",
                                        "WaylandPlatformInstalled",
                                        "PublishedSessionBus",
                                        "PublishedAccessibilityBus",
                                        "AccessibilityBusTheSessionNames",
                                        "PublishedResources",
                                        "QtGtkTheme",
                                        "GtkSettings",
                                        "GtkThemeFolder",
                                        "SettingsDaemonOwner",
                                        "GtkSettingsFilesStall"};
    *out << names[static_cast<int>(reading)];
}

namespace {

using Told = std::map<std::string, std::string>;
using R = NextReading;

constexpr QtVersion kQt64 = {6, 4};
constexpr QtVersion kQt68 = {6, 8};
constexpr QtVersion kQt611 = {6, 11};
// row() recognises this version by its numbers and then expects nothing copied from Qt's source.
// The rows named after it hold as long as the plan has no rule for it.
constexpr QtVersion kQtNoRuleKnows = {6, 12};

// What a reader gives for a bus that passed its check: a path through a descriptor of the process,
// not the text that was published. The tests compare these as text. The two differ so that a row
// shows whose bus was taken, the one on the display or the one the session named.
const std::string kPinned = "unix:path=/proc/self/fd/7";
const std::string kSessionsPinned = "unix:path=/proc/self/fd/8";

// Builds a bus that a display does publish. An empty second argument means that the check refused
// it, as in kRefused.
PublishedBus published(std::string text, std::string checked)
{
    PublishedBus bus;
    bus.present = true;
    bus.published = std::move(text);
    bus.checked = std::move(checked);
    return bus;
}

const PublishedBus kUsersOwnBus = published("unix:path=/tmp/dbus-Xk2p,guid=0123456789abcdef0123456789abcdef", kPinned);
// libdbus's unixexec transport starts a program to connect to, so this text stands for an address
// that must not reach libdbus as published.
const PublishedBus kRefused = published("unixexec:path=/usr/bin/touch,argv1=/tmp/ran", "");

GtkSettings gtkSettings(const char *font, const char *theme, bool preferDark = false)
{
    GtkSettings settings;
    settings.fontName = QString::fromUtf8(font);
    settings.themeName = QString::fromUtf8(theme);
    settings.preferDarkTheme = preferDark;
    return settings;
}

// The look a row expects: the GTK theme kept unloaded, and drawn so.
LookWithoutGtk drawn(bool themeColours, const char *font, bool dark = false,
                     LookWithoutGtk::Contrast contrast = LookWithoutGtk::Contrast::Normal, bool askThePortal = true)
{
    // The defaults are the plain case: light, normal contrast and a session bus to ask the portal
    // on. A row passes only what differs from that, as GnomeWithoutASessionBus_Qt68 does with
    // false for the last one.
    LookWithoutGtk look;
    look.themeColours = themeColours;
    look.fontName = QString::fromUtf8(font);
    look.dark = dark;
    look.contrast = contrast;
    look.askThePortal = askThePortal;
    return look;
}

// One situation and what is expected of it. The first half is the world the readers would find,
// the second half the plan's outcome. The defaults agree with each other as the plain X11 session
// on Qt 6.8, so a row changes an input together with the expectations that follow from it.
struct PlanRow {
    std::string name;
    QtVersion qt = kQt68;
    // The caller: an X11 session with a session bus, on no desktop.
    CallersEnvironment caller = {"", ":1", "", "unix:path=/run/user/1000/bus", "", "/run/user/1000", false};
    // What the readers would find; the look's environment is read at once.
    bool usersBusInRuntimeDirectory = false;
    bool waylandPlatformInstalled = false;
    PublishedBus sessionBusOnTheDisplay;
    PublishedBus accessibilityBusOnTheRoot;
    std::string accessibilityBusTheSessionNames; // checked; empty where none answers
    PublishedResources scale;                    // none published
    // Without Qt's GTK theme installed the look needs nothing further, which is why the reading
    // lists of most rows outside lookRows() end with kTheme.
    LookReadings look = withGtkThemeInstalled(false);

    // Left empty, this expects that the plan asks for nothing at all, as in UserChoseAPlatform.
    std::vector<NextReading> read; // what the plan asked for, in order
    Platform platform = Platform::X11;
    bool fails = false;
    SessionBus bus = SessionBus::Present;
    // Besides NO_AT_BRIDGE=1, which every plan that shows a window tells GTK.
    Told told = {{"QT_QPA_PLATFORM", "xcb"}, {"QT_NO_XDG_DESKTOP_PORTAL", "1"}};
    // Just the published half of each pair, in order. The pinned half is compared in the test
    // itself.
    std::vector<std::string> checked; // published texts libdbus may open through a pinned socket
    // Empty where no look is to be drawn: Qt loads its GTK theme itself, or there is none to
    // replace.
    std::optional<LookWithoutGtk> drawnWithoutGtk;
    // Whether Qt's messages and its question to fontconfig are the ones
    // copied: on every Qt whose source was read.
    bool qtCopied = true;

    // Fills in an answer for each look reading the plan can ask for, with values that lead to no
    // special case. A row then changes the one answer it is about.
    static LookReadings withGtkThemeInstalled(bool installed)
    {
        LookReadings look;
        look.qtGtkThemeInstalled = installed;
        look.flatpak = false;
        look.gtkSettings = gtkSettings("Sans 10", "Adwaita");
        look.gtkThemeFolderFound = false;
        look.settingsDaemonForeign = false;
        look.gtkWouldStall = false;
        return look;
    }
};

// Applies setUp last, so that it can override any default. It runs before row() returns, which is
// why the callers' lambdas may capture loop variables and locals by reference.
PlanRow row(std::string name, QtVersion qt, const std::function<void(PlanRow &)> &setUp)
{
    PlanRow planRow;
    planRow.name = std::move(name);
    planRow.qt = qt;
    // Derived from the version, so that a row need not say it: {6, 8} gives true, {6, 12} gives
    // false.
    planRow.qtCopied = qt.major != kQtNoRuleKnows.major || qt.minor != kQtNoRuleKnows.minor;
    setUp(planRow);
    return planRow;
}

// GoogleTest finds this by argument-dependent lookup and prints the row's name; without it a
// failure would show the bytes of the struct.
void PrintTo(const PlanRow &row, std::ostream *out)
{
    *out << row.name;
}

// Runs the loop of asking, reading and planning again against a row, so that the order of the
// readings can be tested as well as the finished plan.
class StartPlanTest : public ::testing::TestWithParam<PlanRow>
{
  protected:
    // Plans as the program does: reads what the plan asks for, from the
    // row's world, and plans again.
    static StartPlan plannedIn(const PlanRow &row, std::vector<NextReading> &read)
    {
        // At first the readings hold just what is known without asking. The rest is filled in by
        // the loop below, one answer for each request.
        StartReadings readings;
        readings.qt = row.qt;
        readings.environment = row.caller;
        readings.usersBusInRuntimeDirectory = row.usersBusInRuntimeDirectory;
        // A reference into readings, so what the switch stores through it is seen by the next
        // planTheStart().
        LookReadings &look = readings.look;
        // Copied field by field on purpose. Assigning row.look as a whole would also hand over the
        // GTK settings, the theme folder and the other answers that cost a reading, and the plan
        // would then have no reason to ask for them.
        look.platformTheme = row.look.platformTheme;
        look.currentDesktop = row.look.currentDesktop;
        look.kdeFullSession = row.look.kdeFullSession;
        look.gnomeDesktopSession = row.look.gnomeDesktopSession;
        look.desktopSession = row.look.desktopSession;
        look.gtkThemeOverride = row.look.gtkThemeOverride;
        look.snap = row.look.snap;
        StartPlan plan = planTheStart(readings);
        // The limit ends the loop if a plan keeps asking for something it has been given. The
        // longest list a row expects has eight readings, so 16 does not cut a good plan short, and
        // a plan stopped here still has readingNeeded set, which the test reports.
        while (plan.readingNeeded != NextReading::Nothing && read.size() < 16) {
            // Recorded before it is answered, so a reading asked for twice shows up twice in the
            // list.
            read.push_back(plan.readingNeeded);
            switch (plan.readingNeeded) {
            case R::WaylandPlatformInstalled:
                readings.waylandPlatformInstalled = row.waylandPlatformInstalled;
                break;
            case R::PublishedSessionBus:
                readings.publishedSessionBus = row.sessionBusOnTheDisplay;
                break;
            case R::PublishedAccessibilityBus:
                readings.publishedAccessibilityBus = row.accessibilityBusOnTheRoot;
                break;
            case R::AccessibilityBusTheSessionNames:
                readings.accessibilityBusTheSessionNames = row.accessibilityBusTheSessionNames;
                break;
            case R::PublishedResources:
                readings.publishedResources = row.scale;
                break;
            case R::QtGtkTheme:
                // One reading answers both questions: whether the theme is installed, and whether
                // the program runs in a Flatpak.
                look.qtGtkThemeInstalled = row.look.qtGtkThemeInstalled;
                look.flatpak = row.look.flatpak;
                break;
            case R::GtkSettings:
                look.gtkSettings = row.look.gtkSettings;
                break;
            case R::GtkThemeFolder:
                look.gtkThemeFolderFound = row.look.gtkThemeFolderFound;
                break;
            case R::SettingsDaemonOwner:
                look.settingsDaemonForeign = row.look.settingsDaemonForeign;
                break;
            case R::GtkSettingsFilesStall:
                look.gtkWouldStall = row.look.gtkWouldStall;
                break;
            // The loop's condition keeps this from being reached; it is here so that the switch
            // names all the values without a default.
            case R::Nothing:
                break;
            }
            // Plans from the start again with all the answers so far. planTheStart() is handed the
            // whole of the readings each time, so the earlier answers must stay in place.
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

    // Compares the order too. A reading too many fails the row just as one too few does, since
    // each is work done at the start of the program.
    EXPECT_EQ(read, row.read);
    // Fails where plannedIn() stopped at its limit instead of reaching a finished plan.
    EXPECT_EQ(plan.readingNeeded, NextReading::Nothing);
    EXPECT_EQ(plan.platform, row.platform);
    EXPECT_EQ(!plan.failure.empty(), row.fails) << plan.failure;
    EXPECT_EQ(plan.qtMessagesAsRead, row.qtCopied);
    EXPECT_EQ(plan.qtAsksFontconfigAsRead, row.qtCopied);
    // A plan that fails must tell the toolkits nothing. The return is needed because such a row
    // still carries the X11 defaults in told, which the comparisons below would take for
    // expectations.
    if (row.fails) {
        EXPECT_TRUE(plan.environment.empty());
        return;
    }
    EXPECT_EQ(plan.sessionBus, row.bus);
    EXPECT_EQ(plan.holdTheDisplaysSettings, row.platform == Platform::X11);
    Told told;
    for (const auto &[name, value] : plan.environment) {
        // Goes through emplace because a map filled by assignment would hide a variable the plan
        // lists twice: the later value would silently replace the earlier one.
        EXPECT_TRUE(told.emplace(name, value).second) << name << " told twice";
    }
    // Where the plan left the variable out, operator[] adds it empty and this line fails. Erasing
    // it afterwards keeps it out of the comparison with the row's own list.
    EXPECT_EQ(told["NO_AT_BRIDGE"], "1");
    told.erase("NO_AT_BRIDGE");
    // On X11 Qt and the cursor library are told the DPI and the cursor
    // theme every time; none published is 96 and "default".
    Told expected = row.told;
    // emplace leaves a value the row has set itself: a row with QT_FONT_DPI "144" keeps 144, and
    // one that says nothing gets 96. Where the caller gave the DPI, the variable must not be told
    // at all.
    if (row.platform == Platform::X11 && !row.caller.fontDpiGiven) {
        expected.emplace("QT_FONT_DPI", "96");
    }
    if (row.platform == Platform::X11 && !row.caller.cursorThemeGiven) {
        expected.emplace("XCURSOR_THEME", "default");
    }
    EXPECT_EQ(told, expected);
    std::vector<std::string> checked;
    // Keeps duplicates and order: where one address is published for both buses, as in
    // BothBusesPublished, its text is expected twice.
    for (const CheckedBus &bus : plan.busesChecked) {
        EXPECT_EQ(bus.pinned, row.accessibilityBusTheSessionNames.empty() ? kPinned : kSessionsPinned) << bus.published;
        checked.push_back(bus.published);
    }
    EXPECT_EQ(checked, row.checked);
    // Going without a session bus is intended, so the theme's warning about
    // it is not shown.
    EXPECT_EQ(plan.loggingRules == "qt.qpa.theme.dbus.warning=false", row.bus == SessionBus::None);

    // An assertion, not an expectation, because the lines below dereference the row's look once
    // the plan has one.
    ASSERT_EQ(plan.look.has_value(), row.drawnWithoutGtk.has_value()) << "whether GTK's theme is kept unloaded";
    if (plan.look) {
        const LookWithoutGtk &expected = *row.drawnWithoutGtk;
        EXPECT_EQ(plan.look->themeColours, expected.themeColours);
        // Compared as std::string so that a failure prints readable text.
        EXPECT_EQ(plan.look->fontName.toStdString(), expected.fontName.toStdString());
        EXPECT_EQ(plan.look->dark, expected.dark);
        EXPECT_EQ(plan.look->contrast, expected.contrast);
        EXPECT_EQ(plan.look->askThePortal, expected.askThePortal);
    }
}

// Short names for the reading lists below. Where they apply, the rows expect them in the order
// Wayland platform, session bus, accessibility bus the session names, the one published,
// resources, Qt's GTK theme, settings, theme folder, daemon's owner, stall. The exception is a Qt
// no rule knows, where the stall is asked about before the settings.
const R kA11y = R::PublishedAccessibilityBus;
const R kSessionsA11y = R::AccessibilityBusTheSessionNames;
const R kResources = R::PublishedResources;
const R kSession = R::PublishedSessionBus;
const R kWayland = R::WaylandPlatformInstalled;
const R kTheme = R::QtGtkTheme;
const R kSettings = R::GtkSettings;
const R kFolder = R::GtkThemeFolder;
const R kOwner = R::SettingsDaemonOwner;
const R kStall = R::GtkSettingsFilesStall;

// Where a Wayland session has no X server: the Wayland platform, or the
// line that says what is missing. A platform the user chose stands.
std::vector<PlanRow> platformRows()
{
    // For a platform the user chose: QT_QPA_PLATFORM is missing here, so the test fails if the
    // plan tells Qt a platform of its own.
    const Told portal = {{"QT_NO_XDG_DESKTOP_PORTAL", "1"}};
    const Told wayland = {{"QT_QPA_PLATFORM", "wayland"}, {"QT_NO_XDG_DESKTOP_PORTAL", "1"}};
    return {
        row("X11Session", kQt68,
            [](PlanRow &r) {
                // The caller names a session bus, so the display is not asked for one. The list is
                // the plain one that many later rows repeat.
                r.read = {kSessionsA11y, kA11y, kResources, kTheme};
            }),
        row("WaylandSessionWithXwayland", kQt68,
            [](PlanRow &r) {
                // Both displays are named and X11 is taken, so whether the Wayland platform is
                // installed is not even asked.
                r.caller.waylandDisplay = "wayland-0";
                r.read = {kSessionsA11y, kA11y, kResources, kTheme};
            }),
        row("WaylandSessionWithoutX", kQt68,
            [&](PlanRow &r) {
                r.caller.waylandDisplay = "wayland-0";
                r.caller.xDisplay.clear();
                r.waylandPlatformInstalled = true;
                // The readings that concern an X display drop out, and with them the DPI and the
                // cursor theme, which the test adds to the expected variables on X11 alone.
                r.read = {kWayland};
                r.platform = Platform::Wayland;
                r.told = wayland;
            }),
        row("WaylandSessionWithoutXOrQtWayland", kQt68,
            [](PlanRow &r) {
                r.caller.waylandDisplay = "wayland-0";
                r.caller.xDisplay.clear();
                // waylandPlatformInstalled keeps its default, false. That one answer settles the
                // plan, so nothing else is read.
                r.read = {kWayland};
                r.platform = Platform::NoneInstalled;
                r.fails = true;
            }),
        // The X11 platform then says that DISPLAY is not set.
        row("NoDisplayAtAll", kQt68,
            [](PlanRow &r) {
                r.caller.xDisplay.clear();
                // With neither display named the plan is the same as in a plain X11 session,
                // readings included.
                r.read = {kSessionsA11y, kA11y, kResources, kTheme};
            }),
        row("UserChoseAPlatform", kQt68,
            [&](PlanRow &r) {
                r.caller.qtPlatform = "offscreen";
                r.platform = Platform::UsersChoice;
                r.told = portal;
            }),
        row("UserChoseAPlatformWithoutX", kQt68,
            [&](PlanRow &r) {
                r.caller.qtPlatform = "offscreen";
                r.caller.xDisplay.clear();
                // The choice also stands where a Wayland session has no X server, a situation that
                // would otherwise ask for the Wayland platform.
                r.caller.waylandDisplay = "wayland-0";
                r.platform = Platform::UsersChoice;
                r.told = portal;
            }),
        row("UserChoseX11", kQt68,
            [](PlanRow &r) {
                // Naming xcb gives the same plan as X11 found by itself, with all its readings,
                // whereas offscreen above reads nothing.
                r.caller.qtPlatform = "xcb";
                r.read = {kSessionsA11y, kA11y, kResources, kTheme};
            }),
    };
}

// The session bus: the caller's, the user's in the runtime directory, or the
// one dbus-launch published on the display when it is the user's own;
// otherwise none, which libdbus refuses at once instead of launching one.
std::vector<PlanRow> sessionBusRows()
{
    // Takes the caller's bus away and sets the two expectations that follow. SessionBus::None also
    // makes the test expect the logging rule that silences the theme's D-Bus warning. Rows call it
    // first and then change what differs.
    const auto noBus = [](PlanRow &r) {
        r.caller.sessionBus.clear();
        r.told["DBUS_SESSION_BUS_ADDRESS"] = "disabled:";
        r.bus = SessionBus::None;
    };
    return {
        row("UsersBusInTheRuntimeDirectory", kQt68,
            [](PlanRow &r) {
                r.caller.sessionBus.clear();
                // libdbus finds the bus in the runtime directory by itself, so no address is told
                // and the display is not asked for one.
                r.usersBusInRuntimeDirectory = true;
                r.read = {kSessionsA11y, kA11y, kResources, kTheme};
            }),
        row("UsersOwnBusPublished", kQt68,
            [](PlanRow &r) {
                r.caller.sessionBus.clear();
                r.sessionBusOnTheDisplay = kUsersOwnBus;
                // The session bus comes first because the accessibility readings depend on it:
                // they are made only where there is a session bus to use.
                r.read = {kSession, kSessionsA11y, kA11y, kResources, kTheme};
                // The program is told the pinned address, while the published text goes into the
                // list of checked buses.
                r.told["DBUS_SESSION_BUS_ADDRESS"] = kPinned;
                r.checked = {kUsersOwnBus.published};
            }),
        row("RefusedBusPublished", kQt68,
            [&](PlanRow &r) {
                noBus(r);
                r.sessionBusOnTheDisplay = kRefused;
                // A refused bus counts as no bus: the expectations are those of NoBusAnywhere, and
                // the accessibility readings drop out.
                r.read = {kSession, kResources, kTheme};
            }),
        row("NoBusAnywhere", kQt68,
            [&](PlanRow &r) {
                noBus(r);
                r.read = {kSession, kResources, kTheme};
            }),
        row("NoBusAnywhereOnWayland", kQt68,
            [&](PlanRow &r) {
                noBus(r);
                r.caller.xDisplay.clear();
                r.caller.waylandDisplay = "wayland-0";
                r.waylandPlatformInstalled = true;
                // The published session bus is asked for on Wayland too, but the DPI, the cursor
                // theme and the look are not.
                r.read = {kWayland, kSession};
                r.platform = Platform::Wayland;
                // Replaces the one value of the X11 defaults that is wrong here; the portal
                // setting and the disabled bus address stay.
                r.told["QT_QPA_PLATFORM"] = "wayland";
            }),
    };
}

// The root window's AT_SPI_BUS, read where Qt would read it: on X11 with a
// session bus, unless the caller names the accessibility bus. The user's
// own is handed to Qt where its bridge then turns on (6.8, 6.11); elsewhere
// Qt reads the property itself, and libdbus opens the checked socket for it.
std::vector<PlanRow> accessibilityBusRows()
{
    std::vector<PlanRow> rows;
    // The name goes into the row's name, and handsTheBusToQt says whether AT_SPI_BUS_ADDRESS is
    // expected when a usable bus was found.
    struct Version {
        const char *name;
        QtVersion qt;
        bool handsTheBusToQt;
    };
    for (const Version &version : {Version{"Qt64", kQt64, false}, Version{"Qt68", kQt68, true},
                                   Version{"Qt611", kQt611, true}, Version{"QtNoRuleKnows", kQtNoRuleKnows, false}}) {
        // No launcher answers on the session bus: the display's word, checked.
        rows.push_back(
            row(std::string("UsersOwnAccessibilityBusPublished_") + version.name, version.qt, [&](PlanRow &r) {
                r.accessibilityBusOnTheRoot = kUsersOwnBus;
                // The session is asked first and names nothing, as that field keeps its empty
                // default; only then is the root window's property read.
                r.read = {kSessionsA11y, kA11y, kResources, kTheme};
                if (version.handsTheBusToQt) {
                    r.told["AT_SPI_BUS_ADDRESS"] = kPinned;
                }
                // Expected on each of the four versions, also where the address is not handed
                // over: there Qt reads the published text itself, and this entry lets libdbus open
                // the checked socket for it.
                r.checked = {kUsersOwnBus.published};
            }));
        rows.push_back(row(std::string("RefusedAccessibilityBusPublished_") + version.name, version.qt, [](PlanRow &r) {
            r.accessibilityBusOnTheRoot = kRefused;
            r.read = {kSessionsA11y, kA11y, kResources, kTheme};
            // Told on all four versions, unlike a usable bus, so that none of them takes up the
            // refused address from the root window.
            r.told["AT_SPI_BUS_ADDRESS"] = "disabled:";
        }));
        // The session's launcher names its bus: that one, and the display's
        // property is not even read (Qt 6.4 reads it itself: libdbus opens
        // the session's bus for whatever it says).
        rows.push_back(row(std::string("SessionNamesTheAccessibilityBus_") + version.name, version.qt, [&](PlanRow &r) {
            // A refused bus on the root makes the row stricter: had the plan looked at it, kA11y
            // would be in the list.
            r.accessibilityBusOnTheRoot = kRefused;
            r.accessibilityBusTheSessionNames = kSessionsPinned;
            r.read = {kSessionsA11y, kResources, kTheme};
            if (version.handsTheBusToQt) {
                r.told["AT_SPI_BUS_ADDRESS"] = kSessionsPinned;
            }
        }));
    }
    rows.push_back(row("CallerNamesTheAccessibilityBus", kQt68, [](PlanRow &r) {
        // Named by the caller, so neither accessibility reading is made and the variable is not
        // told again.
        r.caller.accessibilityBus = "unix:path=/run/user/1000/at-spi/bus_1";
        r.accessibilityBusOnTheRoot = kRefused;
        r.read = {kResources, kTheme};
    }));
    // Qt reads the property only where it has a session bus.
    rows.push_back(row("NoSessionBus", kQt68, [](PlanRow &r) {
        r.caller.sessionBus.clear();
        r.accessibilityBusOnTheRoot = kRefused;
        // The refused accessibility bus on the root has no effect here: it is not read, and
        // AT_SPI_BUS_ADDRESS is not told.
        r.read = {kSession, kResources, kTheme};
        r.bus = SessionBus::None;
        r.told["DBUS_SESSION_BUS_ADDRESS"] = "disabled:";
    }));
    rows.push_back(row("BothBusesPublished", kQt64, [](PlanRow &r) {
        r.caller.sessionBus.clear();
        r.sessionBusOnTheDisplay = kUsersOwnBus;
        r.accessibilityBusOnTheRoot = kUsersOwnBus;
        r.read = {kSession, kSessionsA11y, kA11y, kResources, kTheme};
        r.told["DBUS_SESSION_BUS_ADDRESS"] = kPinned;
        // Once for the session bus and once for the accessibility bus. On 6.4 the latter is not
        // handed to Qt, so it appears here but not among the variables.
        r.checked = {kUsersOwnBus.published, kUsersOwnBus.published};
    }));
    return rows;
}

// The DPI any client publishes, taken as Qt takes it (the settings daemon's
// over RESOURCE_MANAGER's) only within 48-384 dpi; otherwise Qt is told 96,
// as if none were published. On every Qt: it is outside data.
std::vector<PlanRow> scaleRows()
{
    struct ScaleCase {
        const char *name;
        std::optional<double> resources;
        // The settings daemon gives the DPI in 1/1024ths: 147456 / 1024 = 144, and 98304 / 1024 =
        // 96.
        std::optional<int> settingsTimes1024;
        bool unreadable;
        // The value the row expects to be told, so an input that is not taken has "96" here.
        const char *told; // QT_FONT_DPI
    };
    // A resource is rounded before the range is checked: 384.4 becomes 384 and is taken, 384.5
    // becomes 385 and is not. A setting is not rounded up into the range: 48 * 1024 - 1 is 47.999
    // dpi and gives 96. A setting that is out of range does not fall back to the resource either:
    // 2147483647 or -1 beside a resource of 144 gives 96. A property too long to read discards the
    // resource's 144 as well.
    const std::vector<ScaleCase> cases = {
        {"None", std::nullopt, std::nullopt, false, "96"},
        {"Resources96", 96, std::nullopt, false, "96"},
        {"Resources144", 144, std::nullopt, false, "144"},
        {"Resources192", 192, std::nullopt, false, "192"},
        {"ResourcesLowestTaken", 48, std::nullopt, false, "48"},
        {"ResourcesHighestTaken", 384, std::nullopt, false, "384"},
        {"ResourcesFractionRoundedIn", 384.4, std::nullopt, false, "384"},
        {"ResourcesFractionRoundedAsQtDoes", 120.5, std::nullopt, false, "121"},
        {"ResourcesFractionRoundedOut", 384.5, std::nullopt, false, "96"},
        {"Resources47", 47, std::nullopt, false, "96"},
        {"Resources960", 960, std::nullopt, false, "96"},
        {"ResourcesZeroIsNone", 0, std::nullopt, false, "96"},
        {"ResourcesNegative", -5, std::nullopt, false, "96"},
        {"Resources1e30", 1e30, std::nullopt, false, "96"},
        {"Settings144", std::nullopt, 147456, false, "144"},
        {"SettingsOverResources", 960, 98304, false, "96"},
        {"SettingsHugeOverResources", 144, 2147483647, false, "96"},
        {"SettingsUnsetOverResources", 144, -1, false, "96"},
        {"SettingsJustBelowTheLowest", std::nullopt, 48 * 1024 - 1, false, "96"},
        {"PropertyTooLongToRead", 144, std::nullopt, true, "96"},
    };
    std::vector<PlanRow> rows;
    // The 20 cases run on three versions, 60 rows in all, with the same expectation on each, since
    // the range does not depend on the Qt.
    for (const QtVersion qt : {kQt64, kQt68, kQtNoRuleKnows}) {
        for (const ScaleCase &c : cases) {
            // Tells the versions apart by the minor number. A further Qt in the loop above needs a
            // label of its own, because GoogleTest refuses two tests of one name in a suite.
            const std::string version = qt.minor == 4 ? "Qt64" : qt.minor == 8 ? "Qt68" : "QtNoRuleKnows";
            rows.push_back(row(std::string(c.name) + "_" + version, qt, [&c](PlanRow &r) {
                r.scale.resourcesDpi = c.resources;
                r.scale.settingsDpiTimes1024 = c.settingsTimes1024;
                r.scale.unreadable = c.unreadable;
                r.read = {kSessionsA11y, kA11y, kResources, kTheme};
                // Set here, this value survives the default of 96 that the test adds with emplace.
                r.told["QT_FONT_DPI"] = c.told;
            }));
        }
    }
    // The caller's own choices stand, and nothing is read for them.
    rows.push_back(row("CallerSetTheDpi", kQt68, [](PlanRow &r) {
        // The resources are still read, for the cursor theme. The 960 published there plays no
        // part, and QT_FONT_DPI is not told.
        r.caller.fontDpiGiven = true;
        r.scale.resourcesDpi = 960;
        r.read = {kSessionsA11y, kA11y, kResources, kTheme};
    }));
    rows.push_back(row("CallerSetTheDpiAndTheCursorTheme", kQt68, [](PlanRow &r) {
        r.caller.fontDpiGiven = true;
        r.caller.cursorThemeGiven = true;
        r.scale.resourcesDpi = 960;
        r.scale.cursorTheme = "../../tmp/theirs";
        // With both choices made there is nothing left to take from the resources, so that reading
        // drops out, and neither variable is told.
        r.read = {kSessionsA11y, kA11y, kTheme};
    }));
    // The cursor theme only by a plain name, on every Qt (libXcursor, which
    // Qt 6.4 loads, takes XCURSOR_THEME; later ones ignore it).
    const std::vector<std::pair<const char *, std::optional<std::string>>> plainThemes = {
        {"NoCursorTheme", std::nullopt}, {"Adwaita", "Adwaita"}, {"DMZWhite", "DMZ-White"}, {"WithASpace", "My theme"}};
    // Each of these is replaced by "default": names with a slash, names that begin with a dot, the
    // empty one, and one of 256 letters, which is one more than a Linux file name can have.
    const std::vector<std::pair<const char *, std::string>> otherThemes = {
        {"OutOfTheFolders", "../../../../tmp/theirs"},
        {"AbsolutePath", "/tmp/theirs"},
        {"Hidden", ".theirs"},
        {"Parent", ".."},
        {"InASubfolder", "Adwaita/../../theirs"},
        {"Empty", ""},
        {"Longer", std::string(256, 'a')}};
    for (const auto &[name, theme] : plainThemes) {
        rows.push_back(row(std::string("CursorTheme_") + name, kQt64, [&](PlanRow &r) {
            r.scale.cursorTheme = theme;
            r.read = {kSessionsA11y, kA11y, kResources, kTheme};
            // No theme published is told as "default" as well, so the variable is set in either
            // case.
            r.told["XCURSOR_THEME"] = theme.value_or("default");
        }));
    }
    for (const auto &[name, theme] : otherThemes) {
        rows.push_back(row(std::string("CursorTheme_") + name, kQt64, [&](PlanRow &r) {
            r.scale.cursorTheme = theme;
            r.read = {kSessionsA11y, kA11y, kResources, kTheme};
            r.told["XCURSOR_THEME"] = "default";
        }));
    }
    return rows;
}

// A caller who set QT_NO_XDG_DESKTOP_PORTAL, even empty, keeps it.
std::vector<PlanRow> portalRows()
{
    return {row("CallerSetThePortalSetting", kQt68, [](PlanRow &r) {
        r.caller.portalSettingGiven = true;
        r.read = {kSessionsA11y, kA11y, kResources, kTheme};
        // The variable must be missing from what is told, not repeated with some value. The plan
        // learns only that the caller gave it, so an empty value counts like any other.
        r.told.erase("QT_NO_XDG_DESKTOP_PORTAL");
    })};
}

// Where Qt would load its GTK 3 theme: kept unloaded where the look it gives
// is known on that Qt (Fusion's palette on 6.4, the GTK theme's colours on
// 6.8 and 6.11), left to it elsewhere, and kept unloaded anyway wherever GTK
// would stall on its settings files.
std::vector<PlanRow> lookRows()
{
    // Replaces the row's whole look, so it must be the first call in a set-up: whatever a row
    // changed in r.look before it would be lost.
    const auto gnome = [](PlanRow &r, const GtkSettings &settings) {
        r.look = PlanRow::withGtkThemeInstalled(true);
        r.look.currentDesktop = "GNOME";
        r.look.gtkSettings = settings;
    };
    const GtkSettings adwaita = gtkSettings("Cantarell 11", "Adwaita");
    // A theme the plan does not know by name. Unlike Adwaita it leads on to the theme folder, then
    // to the settings daemon and the stall.
    const GtkSettings arc = gtkSettings("Cantarell 11", "Arc");
    using C = LookWithoutGtk::Contrast;
    std::vector<PlanRow> rows = {
        row("GnomeAdwaita_Qt64", kQt64,
            [&](PlanRow &r) {
                gnome(r, adwaita);
                // Ends with the settings: Adwaita needs no folder looked up, and as GTK stays
                // unloaded it does not matter whether it would stall.
                r.read = {kSessionsA11y, kA11y, kResources, kTheme, kSettings};
                // False for the theme's colours on 6.4, where the look is Fusion's palette; the
                // rows for 6.8 and 6.11 differ from this one in that value alone.
                r.drawnWithoutGtk = drawn(false, "Cantarell 11");
            }),
        row("GnomeAdwaita_Qt68", kQt68,
            [&](PlanRow &r) {
                gnome(r, adwaita);
                r.read = {kSessionsA11y, kA11y, kResources, kTheme, kSettings};
                r.drawnWithoutGtk = drawn(true, "Cantarell 11");
            }),
        row("GnomeAdwaita_Qt611", kQt611,
            [&](PlanRow &r) {
                gnome(r, adwaita);
                r.read = {kSessionsA11y, kA11y, kResources, kTheme, kSettings};
                r.drawnWithoutGtk = drawn(true, "Cantarell 11");
            }),
        row("GnomeAdwaita_QtNoRuleKnows", kQtNoRuleKnows,
            [&](PlanRow &r) {
                gnome(r, adwaita);
                // GTK would not stall, so the theme is left to Qt. The settings are not read, and
                // no look is expected.
                r.read = {kSessionsA11y, kA11y, kResources, kTheme, kStall};
            }),
        row("GnomeGtkWouldStall_QtNoRuleKnows", kQtNoRuleKnows,
            [&](PlanRow &r) {
                gnome(r, adwaita);
                r.look.gtkWouldStall = true;
                // Here the settings are read after the stall is found, as the look drawn instead
                // needs their font.
                r.read = {kSessionsA11y, kA11y, kResources, kTheme, kStall, kSettings};
                r.drawnWithoutGtk = drawn(false, "Cantarell 11");
            }),
        // A desktop no Qt that was read loads the theme for.
        row("KdeGtkWouldStall_QtNoRuleKnows", kQtNoRuleKnows,
            [&](PlanRow &r) {
                gnome(r, adwaita);
                r.look.currentDesktop = "KDE";
                r.look.gtkWouldStall = true;
                // The stall is not asked about, although GTK would stall here: the desktop settles
                // the question first.
                r.read = {kSessionsA11y, kA11y, kResources, kTheme};
            }),
        row("Pantheon_Qt64", kQt64,
            [&](PlanRow &r) {
                gnome(r, adwaita);
                r.look.currentDesktop = "Pantheon";
                // The same desktop gives different plans: on 6.4 the look ends here, while on 6.8
                // below Pantheon is one that Qt loads the theme for.
                r.read = {kSessionsA11y, kA11y, kResources, kTheme};
            }),
        row("Pantheon_Qt68", kQt68,
            [&](PlanRow &r) {
                gnome(r, adwaita);
                r.look.currentDesktop = "Pantheon";
                r.read = {kSessionsA11y, kA11y, kResources, kTheme, kSettings};
                r.drawnWithoutGtk = drawn(true, "Cantarell 11");
            }),
        row("XfceByItsSessionName_Qt64", kQt64,
            [&](PlanRow &r) {
                gnome(r, adwaita);
                r.look.currentDesktop.clear();
                // A session named by the full path of its file counts as xfce.
                r.look.desktopSession = "/usr/share/xsessions/xfce";
                r.read = {kSessionsA11y, kA11y, kResources, kTheme, kSettings};
                r.drawnWithoutGtk = drawn(false, "Cantarell 11");
            }),
        row("KdeFullSession_Qt64", kQt64,
            [&](PlanRow &r) {
                gnome(r, adwaita);
                r.look.currentDesktop.clear();
                // Outranks the session name set below: "gnome" alone would make this a desktop
                // with the GTK theme.
                r.look.kdeFullSession = true;
                r.look.desktopSession = "gnome";
                r.read = {kSessionsA11y, kA11y, kResources, kTheme};
            }),
        row("UserChoseAPlatformTheme", kQt68,
            [&](PlanRow &r) {
                gnome(r, adwaita);
                r.look.platformTheme = "gtk3";
                // Even the question whether Qt's GTK theme is installed drops out, as the user's
                // choice settles the look.
                r.read = {kSessionsA11y, kA11y, kResources};
            }),
        row("Flatpak", kQt68,
            [&](PlanRow &r) {
                gnome(r, adwaita);
                r.look.flatpak = true;
                // The Flatpak is found out by the same reading as the installed theme, so kTheme
                // is still in the list and is the last one.
                r.read = {kSessionsA11y, kA11y, kResources, kTheme};
            }),
        row("Snap", kQt68,
            [&](PlanRow &r) {
                gnome(r, adwaita);
                // Known from the environment at once, yet the theme's reading is still made before
                // the look is settled.
                r.look.snap = true;
                r.read = {kSessionsA11y, kA11y, kResources, kTheme};
            }),
        row("QtGtkThemeNotInstalled", kQt68,
            [&](PlanRow &r) {
                gnome(r, adwaita);
                r.look.qtGtkThemeInstalled = false;
                r.read = {kSessionsA11y, kA11y, kResources, kTheme};
            }),
        row("InstalledThemeOfTheUsersDaemon_Qt68", kQt68,
            [&](PlanRow &r) {
                gnome(r, arc);
                r.look.gtkThemeFolderFound = true;
                // The longest path: an unknown theme, its folder found, the daemon the user's own,
                // and no stall. With all four answered so, the theme is left to Qt and no look is
                // expected.
                r.read = {kSessionsA11y, kA11y, kResources, kTheme, kSettings, kFolder, kOwner, kStall};
            }),
        row("InstalledThemeOfTheUsersDaemonGtkWouldStall_Qt68", kQt68,
            [&](PlanRow &r) {
                gnome(r, arc);
                r.look.gtkThemeFolderFound = true;
                r.look.gtkWouldStall = true;
                r.read = {kSessionsA11y, kA11y, kResources, kTheme, kSettings, kFolder, kOwner, kStall};
                // Not the theme's colours, although this is 6.8: for a look kept from GTK because
                // of a stall, the plain palette is expected, as on the Qt no rule knows.
                r.drawnWithoutGtk = drawn(false, "Cantarell 11");
            }),
        // GTK would load the modules that daemon names: drawn as a theme
        // known here instead.
        row("InstalledThemeOfAForeignDaemon_Qt68", kQt68,
            [&](PlanRow &r) {
                gnome(r, arc);
                r.look.gtkThemeFolderFound = true;
                r.look.settingsDaemonForeign = true;
                // Ends with the owner: a foreign daemon already keeps GTK unloaded, so whether it
                // would stall makes no difference.
                r.read = {kSessionsA11y, kA11y, kResources, kTheme, kSettings, kFolder, kOwner};
                r.drawnWithoutGtk = drawn(true, "Cantarell 11");
            }),
        // GTK draws a theme it cannot find as Adwaita.
        row("ThemeNotInstalled_Qt68", kQt68,
            [&](PlanRow &r) {
                gnome(r, arc);
                // gnome() left gtkThemeFolderFound false. The look is then known, and the daemon
                // and the stall are not asked about.
                r.read = {kSessionsA11y, kA11y, kResources, kTheme, kSettings, kFolder};
                r.drawnWithoutGtk = drawn(true, "Cantarell 11");
            }),
        // ... unless its name asks for a dark variant, which Qt takes for dark.
        row("DarkThemeNotLookedUp_Qt68", kQt68,
            [&](PlanRow &r) {
                gnome(r, gtkSettings("Cantarell 11", "Arc-Dark"));
                // The folder is skipped, as its absence would not make this theme look like plain
                // Adwaita. The owner and the stall are still asked, and with neither in the way
                // the theme is left to Qt.
                r.read = {kSessionsA11y, kA11y, kResources, kTheme, kSettings, kOwner, kStall};
            }),
        // Another program's data names no folder to look in.
        row("ThemeNameWithAPath_Qt68", kQt68,
            [&](PlanRow &r) {
                gnome(r, gtkSettings("Cantarell 11", "../../tmp/theme"));
                r.look.settingsDaemonForeign = true;
                // No folder is looked up for this name. The foreign daemon alone decides that the
                // look is drawn without GTK.
                r.read = {kSessionsA11y, kA11y, kResources, kTheme, kSettings, kOwner};
                r.drawnWithoutGtk = drawn(true, "Cantarell 11");
            }),
        row("ThemeNamedDotDot_Qt68", kQt68,
            [&](PlanRow &r) {
                gnome(r, gtkSettings("Cantarell 11", ".."));
                // Also without a folder lookup, but the daemon is the user's own and nothing
                // stalls, so this name ends with Qt loading its theme.
                r.read = {kSessionsA11y, kA11y, kResources, kTheme, kSettings, kOwner, kStall};
            }),
        row("AdwaitaDarkPreferred_Qt64", kQt64,
            [&](PlanRow &r) {
                gnome(r, gtkSettings("Cantarell 11", "Adwaita", true));
                r.read = {kSessionsA11y, kA11y, kResources, kTheme, kSettings};
                r.drawnWithoutGtk = drawn(false, "Cantarell 11", true);
            }),
        row("GtkThemeVariableOverridesTheSettings_Qt68", kQt68,
            [&](PlanRow &r) {
                gnome(r, gtkSettings("Cantarell 11", "Arc"));
                // Takes the place of both the name and the variant from the settings: the theme
                // becomes Adwaita, so Arc's folder is not looked up, and the look is dark. The
                // font still comes from the settings.
                r.look.gtkThemeOverride = QStringLiteral("Adwaita:dark");
                r.read = {kSessionsA11y, kA11y, kResources, kTheme, kSettings};
                r.drawnWithoutGtk = drawn(true, "Cantarell 11", true);
            }),
        row("HighContrast_Qt68", kQt68,
            [&](PlanRow &r) {
                gnome(r, gtkSettings("Cantarell 11", "HighContrast"));
                r.read = {kSessionsA11y, kA11y, kResources, kTheme, kSettings};
                r.drawnWithoutGtk = drawn(true, "Cantarell 11", false, C::High);
            }),
        row("HighContrastPreferringDark_Qt68", kQt68,
            [&](PlanRow &r) {
                gnome(r, gtkSettings("Cantarell 11", "HighContrast", true));
                r.read = {kSessionsA11y, kA11y, kResources, kTheme, kSettings};
                // Preferring dark turns HighContrast into its inverse and sets dark as well. The
                // row below reaches the same contrast by the theme's name, and there dark stays
                // false.
                r.drawnWithoutGtk = drawn(true, "Cantarell 11", true, C::HighInverse);
            }),
        row("HighContrastInverse_Qt64", kQt64,
            [&](PlanRow &r) {
                gnome(r, gtkSettings("Cantarell 11", "HighContrastInverse"));
                r.read = {kSessionsA11y, kA11y, kResources, kTheme, kSettings};
                r.drawnWithoutGtk = drawn(false, "Cantarell 11", false, C::HighInverse);
            }),
        // No bus to ask the portal for the Dark style on.
        row("GnomeWithoutASessionBus_Qt68", kQt68,
            [&](PlanRow &r) {
                gnome(r, adwaita);
                r.caller.sessionBus.clear();
                r.bus = SessionBus::None;
                r.told["DBUS_SESSION_BUS_ADDRESS"] = "disabled:";
                r.read = {kSession, kResources, kTheme, kSettings};
                // The last argument is false: without a bus the portal cannot be asked, while the
                // rest of the look is the same as in GnomeAdwaita_Qt68.
                r.drawnWithoutGtk = drawn(true, "Cantarell 11", false, C::Normal, false);
            }),
        row("GnomeOnWayland_Qt68", kQt68,
            [&](PlanRow &r) {
                gnome(r, adwaita);
                r.caller.xDisplay.clear();
                r.caller.waylandDisplay = "wayland-0";
                r.waylandPlatformInstalled = true;
                r.platform = Platform::Wayland;
                r.told["QT_QPA_PLATFORM"] = "wayland";
                // Qt's GTK theme is installed and the desktop is GNOME, yet none of the look's
                // readings is made on Wayland.
                r.read = {kWayland};
            }),
    };
    return rows;
}

// GoogleTest takes only letters, digits and underscores here, and no name twice in a suite. Hence
// "WithASpace" for the theme "My theme".
std::string rowName(const ::testing::TestParamInfo<PlanRow> &info)
{
    return info.param.name;
}

// The first argument goes in front of the test's name, so two suites may use the same row name. A
// new function of rows needs a line here, or its rows do not run.
INSTANTIATE_TEST_SUITE_P(Platforms, StartPlanTest, ::testing::ValuesIn(platformRows()), rowName);
INSTANTIATE_TEST_SUITE_P(SessionBuses, StartPlanTest, ::testing::ValuesIn(sessionBusRows()), rowName);
INSTANTIATE_TEST_SUITE_P(AccessibilityBuses, StartPlanTest, ::testing::ValuesIn(accessibilityBusRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Scales, StartPlanTest, ::testing::ValuesIn(scaleRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Portal, StartPlanTest, ::testing::ValuesIn(portalRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Looks, StartPlanTest, ::testing::ValuesIn(lookRows()), rowName);

// libdbus opens the caller's own buses as given, named as libdbus itself
// names the runtime directory's bus.
TEST(StartPlanGivenBusesTest, AreTheCallersAsLibdbusNamesThem)
{
    StartReadings readings;
    // The plain X11 caller with a session bus, taken from the rows' defaults.
    readings.environment = PlanRow().caller;
    readings.environment.accessibilityBus = "unix:path=/run/user/1000/at-spi/bus_1";
    // A space and a comma have to be escaped in a D-Bus address, so a path put in as it is would
    // fail the comparison: the bus is expected as /tmp/my%20runtime%2cdir/bus.
    readings.environment.runtimeDirectory = "/tmp/my runtime,dir";
    // Together with the caller's accessibility bus and the empty resources below, this answers in
    // advance all that the plan would ask for, so one call gives the finished plan. The assertion
    // after it checks that.
    readings.look.platformTheme = "gtk3";
    readings.publishedResources = PublishedResources();
    const StartPlan planned = planTheStart(readings);
    ASSERT_EQ(planned.readingNeeded, NextReading::Nothing);

    // Returns a string the caller must release with dbus_free, or null when memory runs out.
    char *runtimeBus = dbus_address_escape_value("/tmp/my runtime,dir/bus");
    ASSERT_NE(runtimeBus, nullptr);
    // The order counts: the session bus, the accessibility bus, then the bus in the runtime
    // directory. The vector holds its own copy of the escaped text, so the original can be freed
    // before the comparison.
    const std::vector<std::string> expected = {readings.environment.sessionBus, readings.environment.accessibilityBus,
                                               std::string("unix:path=") + runtimeBus};
    dbus_free(runtimeBus);
    EXPECT_EQ(planned.busesGiven, expected);
}

} // namespace
