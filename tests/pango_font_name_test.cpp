// GTK font settings as users and desktops write them, read as Pango reads
// them.
#include "pango_font_name.h"

#include <gtest/gtest.h>

namespace {

struct FontNameCase {
    const char *name;
    const char *setting;
    const char *family;
    int pointSize;
    int weight;
    QFont::Style style;
};

void PrintTo(const FontNameCase &row, std::ostream *out)
{
    *out << row.name;
}

class PangoFontNameTest : public ::testing::TestWithParam<FontNameCase>
{
};

TEST_P(PangoFontNameTest, ReadsFamilyWeightStyleAndSize)
{
    const FontNameCase &row = GetParam();
    const PangoFontName font = parsePangoFontName(QString::fromUtf8(row.setting));
    EXPECT_EQ(font.family.toStdString(), row.family);
    EXPECT_EQ(font.pointSize, row.pointSize);
    EXPECT_EQ(font.weight, row.weight);
    EXPECT_EQ(font.style, row.style);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PangoFontNameTest,
    ::testing::Values(
        FontNameCase{"GtkDefault", "Sans 10", "Sans", 10, 400, QFont::StyleNormal},
        FontNameCase{"GnomeDefault", "Cantarell 11", "Cantarell", 11, 400, QFont::StyleNormal},
        FontNameCase{"FamilyOfSeveralWords", "DejaVu Sans Mono 8", "DejaVu Sans Mono", 8, 400, QFont::StyleNormal},
        FontNameCase{"Bold", "DejaVu Serif Bold 9", "DejaVu Serif", 9, 700, QFont::StyleNormal},
        FontNameCase{"BoldItalic", "Noto Sans Bold Italic 12", "Noto Sans", 12, 700, QFont::StyleItalic},
        FontNameCase{"SemiBoldAnyCase", "Ubuntu semi-bold 11", "Ubuntu", 11, 600, QFont::StyleNormal},
        FontNameCase{"Condensed", "DejaVu Sans Condensed 9", "DejaVu Sans", 9, 400, QFont::StyleNormal},
        FontNameCase{"FractionalSizeInWholePoints", "Cantarell 10.5", "Cantarell", 10, 400, QFont::StyleNormal},
        FontNameCase{"NoSize", "Sans Bold", "Sans", 0, 700, QFont::StyleNormal},
        FontNameCase{"OnlyAStyleWord", "Bold 10", "Bold", 10, 400, QFont::StyleNormal},
        FontNameCase{"ExtraSpaces", "  Sans   Italic   10 ", "Sans", 10, 400, QFont::StyleItalic},
        FontNameCase{"Empty", "", "", 0, 400, QFont::StyleNormal}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
