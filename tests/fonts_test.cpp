// The text is drawn in the face, size and rendering that the user's font
// configuration picks with every installed font visible, although the
// program shows Qt only the families it uses; and fontconfig's caches stay
// as they were.
#include "support/notify_fixture.h"
#include "support/wait.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

struct FontCase {
    const char *name;
    const char *desktop;        // whose variables the session has
    const char *settingsDaemon; // what the desktop's settings daemon publishes (xsettingsd), if it runs
    const char *kdeGlobals;     // the user's kdeglobals, if any
    const char *userFontsConf;  // the user's fontconfig/fonts.conf, if any
    const char *userFontFrom;   // a font file copied into the user's own fonts folder, if any
    const char *language;       // LANG
};

void PrintTo(const FontCase &row, std::ostream *out)
{
    *out << row.name;
}

// A face as fontconfig lists it: its first family name and its file (the
// named instances of a variable font share both, and fontconfig versions
// list different numbers of them).
using Face = std::pair<std::string, std::string>;

std::set<Face> readFaces(std::istream &&lines)
{
    std::set<Face> faces;
    std::string line;
    while (std::getline(lines, line)) {
        const auto tab = line.find('\t');
        faces.emplace(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
    }
    return faces;
}

std::set<std::string> familiesOf(const std::set<Face> &faces)
{
    std::set<std::string> families;
    for (const auto &face : faces) {
        families.insert(face.first);
    }
    return families;
}

std::set<Face> facesOfFamilies(const std::set<Face> &faces, const std::set<std::string> &families)
{
    std::set<Face> kept;
    for (const auto &face : faces) {
        if (families.count(face.first) > 0) {
            kept.insert(face);
        }
    }
    return kept;
}

// Every file under fontconfig's cache folders, with its size and time.
std::map<std::string, std::string> cacheState(const std::filesystem::path &home)
{
    std::map<std::string, std::string> state;
    const std::filesystem::path folders[] = {home / ".cache/fontconfig", "/var/cache/fontconfig"};
    for (const auto &folder : folders) {
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            std::error_code ignored;
            const auto size = entry->is_regular_file(ignored) ? entry->file_size(ignored) : 0;
            const auto time = std::filesystem::last_write_time(entry->path(), ignored).time_since_epoch().count();
            state[entry->path().string()] = std::to_string(size) + " " + std::to_string(time);
        }
    }
    return state;
}

class FontTest : public NotifyTest, public ::testing::WithParamInterface<FontCase>
{
  protected:
    void SetUp() override
    {
        const FontCase &row = GetParam();
        const auto home = scratch.path() / "home";
        if (row.kdeGlobals != nullptr) {
            std::filesystem::create_directories(home / ".config");
            std::ofstream(home / ".config/kdeglobals") << row.kdeGlobals;
        }
        if (row.userFontsConf != nullptr) {
            std::filesystem::create_directories(home / ".config/fontconfig");
            std::ofstream(home / ".config/fontconfig/fonts.conf") << row.userFontsConf;
        }
        if (row.userFontFrom != nullptr) {
            const auto folder = home / ".local/share/fonts";
            std::filesystem::create_directories(folder);
            std::filesystem::copy_file(row.userFontFrom, folder / std::filesystem::path(row.userFontFrom).filename());
            cacheInTheUsersHome(folder, home);
        }
        if (row.settingsDaemon != nullptr) {
            startSettingsDaemon(row.settingsDaemon);
        }
        environment = with(programEnvironment(), desktopVariables(row.desktop));
        environment["LANG"] = row.language;
    }

    struct Started {
        Image image;
        std::string standardError;
        std::set<Face> facesQtSaw;
    };

    Started windowStartedWith(const Environment &programEnvironment)
    {
        const auto listed = scratch.path() / "faces-listed";
        std::filesystem::remove(listed);
        Environment withFacesListed = withPreloaded(programEnvironment, FACES_LISTED_PATH);
        withFacesListed["BREVANTO_FACES_LISTED"] = listed.string();
        auto program = launch({}, withFacesListed);
        const xcb_window_t window = waitForWindow(*program, showsMoreThanOneColour);
        Image image = settledCapture(window, showsMoreThanOneColour);
        program->sendSignal(SIGTERM);
        expectOrderlyExit(*program);
        if (!std::filesystem::exists(listed)) {
            throw std::runtime_error("Qt never asked fontconfig for its faces");
        }
        return {std::move(image), program->standardError(), readFaces(std::ifstream(listed))};
    }

    // Every face fontconfig lists for this row's user, as fc-list shows it.
    std::set<Face> facesFcListShows()
    {
        ChildProcess list({findProgram("fc-list"), "--format", "%{family[0]}\t%{file}\n"}, environment, scratch.path(),
                          scratch.path());
        const auto status = list.waitForExit(std::chrono::minutes(2));
        if (!status || !status->exitedNormally || status->code != 0) {
            throw std::runtime_error("fc-list failed: " + list.standardError());
        }
        return readFaces(std::istringstream(list.standardOutput()));
    }

    Environment environment;

  private:
    // A new font folder gets its cache on first use, in the first cache
    // folder that fontconfig may write to: for root, the system's, where it
    // would outlive the test and show up in the cache check of a test
    // running beside this one. So it is made beforehand, in the user's.
    void cacheInTheUsersHome(const std::filesystem::path &folder, const std::filesystem::path &home)
    {
        const auto configuration = scratch.path() / "user-fonts-cache.conf";
        std::ofstream(configuration) << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << folder.string()
                                     << "</dir>\n  <cachedir>" << (home / ".cache/fontconfig").string()
                                     << "</cachedir>\n</fontconfig>\n";
        ChildProcess cache({findProgram("fc-cache"), folder.string()},
                           {{"FONTCONFIG_FILE", configuration.string()}, {"HOME", home.string()}}, scratch.path(),
                           scratch.path());
        const auto status = cache.waitForExit(std::chrono::minutes(2));
        if (!status || !status->exitedNormally || status->code != 0) {
            throw std::runtime_error("fc-cache could not cache " + folder.string() + ": " + cache.standardError());
        }
    }
};

TEST_P(FontTest, DrawsTheTextAsWithEveryFontVisible)
{
    const std::set<Face> everyFace = facesFcListShows();
    const Started reference = windowStartedWith(withPreloaded(environment, ALL_FONTS_VISIBLE_PATH));
    // Otherwise the reference could have hidden fonts just as ours does.
    ASSERT_EQ(reference.facesQtSaw, everyFace) << "the reference run's Qt did not see every face fc-list shows";
    EXPECT_EQ(reference.standardError, "");

    const auto home = scratch.path() / "home";
    const auto cachesBefore = cacheState(home);
    const Started ours = windowStartedWith(environment);
    EXPECT_EQ(firstDifference(ours.image, reference.image), "");
    EXPECT_EQ(cacheState(home), cachesBefore) << "a fontconfig cache was written";

    // Qt saw the whole of the families it uses, as fc-list shows them, and
    // nothing else: otherwise the rule that hides the rest was never applied.
    EXPECT_FALSE(ours.facesQtSaw.empty()) << "Qt saw no face at all";
    EXPECT_EQ(ours.facesQtSaw, facesOfFamilies(everyFace, familiesOf(ours.facesQtSaw)))
        << "Qt saw part of a family, or faces of no family it uses";
    EXPECT_LT(ours.facesQtSaw.size(), everyFace.size())
        << "Qt saw all " << everyFace.size() << " faces: the rule that hides the rest was never applied";
}

// The user's rules go to fontconfig as the user wrote them.
constexpr const char *kPreferSerifForSans = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <alias><family>sans-serif</family><prefer><family>DejaVu Serif</family></prefer></alias>
</fontconfig>
)";
constexpr const char *kSharpText = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>false</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintfull</const></edit>
  </match>
</fontconfig>
)";
constexpr const char *kSubpixelText = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="font">
    <test name="family"><string>DejaVu Sans</string></test>
    <edit name="rgba" mode="assign"><const>rgb</const></edit>
    <edit name="lcdfilter" mode="assign"><const>lcdlight</const></edit>
  </match>
</fontconfig>
)";
// The user keeps their own copy of a font and hides the system's.
constexpr const char *kOwnCopyOnly = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <selectfont><rejectfont><glob>/usr/share/fonts/*/DejaVuSerif*</glob></rejectfont></selectfont>
</fontconfig>
)";

INSTANTIATE_TEST_SUITE_P(
    Situations, FontTest,
    ::testing::Values(FontCase{"BareQtDefault", "bare", nullptr, nullptr, nullptr, nullptr, "C.UTF-8"},
                      FontCase{"GnomeCantarell", "GNOME", "Gtk/FontName \"Cantarell 11\"\n", nullptr, nullptr, nullptr,
                               "nl_NL.UTF-8"},
                      FontCase{"GnomeFontNotInstalled", "GNOME", "Gtk/FontName \"Noto Sans 10\"\n", nullptr, nullptr,
                               nullptr, "C.UTF-8"},
                      FontCase{"XfceGenericSans", "XFCE", "Net/ThemeName \"Xfce\"\nGtk/FontName \"Sans 10\"\n", nullptr,
                               nullptr, nullptr, "C.UTF-8"},
                      FontCase{"KdeFont", "KDE", nullptr, "[General]\nfont=DejaVu Serif,12,-1,5,50,0,0,0,0,0\n",
                               nullptr, nullptr, "C.UTF-8"},
                      FontCase{"UserAliasPrefersSerif", "bare", nullptr, nullptr, kPreferSerifForSans, nullptr,
                               "C.UTF-8"},
                      FontCase{"UserRuleSharpText", "GNOME", nullptr, nullptr, kSharpText, nullptr, "C.UTF-8"},
                      FontCase{"UserRuleSubpixelText", "bare", nullptr, nullptr, kSubpixelText, nullptr, "C.UTF-8"},
                      FontCase{"FontInTheUsersOwnFolder", "GNOME", "Gtk/FontName \"DejaVu Serif 12\"\n", nullptr,
                               kOwnCopyOnly, "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "C.UTF-8"},
                      FontCase{"JapaneseLocaleLatinFonts", "bare", nullptr, nullptr, nullptr, nullptr, "ja_JP.UTF-8"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
