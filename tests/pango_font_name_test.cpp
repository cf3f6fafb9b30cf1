// GTK font settings as users and desktops write them, read as Pango reads
// them: Pango itself gives each row's expected family and size.
#include "fonts/pango_font_name.h"
#include "support/child_process.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct FontNameCase {
    const char *name;
    const char *setting;
};

void PrintTo(const FontNameCase &row, std::ostream *out)
{
    *out << row.name;
}

// Forms whose reading changed before Pango 1.58 ("#", "@", "name=", the
// colour words), which the program reads as 1.58 does.
bool readDifferentlyBefore158(const std::string &setting)
{
    std::string lower = setting;
    for (char &c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower.find_first_of("#@=") != std::string::npos || lower.find("color") != std::string::npos;
}

class PangoFontNameTest : public ::testing::TestWithParam<FontNameCase>
{
};

TEST_P(PangoFontNameTest, ReadsFamilyAndSizeAsPango)
{
    const char *setting = GetParam().setting;
    if (pango_version() < PANGO_VERSION_ENCODE(1, 58, 0) && readDifferentlyBefore158(setting)) {
        GTEST_SKIP() << "this Pango reads features, variations or named fields the older way";
    }
    PangoFontDescription *pango = pango_font_description_from_string(setting);
    const bool familyGiven = (pango_font_description_get_set_fields(pango) & PANGO_FONT_MASK_FAMILY) != 0;
    const char *family = pango_font_description_get_family(pango);
    const PangoFontName ours = parsePangoFontName(QString::fromUtf8(setting));
    EXPECT_EQ(ours.familyGiven, familyGiven);
    EXPECT_EQ(ours.family.toStdString(), family != nullptr ? family : "");
    EXPECT_EQ(ours.size, pango_font_description_get_size(pango));
    EXPECT_EQ(ours.sizeIsAbsolute, static_cast<bool>(pango_font_description_get_size_is_absolute(pango)));
    pango_font_description_free(pango);
}

// Whether LC_NUMERIC is now a locale whose decimal point is a comma.
bool numericLocaleWithComma(const char *name)
{
    return std::setlocale(LC_NUMERIC, name) != nullptr && std::string(std::localeconv()->decimal_point) == ",";
}

// Pango reads numbers the same in every locale; so must we, though Qt sets
// the user's locale, where the decimal point may be a comma. Where no such
// locale is installed, one is made for this test from glibc's locale sources
// (Debian's locales package) and found through LOCPATH.
TEST(PangoFontNameLocaleTest, ReadsADecimalPointInACommaLocale)
{
    const char *before = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = before != nullptr ? before : "C";
    TemporaryDirectory scratch;
    bool commaLocale = false;
    for (const char *name : {"de_DE.UTF-8", "fr_FR.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8"}) {
        if (numericLocaleWithComma(name)) {
            commaLocale = true;
            break;
        }
    }
    if (!commaLocale && std::filesystem::exists("/usr/bin/localedef")) {
        // -c: glibc's own sources draw warnings that would otherwise stop it.
        ChildProcess localedef(
            {"/usr/bin/localedef", "-c", "-i", "de_DE", "-f", "UTF-8", (scratch.path() / "de_DE.UTF-8").string()},
            {{"PATH", "/usr/bin:/bin"}}, scratch.path(), scratch.path());
        ASSERT_TRUE(localedef.waitForExit(std::chrono::minutes(2)).has_value()) << "localedef did not end";
        setenv("LOCPATH", scratch.path().c_str(), 1);
        commaLocale = numericLocaleWithComma("de_DE.UTF-8");
    }
    if (!commaLocale) {
        std::setlocale(LC_NUMERIC, saved.c_str());
        unsetenv("LOCPATH");
        GTEST_SKIP() << "no locale with a decimal comma is installed, and none could be made";
    }
    const PangoFontName ours = parsePangoFontName(QStringLiteral("Cantarell 10.5"));
    std::setlocale(LC_NUMERIC, saved.c_str());
    unsetenv("LOCPATH");
    EXPECT_EQ(ours.family.toStdString(), "Cantarell");
    EXPECT_EQ(ours.size, 10752);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PangoFontNameTest,
    ::testing::Values(
        FontNameCase{"GtkDefault", "Sans 10"}, FontNameCase{"GnomeDefault", "Cantarell 11"},
        FontNameCase{"FamilyOfSeveralWords", "DejaVu Sans Mono 8"}, FontNameCase{"Bold", "DejaVu Serif Bold 9"},
        FontNameCase{"BoldItalic", "Noto Sans Bold Italic 12"}, FontNameCase{"SemiBoldAnyCase", "Ubuntu semi-bold 11"},
        FontNameCase{"HyphenLeftOut", "Ubuntu SemiBold 11"}, FontNameCase{"Condensed", "DejaVu Sans Condensed 9"},
        FontNameCase{"FractionalSize", "Cantarell 10.5"}, FontNameCase{"NoSize", "Sans Bold"},
        FontNameCase{"OnlyAStyleWord", "Bold 10"}, FontNameCase{"ExtraSpaces", "  Sans   Italic   10 "},
        FontNameCase{"Empty", ""}, FontNameCase{"SizeInPixels", "Sans 10px"},
        FontNameCase{"HexadecimalSize", "Sans 0x10"}, FontNameCase{"CommaInTheSize", "Sans 1,5"},
        FontNameCase{"NotASizeInPixels", "Sans Hipx"}, FontNameCase{"FamilyList", "Cantarell, Sans 11"},
        FontNameCase{"FamilyListEndingInAComma", "Cantarell , Sans, 11"},
        FontNameCase{"FieldWithItsName", "Sans weight=bold style=italic 10"},
        FontNameCase{"NumericWeightWithItsName", "Sans weight=300 10"},
        FontNameCase{"NumericWeightAlone", "Sans 300 10"}, FontNameCase{"Variations", "Sans 10 @wght=200"},
        FontNameCase{"Features", "Sans 10 #liga=0"},
        FontNameCase{"FeaturesAndVariations", "Sans Bold 10 @wght=200 #liga=0"},
        FontNameCase{"VariationsAfterAComma", "Sans,@wght=200"},
        FontNameCase{"WidthWithItsName", "Sans width=condensed 10"},
        FontNameCase{"ColourWord", "Sans Without-Color 10"}, FontNameCase{"SignedSize", "Sans +5"},
        FontNameCase{"NegativeSize", "Sans -1"}, FontNameCase{"Exponent", "Sans 1e2"},
        FontNameCase{"Tabs", "Sans\tBold\t10"},
        // Beyond what Pango takes as a size, so part of the family.
        FontNameCase{"SizeAboveAMillionPoints", "Sans 2000000000"}, FontNameCase{"SizeBeyondAnyInteger", "Sans 1e40"},
        FontNameCase{"SizeInfinite", "Sans inf"}, FontNameCase{"SizeNotANumber", "Sans nan"}),
    [](const auto &info) { return std::string(info.param.name); });

// The font Qt's GTK 3 theme makes of a setting: the family and size Pango
// reads, pixels turned into points at GTK's 96 per inch, GTK's own "Sans 10"
// where the setting gives no size, in whole points; sizes from outside kept
// from 6 to 48 points.
struct FontCase {
    const char *name;
    const char *setting;
};

void PrintTo(const FontCase &row, std::ostream *out)
{
    *out << row.name;
}

class FontFromPangoNameTest : public ::testing::TestWithParam<FontCase>
{
};

TEST_P(FontFromPangoNameTest, HasThePointSizeGtkDrawsWith)
{
    PangoFontDescription *pango = pango_font_description_from_string(GetParam().setting);
    const double pangoSize = static_cast<double>(pango_font_description_get_size(pango)) / PANGO_SCALE;
    const bool pixels = pango_font_description_get_size_is_absolute(pango) != 0;
    const char *family = pango_font_description_get_family(pango);
    const double points = pangoSize == 0 ? 10 : pixels ? pangoSize * 72.0 / 96.0 : pangoSize;
    const int expected = std::clamp(static_cast<int>(std::lround(points * 1024) / 1024), 6, 48);
    const QFont ours = fontFromPangoName(QString::fromUtf8(GetParam().setting));
    EXPECT_EQ(ours.pointSize(), expected) << "Pango reads " << pangoSize << (pixels ? " px" : " pt");
    EXPECT_EQ(ours.family().toStdString(), family != nullptr ? family : "Sans");
    pango_font_description_free(pango);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FontFromPangoNameTest,
    ::testing::Values(FontCase{"Points", "Cantarell 11"}, FontCase{"FractionalPoints", "DejaVu Sans 10.5"},
                      FontCase{"Pixels", "DejaVu Sans 15px"}, FontCase{"PixelsOfAWholePoint", "DejaVu Sans 16px"},
                      FontCase{"NoSize", "DejaVu Serif"}, FontCase{"NoFamily", "Bold 13"},
                      FontCase{"SmallestPixels", "Sans 1px"}, FontCase{"SmallerThanAPoint", "Sans 0.5"},
                      FontCase{"LargerThanAnyScreen", "Sans 5000"}, FontCase{"LargestPangoTakes", "Sans 1000000"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
