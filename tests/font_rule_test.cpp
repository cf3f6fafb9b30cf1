// The fontconfig rule that keeps only the window's families, made from
// family names and folders that installed fonts bring.
#include "fonts/register_only_the_fonts_the_window_uses.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The name becomes the test's suffix, so it must be unique among the rows and use only characters
// that a test name may have.
struct FontRuleCase {
    const char *name;
    std::vector<std::string> families;
    std::vector<std::string> folders;
    bool written;       // false: the names cannot go into a rule, nothing is hidden
    // Compared only as zero or more than zero: 1 stands for at least one face, whatever number of
    // DejaVu Sans files the machine has.
    int keptDejaVuSans; // faces kept from the machine's DejaVu folder, when written
};

// Found by GoogleTest through the argument's namespace, so a failing row is shown by its name
// instead of its raw bytes.
void PrintTo(const FontRuleCase &row, std::ostream *out)
{
    *out << row.name;
}

class FontRuleTest : public ::testing::TestWithParam<FontRuleCase>
{
};

constexpr const char *kDejaVu = "/usr/share/fonts/truetype/dejavu";

TEST_P(FontRuleTest, KeepsOnlyTheNamedFamiliesFromTheNamedFolders)
{
    const FontRuleCase &row = GetParam();
    // An empty string means that the names were refused. The assertion ends the test on a
    // mismatch, since the steps below need a rule to load.
    const std::string rule = fontconfigRuleKeepingOnly(row.families, row.folders);
    ASSERT_EQ(!rule.empty(), row.written) << rule;
    if (!row.written) {
        return;
    }
    // This loads the machine's configuration without scanning for fonts, so the rule can still be
    // added before the font set is built. The deleter also runs when an assertion leaves the test
    // early.
    std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfig(), FcConfigDestroy);
    ASSERT_TRUE(FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8 *>(rule.c_str()), FcTrue))
        << rule;
    // The accept and reject rules take effect as the set is built, so this must follow the
    // parsing.
    ASSERT_TRUE(FcConfigBuildFonts(config.get()));
    const FcFontSet *kept = FcConfigGetFonts(config.get(), FcSetSystem);
    int keptDejaVuSans = 0;
    // The set belongs to the configuration and is not freed here. A null set leaves the count at
    // 0.
    for (int index = 0; kept != nullptr && index < kept->nfont; ++index) {
        FcChar8 *file = nullptr;
        FcChar8 *family = nullptr;
        ASSERT_EQ(FcPatternGetString(kept->fonts[index], FC_FILE, 0, &file), FcResultMatch);
        ASSERT_EQ(FcPatternGetString(kept->fonts[index], FC_FAMILY, 0, &family), FcResultMatch);
        // Searching backwards from position 0 can match only at the start: the result is 0 for a
        // path that begins with the folder, else npos.
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(file)).rfind(kDejaVu, 0), 0u) << file;
        EXPECT_STREQ(reinterpret_cast<const char *>(family), "DejaVu Sans");
        ++keptDejaVuSans;
    }
    EXPECT_EQ(keptDejaVuSans > 0, row.keptDejaVuSans > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FontRuleTest,
    ::testing::Values(
        FontRuleCase{"OneFamily", {"DejaVu Sans"}, {kDejaVu}, true, 1},
        FontRuleCase{"CaseAndBlanksAsFontconfigCompares", {"dejavusans"}, {kDejaVu}, true, 1},
        FontRuleCase{
            "MarkupInANameStaysText", {"DejaVu Sans</string></patelt></pattern><pattern/><!--"}, {kDejaVu}, true, 0},
        FontRuleCase{"Ampersand", {"Fira & Sans"}, {kDejaVu}, true, 0},
        FontRuleCase{"NonLatinName", {"文泉驛正黑"}, {kDejaVu}, true, 0},
        FontRuleCase{"ControlCharacterInName", {std::string("Evil\x01Sans")}, {kDejaVu}, false, 0},
        FontRuleCase{"ControlCharacterInFolder", {"DejaVu Sans"}, {std::string("/tmp/\x1b[2J")}, false, 0},
        // Not XML's characters: fontconfig would report the rule as malformed.
        FontRuleCase{"InvalidUtf8InFolder", {"DejaVu Sans"}, {std::string("/tmp/\xff\xfe")}, false, 0},
        FontRuleCase{"NoncharacterInName", {std::string("DejaVu\xef\xbf\xbfSans")}, {kDejaVu}, false, 0},
        FontRuleCase{"RelativeFolder", {"DejaVu Sans"}, {"fonts"}, false, 0},
        FontRuleCase{"FolderWithMarkup", {"DejaVu Sans"}, {"/tmp/</dir><dir>/usr/share/fonts"}, true, 0},
        FontRuleCase{"EmptyName", {""}, {kDejaVu}, false, 0}, FontRuleCase{"NoFamilies", {}, {kDejaVu}, false, 0},
        FontRuleCase{"NoFolders", {"DejaVu Sans"}, {}, false, 0}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
