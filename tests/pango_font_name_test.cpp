// GTK font settings as users and desktops write them, read as Pango reads
// them.
#include "fonts/pango_font_name.h"

#include <gtest/gtest.h>

namespace {

struct FontNameCase {
    const char *name;
    const char *setting;
    const char *family;
    int pointSize;
};

void PrintTo(const FontNameCase &row, std::ostream *out)
{
    *out << row.name;
}

class PangoFontNameTest : public ::testing::TestWithParam<FontNameCase>
{
};

TEST_P(PangoFontNameTest, ReadsFamilyAndSize)
{
    const FontNameCase &row = GetParam();
    const PangoFontName font = parsePangoFontName(QString::fromUtf8(row.setting));
    EXPECT_EQ(font.family.toStdString(), row.family);
    EXPECT_EQ(font.pointSize, row.pointSize);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PangoFontNameTest,
    ::testing::Values(FontNameCase{"GtkDefault", "Sans 10", "Sans", 10},
                      FontNameCase{"GnomeDefault", "Cantarell 11", "Cantarell", 11},
                      FontNameCase{"FamilyOfSeveralWords", "DejaVu Sans Mono 8", "DejaVu Sans Mono", 8},
                      FontNameCase{"Bold", "DejaVu Serif Bold 9", "DejaVu Serif", 9},
                      FontNameCase{"BoldItalic", "Noto Sans Bold Italic 12", "Noto Sans", 12},
                      FontNameCase{"SemiBoldAnyCase", "Ubuntu semi-bold 11", "Ubuntu", 11},
                      FontNameCase{"Condensed", "DejaVu Sans Condensed 9", "DejaVu Sans", 9},
                      FontNameCase{"FractionalSizeInWholePoints", "Cantarell 10.5", "Cantarell", 10},
                      FontNameCase{"NoSize", "Sans Bold", "Sans", 0},
                      FontNameCase{"OnlyAStyleWord", "Bold 10", "Bold", 10},
                      FontNameCase{"ExtraSpaces", "  Sans   Italic   10 ", "Sans", 10},
                      FontNameCase{"Empty", "", "", 0},
                      // Beyond what Pango takes as a size, so part of the family.
                      FontNameCase{"SizeAboveAMillionPoints", "Sans 2000000000", "Sans 2000000000", 0},
                      FontNameCase{"SizeBeyondAnyInteger", "Sans 1e40", "Sans 1e40", 0},
                      FontNameCase{"SizeNotANumber", "Sans nan", "Sans nan", 0}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
