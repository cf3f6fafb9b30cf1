// The look a desktop gives the window: font, light or dark, high contrast,
// the same as Qt's GTK 3 platform theme gives it, without loading GTK.
#include "support/accessibility_bus.h"
#include "support/notify_fixture.h"
#include "support/wait.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

enum class Expected {
    AsTheGtkTheme,     // what Qt's GTK 3 theme draws, chosen by the user, in the same session
    AsTheDarkGtkTheme, // what that theme draws for a dark GTK theme
    HighContrast,      // black on white
    HighContrastInverse,
    Readable, // the message and the button drawn, whatever the size asked
};

// Which Qt versions draw the row's GTK theme without loading GTK: every one
// the program knows, or only those whose GTK 3 theme takes no colours from
// the GTK theme (Qt 6.4); on Qt 6.8 a theme whose colours the program does
// not know is left to Qt's own GTK 3 theme.
enum class WithoutGtk { OnEveryKnownQt, WhereQtTakesNoThemeColours };

constexpr bool kQtTakesNoThemeColours = BREVANTO_QT_VERSION_MINOR == 4;

struct LookCase {
    const char *name;
    WithoutGtk withoutGtk;
    Environment session;            // the desktop's variables and the look's
    const char *settingsDaemon;     // what the desktop's settings daemon publishes (xsettingsd), if it runs
    const char *settingsIni;        // the user's gtk-3.0/settings.ini, if any
    const char *portalColourScheme; // the desktop portal's color-scheme answer, "silent", or no portal
    Expected expected;
    bool daemonOfAnotherUser = false; // the settings daemon runs as nobody
};

// Stands in the published settings for the module that leaves a mark.
constexpr const char *kMarkModule = "@mark-module";

void PrintTo(const LookCase &row, std::ostream *out)
{
    *out << row.name;
}

const Environment gnome = desktopVariables("GNOME");
const Environment xfce = desktopVariables("XFCE");

// The run of pixels of one colour met going up from the window's bottom
// edge, past the margin, at a quarter of its width: the button's lower frame.
int frameThickness(const Image &image, uint32_t ground, uint32_t ink)
{
    const int x = image.width / 4;
    int y = image.height - 1;
    while (y >= 0 && image.at(x, y) == ground) {
        --y;
    }
    int thickness = 0;
    while (y >= 0 && image.at(x, y) == ink) {
        --y;
        ++thickness;
    }
    return thickness;
}

// Every colour group Qt draws the window with: it arrives behind the window
// the user works in (as focus-stealing prevention leaves it), is picked from
// the taskbar, Tab focuses its button, and the user goes back to the other
// window.
class LookTest : public NotifyTest, public ::testing::WithParamInterface<LookCase>
{
  protected:
    LookTest()
        : NotifyTest(WindowManager::LeavingFocusAlone)
    {
    }

    struct Look {
        Image arriving; // unfocused
        Image active;
        Image buttonFocused;
        Image inactive; // the button still focused
        bool gtkMapped = false;
    };

    void SetUp() override
    {
        otherWindow = x->showPlainWindow();
        if (!waitUntil([&] { return x->isManaged(otherWindow) && x->isViewable(otherWindow); })) {
            throw std::runtime_error(std::string("the window manager never took the other window (") +
                                     (x->isViewable(otherWindow) ? "viewable" : "not viewable") + ")\n" +
                                     x->describeWindows());
        }
        focus(otherWindow);

        const LookCase &row = GetParam();
        const auto home = scratch.path() / "home";
        if (row.settingsIni != nullptr) {
            std::filesystem::create_directories(home / ".config/gtk-3.0");
            std::ofstream(home / ".config/gtk-3.0/settings.ini") << row.settingsIni;
        }
        if (row.settingsDaemon != nullptr) {
            std::string settings = row.settingsDaemon;
            if (const size_t at = settings.find(kMarkModule); at != std::string::npos) {
                settings.replace(at, std::strlen(kMarkModule), MARK_WHEN_LOADED_PATH);
            }
            if (!row.daemonOfAnotherUser) {
                startSettingsDaemon(settings);
            } else if (!startSettingsDaemonAsAnotherUser(settings)) {
                GTEST_SKIP() << "only root can run a settings daemon as another user";
            }
        }

        // A portal the bus could start on demand, which only leaves a mark.
        const auto services = scratch.path() / "services";
        std::filesystem::create_directories(services);
        std::ofstream(services / "org.freedesktop.portal.Desktop.service")
            << "[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=/usr/bin/touch "
            << portalStartedMark().string() << "\n";
        std::string address;
        sessionBus = startSessionBus(scratch.path(), address, services);
        environment =
            with(with(programEnvironment(), row.session),
                 {{"DBUS_SESSION_BUS_ADDRESS", address}, {"BREVANTO_MODULE_MARK", moduleLoadedMark().string()}});

        if (row.portalColourScheme != nullptr) {
            portal = std::make_unique<ChildProcess>(std::vector<std::string>{FAKE_PORTAL_PATH, row.portalColourScheme},
                                                    environment, scratch.path(), scratch.path());
            if (!waitUntil([&] { return portal->standardOutput() == "ready\n" || !portal->isRunning(); }) ||
                !portal->isRunning()) {
                throw std::runtime_error("the portal did not start: " + portal->standardError());
            }
        }
    }

    std::filesystem::path portalStartedMark() const { return scratch.path() / "portal-was-started"; }
    std::filesystem::path moduleLoadedMark() const { return scratch.path() / "module-was-loaded"; }

    void focus(xcb_window_t window)
    {
        x->requestActivate(window);
        if (!waitUntil([&] { return x->activeWindow() == window; })) {
            throw std::runtime_error("the window manager never focused the window\n" + x->describeWindows());
        }
    }

    Look lookOfWindowStartedWith(const Environment &programEnvironment, bool quiet)
    {
        auto program = launch({}, programEnvironment);
        const xcb_window_t window = waitForMappedWindow(*program);
        Look look;
        look.arriving = settledCapture(window, showsMoreThanOneColour);
        look.gtkMapped = mapsLibrary(program->pid(), "libgtk-3.so");
        EXPECT_EQ(x->activeWindow(), otherWindow) << "the window took the focus";
        // Qt activates a window as soon as it gets the focus: a change of
        // width after that is drawn only once the window has handled it.
        const int width = look.arriving.width;
        focus(window);
        look.active = redrawnAtWidth(window, width + 20);
        x->pressChord({keysym::Tab});
        look.buttonFocused =
            settledCapture(window, [&](const Image &image) { return image.pixels != look.active.pixels; });
        // It deactivates one a moment after the focus has gone, and then
        // the button's focus frame goes.
        focus(otherWindow);
        look.inactive =
            settledCapture(window, [&](const Image &image) { return image.pixels != look.buttonFocused.pixels; });
        program->sendSignal(SIGTERM);
        expectOrderlyExit(*program);
        if (quiet) {
            EXPECT_EQ(program->standardError(), "");
        }
        return look;
    }

    void expectSameLook(const Look &ours, const Look &reference)
    {
        EXPECT_EQ(firstDifference(ours.arriving, reference.arriving), "") << "arriving unfocused";
        EXPECT_EQ(firstDifference(ours.active, reference.active), "") << "active";
        EXPECT_EQ(firstDifference(ours.buttonFocused, reference.buttonFocused), "") << "with the button focused";
        EXPECT_EQ(firstDifference(ours.inactive, reference.inactive), "") << "inactive";
    }

    // Text in the message's part and the button's frame at the bottom, in
    // every state: pixels other than the window's ground in both.
    void expectReadable(const Look &look)
    {
        for (const auto &[image, state] : {std::pair{&look.arriving, "arriving unfocused"},
                                           std::pair{&look.active, "active"}, std::pair{&look.inactive, "inactive"}}) {
            const uint32_t ground = image->at(1, 1);
            const auto inkedIn = [&, image = image](int top, int bottom) {
                return std::count_if(image->pixels.begin() + top * image->width,
                                     image->pixels.begin() + bottom * image->width,
                                     [&](uint32_t pixel) { return pixel != ground; });
            };
            EXPECT_GT(inkedIn(0, image->height / 3), 50) << "no message drawn, " << state;
            EXPECT_GT(inkedIn(image->height * 5 / 6, image->height), 50) << "no button drawn, " << state;
        }
    }

    void expectHighContrast(const Look &look, uint32_t ground, uint32_t ink)
    {
        for (const auto &[image, state] : {std::pair{&look.arriving, "arriving unfocused"},
                                           std::pair{&look.active, "active"}, std::pair{&look.inactive, "inactive"}}) {
            EXPECT_EQ(image->at(image->width / 2, image->height / 2), ground) << "background, " << state;
            const auto inked =
                std::count(image->pixels.begin(), image->pixels.begin() + image->width * image->height / 3, ink);
            EXPECT_GT(inked, 50) << "no text in the full ink colour in the message, " << state;
        }
        const int unfocusedFrame = frameThickness(look.arriving, ground, ink);
        const int focusedFrame = frameThickness(look.buttonFocused, ground, ink);
        EXPECT_GE(unfocusedFrame, 1) << "the button has no frame of the ink colour";
        EXPECT_GE(focusedFrame, 3) << "the focused button's frame is not clearly visible";
        EXPECT_GT(focusedFrame, unfocusedFrame) << "focus does not show";
    }

    Environment environment;

  private:
    std::unique_ptr<ChildProcess> sessionBus;
    std::unique_ptr<ChildProcess> portal;
    xcb_window_t otherWindow = XCB_WINDOW_NONE;
};

TEST_P(LookTest, FollowsTheDesktopWithoutLoadingGtk)
{
    const LookCase &row = GetParam();
    const Look ours = lookOfWindowStartedWith(environment, true);
    if (row.withoutGtk == WithoutGtk::OnEveryKnownQt || kQtTakesNoThemeColours) {
        EXPECT_FALSE(ours.gtkMapped) << "GTK was loaded";
        // Before the reference run: Qt 6.8's own GTK 3 theme starts it.
        EXPECT_FALSE(std::filesystem::exists(portalStartedMark())) << "the desktop portal was started";
    }
    // Whatever the Qt: GTK, once loaded, loads what the daemon names.
    if (row.daemonOfAnotherUser) {
        EXPECT_FALSE(ours.gtkMapped) << "GTK was loaded for another user's settings daemon";
        EXPECT_FALSE(std::filesystem::exists(moduleLoadedMark())) << "a module another user's daemon named was loaded";
    }

    switch (row.expected) {
    case Expected::AsTheGtkTheme:
    case Expected::AsTheDarkGtkTheme: {
        Environment chosen = with(environment, {{"QT_QPA_PLATFORMTHEME", "gtk3"}});
        if (row.expected == Expected::AsTheDarkGtkTheme) {
            chosen["GTK_THEME"] = "Adwaita:dark";
        }
        const Look reference = lookOfWindowStartedWith(chosen, false);
        ASSERT_TRUE(reference.gtkMapped) << "the theme chosen for reference did not load GTK";
        if (row.daemonOfAnotherUser) {
            EXPECT_TRUE(std::filesystem::exists(moduleLoadedMark()))
                << "GTK loaded for reference did not load the module: the row would prove nothing";
        }
        expectSameLook(ours, reference);
        break;
    }
    case Expected::HighContrast:
        expectHighContrast(ours, 0xffffff, 0x000000);
        break;
    case Expected::HighContrastInverse:
        expectHighContrast(ours, 0x000000, 0xffffff);
        break;
    case Expected::Readable:
        expectReadable(ours);
        break;
    }
}

constexpr const char *kDarkSettingsIni = "[Settings]\n"
                                         "gtk-theme-name = Adwaita-dark\n"
                                         "gtk-font-name = DejaVu Sans Mono 8\n";

INSTANTIATE_TEST_SUITE_P(
    Desktops, LookTest,
    ::testing::Values(
        LookCase{"GnomeLight", WithoutGtk::OnEveryKnownQt, gnome, nullptr, nullptr, nullptr, Expected::AsTheGtkTheme},
        LookCase{"GnomeGtkThemeVariableDark", WithoutGtk::OnEveryKnownQt, with(gnome, {{"GTK_THEME", "Adwaita:dark"}}),
                 nullptr, nullptr, nullptr, Expected::AsTheGtkTheme},
        LookCase{"XfceSettingsDaemonDarkThemeAndFont", WithoutGtk::WhereQtTakesNoThemeColours, xfce,
                 "Net/ThemeName \"Greybird-dark\"\nGtk/FontName \"DejaVu Serif 13\"\n", nullptr, nullptr,
                 Expected::AsTheGtkTheme},
        // The same theme published by another user's daemon, which also
        // names a GTK module: drawn as the dark theme known here, with the
        // daemon's font, and GTK never loaded.
        LookCase{"XfceSettingsDaemonOfAnotherUser", WithoutGtk::OnEveryKnownQt, xfce,
                 "Net/ThemeName \"Greybird-dark\"\nGtk/FontName \"DejaVu Serif 13\"\nGtk/Modules \"@mark-module\"\n",
                 nullptr, nullptr, Expected::AsTheDarkGtkTheme, true},
        LookCase{"XfceDefaults", WithoutGtk::OnEveryKnownQt, xfce, "Net/ThemeName \"Xfce\"\nGtk/FontName \"Sans 10\"\n",
                 nullptr, nullptr, Expected::AsTheGtkTheme},
        LookCase{"XfceSettingsDaemonOverSettingsIni", WithoutGtk::OnEveryKnownQt, xfce,
                 "Net/ThemeName \"Adwaita\"\nGtk/FontName \"DejaVu Sans 11\"\n", kDarkSettingsIni, nullptr,
                 Expected::AsTheGtkTheme},
        LookCase{"GnomeSettingsIniDarkThemeAndFont", WithoutGtk::OnEveryKnownQt, gnome, nullptr, kDarkSettingsIni,
                 nullptr, Expected::AsTheGtkTheme},
        LookCase{"GnomeSettingsIniPrefersDark", WithoutGtk::OnEveryKnownQt, gnome, nullptr,
                 "[Settings]\ngtk-application-prefer-dark-theme=true\ngtk-font-name=DejaVu Serif Bold 9\n", nullptr,
                 Expected::AsTheGtkTheme},
        // Font names as Pango reads them, and files as GLib reads them.
        LookCase{"GnomeFontSizeInPixels", WithoutGtk::OnEveryKnownQt, gnome, "Gtk/FontName \"DejaVu Sans 15px\"\n",
                 nullptr, nullptr, Expected::AsTheGtkTheme},
        // Sizes no font has, from a settings daemon: kept readable.
        LookCase{"GnomeFontSizeBeyondAnyScreen", WithoutGtk::OnEveryKnownQt, gnome,
                 "Gtk/FontName \"DejaVu Sans 2147483000\"\n", nullptr, nullptr, Expected::Readable},
        LookCase{"GnomeFontSizeOfThirtyDigits", WithoutGtk::OnEveryKnownQt, gnome,
                 "Gtk/FontName \"DejaVu Sans 1e30\"\n", nullptr, nullptr, Expected::Readable},
        LookCase{"GnomeFontWithoutFamily", WithoutGtk::OnEveryKnownQt, gnome, "Gtk/FontName \"Bold 13\"\n", nullptr,
                 nullptr, Expected::AsTheGtkTheme},
        LookCase{"GnomeFontFamilyList", WithoutGtk::OnEveryKnownQt, gnome,
                 "Gtk/FontName \"DejaVu Serif, DejaVu Sans 12\"\n", nullptr, nullptr, Expected::AsTheGtkTheme},
        LookCase{"GnomeSettingsIniWithAMalformedLine", WithoutGtk::OnEveryKnownQt, gnome, nullptr,
                 "[Settings]\ngtk-theme-name=Adwaita-dark\ngtk-font-name=DejaVu Serif 12\nnot a setting\n", nullptr,
                 Expected::AsTheGtkTheme},
        LookCase{"GnomeSettingsIniWithAnUnknownEscape", WithoutGtk::OnEveryKnownQt, gnome, nullptr,
                 "[Settings]\ngtk-theme-name=Adwaita-dark\ngtk-font-name=DejaVu\\qSerif 12\n", nullptr,
                 Expected::AsTheGtkTheme},
        LookCase{"GnomeSettingsDaemonDpi", WithoutGtk::OnEveryKnownQt, gnome,
                 "Xft/DPI 147456\nGtk/FontName \"DejaVu Sans 10\"\n", nullptr, nullptr, Expected::AsTheGtkTheme},
        LookCase{"Cinnamon", WithoutGtk::OnEveryKnownQt, with(gnome, {{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}}), nullptr,
                 nullptr, nullptr, Expected::AsTheGtkTheme},
        LookCase{"UbuntuGnome", WithoutGtk::OnEveryKnownQt, with(gnome, {{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}),
                 nullptr, nullptr, nullptr, Expected::AsTheGtkTheme},
        LookCase{"GnomeDarkStyle", WithoutGtk::OnEveryKnownQt, gnome, nullptr, nullptr, "1",
                 Expected::AsTheDarkGtkTheme},
        LookCase{"GnomeLightStyleWithDarkTheme", WithoutGtk::OnEveryKnownQt,
                 with(gnome, {{"GTK_THEME", "Adwaita:dark"}}), nullptr, nullptr, "2", Expected::AsTheGtkTheme},
        LookCase{"GnomePortalNeverAnswers", WithoutGtk::OnEveryKnownQt, gnome, nullptr, nullptr, "silent",
                 Expected::AsTheGtkTheme},
        LookCase{"GnomeHighContrast", WithoutGtk::OnEveryKnownQt, gnome, "Net/ThemeName \"HighContrast\"\n", nullptr,
                 nullptr, Expected::HighContrast},
        LookCase{"GnomeHighContrastInverse", WithoutGtk::OnEveryKnownQt, gnome,
                 "Net/ThemeName \"HighContrastInverse\"\n", nullptr, nullptr, Expected::HighContrastInverse},
        LookCase{"GnomeHighContrastWithDarkStyle", WithoutGtk::OnEveryKnownQt, gnome,
                 "Net/ThemeName \"HighContrast\"\n", nullptr, "1", Expected::HighContrastInverse}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
