// What other programs wrote reaches standard error as text: each control
// character, in whatever piece of a stream it arrives, as \xHH.
#include "messages/control_characters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::literals;

struct ShownCase {
    const char *name;
    std::string text;
    std::string keepingLineEnds; // as the held output and Qt's messages show it
    std::string onOneLine;       // as a one-line explanation shows it
};

void PrintTo(const ShownCase &row, std::ostream *out)
{
    *out << row.name;
}

class ControlCharactersTest : public ::testing::TestWithParam<ShownCase>
{
};

TEST_P(ControlCharactersTest, AreShownAsTextWhereverTheStreamIsCut)
{
    const ShownCase &row = GetParam();
    EXPECT_EQ(shownAsText(row.text, true), row.keepingLineEnds);
    EXPECT_EQ(shownAsText(row.text, false), row.onOneLine);
    // Byte by byte, as a stream read in pieces meets it.
    ControlCharactersShown shown(true);
    std::string streamed;
    char out[5];
    for (const char c : row.text) {
        streamed.append(out, shown.next(static_cast<unsigned char>(c), out));
    }
    streamed.append(out, shown.end(out));
    EXPECT_EQ(streamed, row.keepingLineEnds);
}

INSTANTIATE_TEST_SUITE_P(Texts, ControlCharactersTest,
                         ::testing::Values(ShownCase{"Plain", "DejaVu Sans 10", "DejaVu Sans 10", "DejaVu Sans 10"},
                                           ShownCase{"TerminalColour", "a\x1b[31mb", "a\\x1b[31mb", "a\\x1b[31mb"},
                                           ShownCase{"LineEndAndTab", "a\nb\tc", "a\nb\tc", "a\\x0ab\\x09c"},
                                           ShownCase{"CarriageReturnAndBell", "a\rb\a", "a\\x0db\\x07", "a\\x0db\\x07"},
                                           ShownCase{"Delete", "a\x7f", "a\\x7f", "a\\x7f"},
                                           // U+009B, the one-character form of ESC [.
                                           ShownCase{"C1ControlInUtf8",
                                                     "a\xc2\x9b"
                                                     "31m",
                                                     "a\\x9b31m", "a\\x9b31m"},
                                           // U+00A0 and U+00E9 start with the same byte, and are text.
                                           ShownCase{"NoBreakSpaceAndAccent", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9",
                                                     "\xc2\xa0\xc3\xa9"},
                                           ShownCase{"LeadByteAtTheEnd", "a\xc2", "a\xc2", "a\xc2"},
                                           ShownCase{"LeadByteBeforeAControl", "\xc2\x1b", "\xc2\\x1b", "\xc2\\x1b"},
                                           ShownCase{"Nul", "a\0b"s, "a\\x00b", "a\\x00b"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
