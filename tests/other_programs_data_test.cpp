// What the program takes from files and answers of other programs: files
// only when they are regular and small, read without blocking; the portal's
// colour scheme only in the type the portal sends.
#include "look/dark_style_preference.h"
#include "outside_data/small_regular_file.h"
#include "outside_data/x_resources.h"
#include "support/child_process.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

// Each row pairs one input with the exact result expected for it, and a parameterised test runs
// once per row. A file row names only a kind, from which the test builds the path on disk before
// reading it; portal replies and resource texts travel in the row itself. The reading functions
// are called directly, so neither a session bus nor an X server takes part. The last test does
// without a table and compares filtered resource text byte for byte.
enum class Kind { Regular, Empty, TooLarge, LinkToDevZero, Fifo, Directory, Missing };

struct FileCase {
    const char *name;
    Kind kind;
    // No value means the file was refused or could not be read; an empty file is a successful read
    // and gives an empty string.
    std::optional<std::string> read;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type.
void PrintTo(const FileCase &row, std::ostream *out)
{
    *out << row.name;
}

class SmallRegularFileTest : public ::testing::TestWithParam<FileCase>
{
  protected:
    // GoogleTest builds a new fixture for each row, so the path does not exist when a test starts.
    // The Missing row relies on that, and mkfifo and create_symlink would fail on an existing
    // path.
    TemporaryDirectory scratch;
};

// The Regular row's text is 34 bytes and fits well below this.
constexpr size_t kCap = 64;

TEST_P(SmallRegularFileTest, ReadsOnlySmallRegularFilesAndNeverWaits)
{
    const auto path = scratch.path() / "settings.ini";
    switch (GetParam().kind) {
    case Kind::Regular:
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before it is read back.
        std::ofstream(path) << "[Settings]\ngtk-theme-name=Adwaita\n";
        break;
    case Kind::Empty:
        // The braces matter: with parentheses this would declare a new variable called path and
        // create no file.
        std::ofstream{path};
        break;
    case Kind::TooLarge:
        // 65 bytes, the smallest size over the cap.
        std::ofstream(path) << std::string(kCap + 1, 'x');
        break;
    case Kind::LinkToDevZero:
        // The target never reaches an end of file, so a reader that followed the link and read
        // until the end would not return.
        std::filesystem::create_symlink("/dev/zero", path);
        break;
    case Kind::Fifo: // nobody ever writes it
        // A plain open for reading waits until a writer opens the other end, so a reader that
        // blocks shows up as a hang here, not as a failed comparison.
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
    case Kind::Directory:
        std::filesystem::create_directory(path);
        break;
    case Kind::Missing:
        break;
    }
    EXPECT_EQ(readSmallRegularFile(path.string(), kCap), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Files, SmallRegularFileTest,
                         ::testing::Values(FileCase{"Regular", Kind::Regular, "[Settings]\ngtk-theme-name=Adwaita\n"},
                                           FileCase{"Empty", Kind::Empty, ""},
                                           FileCase{"TooLarge", Kind::TooLarge, std::nullopt},
                                           FileCase{"LinkToDevZero", Kind::LinkToDevZero, std::nullopt},
                                           FileCase{"FifoNobodyWrites", Kind::Fifo, std::nullopt},
                                           FileCase{"Directory", Kind::Directory, std::nullopt},
                                           FileCase{"Missing", Kind::Missing, std::nullopt}),
                         [](const auto &info) { return std::string(info.param.name); });

struct PortalCase {
    const char *name;
    // The variant keeps the type as well as the number, and several rows differ from the accepted
    // one in type alone.
    QVariant value; // the reply's one argument
    bool dark;
};

void PrintTo(const PortalCase &row, std::ostream *out)
{
    *out << row.name;
}

class PortalReplyTest : public ::testing::TestWithParam<PortalCase>
{
};

QVariant inVariant(const QVariant &value)
{
    // The QDBusVariant wrapper makes a real nesting level; building a QVariant from a QVariant
    // would only copy it. Applied twice, it gives a variant within a variant.
    return QVariant::fromValue(QDBusVariant(value));
}

TEST_P(PortalReplyTest, PrefersDarkOnlyForAnUnsignedOne)
{
    // This call is never sent; it exists only because a reply is made from the message it answers.
    const QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    // Converting to an unsigned int first would make several of the false rows come out as 1:
    // true, the string "1", 0.6 by rounding, and 4294967297, which is 2^32 + 1 and keeps 1 in its
    // low 32 bits. The type has to be checked before the value.
    EXPECT_EQ(replyPrefersDark(question.createReply(GetParam().value)), GetParam().dark);
}

// The portal's color-scheme is a "u": 0 no preference, 1 dark, 2 light.
INSTANTIATE_TEST_SUITE_P(
    Replies, PortalReplyTest,
    ::testing::Values(PortalCase{"PrefersDark", inVariant(QVariant(1u)), true},
                      PortalCase{"OlderPortalTwoVariants", inVariant(inVariant(QVariant(1u))), true},
                      PortalCase{"NoPreference", inVariant(QVariant(0u)), false},
                      PortalCase{"PrefersLight", inVariant(QVariant(2u)), false},
                      PortalCase{"SignedOne", inVariant(QVariant(1)), false},
                      PortalCase{"StringOne", inVariant(QVariant(QStringLiteral("1"))), false},
                      PortalCase{"BooleanTrue", inVariant(QVariant(true)), false},
                      PortalCase{"DoubleRoundingToOne", inVariant(QVariant(0.6)), false},
                      PortalCase{"SixtyFourBitsWrappingToOne", inVariant(QVariant(qulonglong{4294967297})), false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// RESOURCE_MANAGER as another client may write it: read without opening
// anything (a FIFO nobody writes would block).
struct ResourcesCase {
    const char *name;
    // "@fifo" in the text stands for the path of a FIFO that is known only once the test runs.
    std::string resources;
    std::optional<double> dpi;
    std::optional<std::string> cursorTheme;
};

void PrintTo(const ResourcesCase &row, std::ostream *out)
{
    *out << row.name;
}

class ResourcesTest : public ::testing::TestWithParam<ResourcesCase>
{
};

TEST_P(ResourcesTest, ReadsTheDpiAndTheCursorThemeAsTheirReadersDo)
{
    TemporaryDirectory scratch;
    const auto fifo = scratch.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string resources = GetParam().resources;
    // The search starts again from the beginning after each replacement, so it ends only because
    // the inserted path does not itself contain "@fifo". The 5 is the length of that marker.
    for (size_t at = resources.find("@fifo"); at != std::string::npos; at = resources.find("@fifo")) {
        resources.replace(at, 5, fifo.string());
    }
    // Both readers get the same text, so a row about one setting also checks that the other is not
    // found by mistake.
    EXPECT_EQ(xftDpiInResources(resources), GetParam().dpi);
    EXPECT_EQ(cursorThemeInResources(resources), GetParam().cursorTheme);
}

// Two rows fix how repeated DPI lines combine: 96 then 192 gives 192, but 144 then "many" stays
// 144, so a later line replaces the value only if it holds a number.
INSTANTIATE_TEST_SUITE_P(
    RootWindow, ResourcesTest,
    ::testing::Values(ResourcesCase{"Empty", "", std::nullopt, std::nullopt},
                      ResourcesCase{"AsXrdbWritesThem", "Xcursor.size:\t24\nXcursor.theme:\tAdwaita\nXft.dpi:\t144\n",
                                    144.0, "Adwaita"},
                      ResourcesCase{"LastDpiWins", "Xft.dpi:\t96\nXft.dpi:\t192\n", 192.0, std::nullopt},
                      ResourcesCase{"DpiWithAFraction", "Xft.dpi:\t120.5\n", 120.5, std::nullopt},
                      ResourcesCase{"DpiNotANumberIsSkipped", "Xft.dpi:\t144\nXft.dpi:\tmany\n", 144.0, std::nullopt},
                      // Qt looks for the tab exactly; a space is another key to it.
                      ResourcesCase{"DpiAfterASpace", "Xft.dpi: 960\n", std::nullopt, std::nullopt},
                      ResourcesCase{"DpiBeyondAnInt", "Xft.dpi:\t99999999999\n", 99999999999.0, std::nullopt},
                      // Not read: the cursor library is then told "default".
                      ResourcesCase{"ThemeByAWildcard", "*theme: ../../tmp/theirs\n", std::nullopt, std::nullopt},
                      ResourcesCase{"ThemeAfterBlanks", " Xcursor.theme :  DMZ-White\nXcursor.theme:\tAdwaita\n",
                                    std::nullopt, "Adwaita"},
                      ResourcesCase{"ThemeOfAnotherKey", "Xcursor.themes: Other\n", std::nullopt, std::nullopt},
                      ResourcesCase{"ThemeOfAnotherProgram", "XTerm.theme: Other\n", std::nullopt, std::nullopt},
                      ResourcesCase{"IncludeOfAFifo", "#include \"@fifo\"\nXcursor.theme:\tAdwaita\n", std::nullopt,
                                    "Adwaita"},
                      ResourcesCase{"IncludeAfterWhiteSpace", "  #  include \"@fifo\"\nXcursor.theme:\tAdwaita\n",
                                    std::nullopt, "Adwaita"},
                      ResourcesCase{"IncludeAfterAFormFeed", "\f#include \"@fifo\"\nXcursor.theme:\tAdwaita\n",
                                    std::nullopt, "Adwaita"}),
    [](const auto &info) { return std::string(info.param.name); });

// What Xlib's parser is handed of the same text: no line that would make it
// read a file, whatever blanks come first, and nothing beyond the bound.
TEST(ResourcesForXlibTest, LeaveOutWhatWouldReadAFile)
{
    EXPECT_EQ(resourcesWithoutFileDirectives("#include \"/tmp/fifo\"\nXcursor.theme:\tAdwaita\n"),
              "Xcursor.theme:\tAdwaita\n");
    // The "#" in the colour value is no directive, so that line is kept whole with its newline.
    EXPECT_EQ(resourcesWithoutFileDirectives(" \t# include \"/tmp/fifo\"\n*foreground: #000000\n"),
              "*foreground: #000000\n");
    // With nothing but a directive in the text, the result is no value, not an empty string.
    EXPECT_EQ(resourcesWithoutFileDirectives("\f#include \"/tmp/fifo\"\n"), std::nullopt);
    // The directive goes even where a backslash continues the line before it, and that backslash
    // and newline are kept.
    EXPECT_EQ(resourcesWithoutFileDirectives("a: b\\\n#include \"/tmp/fifo\"\n"), "a: b\\\n");
    // The bound is inclusive. Bare newlines hold nothing to filter out, so length alone decides
    // here.
    EXPECT_EQ(resourcesWithoutFileDirectives(std::string(kMostResourceBytes, '\n')),
              std::string(kMostResourceBytes, '\n'));
    // One byte more and the whole text is refused, not cut to the bound.
    EXPECT_EQ(resourcesWithoutFileDirectives(std::string(kMostResourceBytes + 1, '\n')), std::nullopt);
}

} // namespace
