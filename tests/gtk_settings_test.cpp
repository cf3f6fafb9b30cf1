// The GTK settings the window's look follows, read from what a settings
// daemon publishes (another client's data) and from settings.ini files.
#include "look/gtk_settings.h"

#include "support/child_process.h"
#include <glib.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include <fstream>

#include <filesystem>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::literals;

// Builds an _XSETTINGS_SETTINGS property as a settings daemon writes it.
class XSettingsProperty
{
  public:
    // Writes the 12-byte header: byte order, three bytes of padding, serial and number of
    // settings. The count lands at offset 8, and what is written there is only a placeholder,
    // because bytes() fills in the final number.
    explicit XSettingsProperty(bool bigEndian = false, uint32_t count = 0)
        : bigEndian(bigEndian)
    {
        data += static_cast<char>(bigEndian ? 1 : 0);
        data.append(3, '\0');
        number(7, 4); // serial
        countAt = data.size();
        number(count, 4);
    }

    // A string setting is the common header, a 4-byte length and the padded text. The length
    // leaves out the padding: "Abc 12" is announced as 6 bytes but takes up 8. Returning the
    // object lets a row chain its settings in the order they are to be read.
    XSettingsProperty &string(const std::string &name, const std::string &value)
    {
        header(1, name);
        number(static_cast<uint32_t>(value.size()), 4);
        padded(value);
        return counted();
    }

    XSettingsProperty &integer(const std::string &name, int32_t value)
    {
        header(0, name);
        number(static_cast<uint32_t>(value), 4);
        return counted();
    }

    // A colour has a fixed size of 8 bytes, four 16-bit channels, and no length field. A reader
    // has to step over exactly these bytes to find the setting after it.
    XSettingsProperty &colour(const std::string &name)
    {
        header(2, name);
        data.append(8, '\x7f');
        return counted();
    }

    // Appends bytes as they are, without padding and without raising the count. A row that uses it
    // for its only setting therefore also calls withCount(1), or the header would announce no
    // settings.
    XSettingsProperty &raw(const std::string &bytes)
    {
        data += bytes;
        return *this;
    }

    // Keeps the count the constructor was given instead of the real one.
    XSettingsProperty &withCount(uint32_t count)
    {
        // This number goes into the header in place of the tally of settings added, whether it is
        // called before or after they are.
        fixedCount = count;
        return *this;
    }

    std::string bytes() const
    {
        // Patches a copy, so the builder itself stays unchanged and truncatedBy() can start from
        // the same bytes.
        std::string result = data;
        const uint32_t count = fixedCount ? *fixedCount : written;
        for (size_t i = 0; i < 4; ++i) {
            // Places the count in the chosen byte order: 2 becomes 02 00 00 00 with the least
            // significant byte first, and 00 00 00 02 otherwise.
            result[countAt + i] = static_cast<char>((count >> (8 * (bigEndian ? 3 - i : i))) & 0xff);
        }
        return result;
    }

    // The header still announces the full number of settings and the last value its full length.
    // Taking 5 bytes off a property that ends in "Adwaita-dark" leaves 7 of the 12 promised. The
    // argument must not exceed the property's size, or the subtraction wraps round and nothing is
    // cut.
    std::string truncatedBy(size_t bytesLess) const
    {
        const std::string all = bytes();
        return all.substr(0, all.size() - bytesLess);
    }

  private:
    // Appends the low bytes of the value in the property's byte order. Name lengths use a size of
    // 2, other numbers 4.
    void number(uint32_t value, size_t size)
    {
        for (size_t i = 0; i < size; ++i) {
            data += static_cast<char>((value >> (8 * (bigEndian ? size - 1 - i : i))) & 0xff);
        }
    }

    void padded(const std::string &text)
    {
        data += text;
        // The outer remainder turns a padding of 4 into 0: 13 bytes get 3 more, while 12 bytes get
        // none.
        data.append((4 - text.size() % 4) % 4, '\0');
    }

    // The part that every type shares: type, an unused byte, a 2-byte name length, the padded name
    // and a serial. For "Net/ThemeName", 13 characters long, that is 4 + 16 + 4 = 24 bytes before
    // the value. Only the low 16 bits of the length are kept, so a name must stay below 65536
    // bytes.
    void header(uint8_t type, const std::string &name)
    {
        data += static_cast<char>(type);
        data += '\0';
        number(static_cast<uint32_t>(name.size()), 2);
        padded(name);
        number(3, 4); // last change serial
    }

    // Each complete setting ends here, which keeps the header's count in step with what was added.
    XSettingsProperty &counted()
    {
        ++written;
        return *this;
    }

    bool bigEndian;
    std::string data;
    // An offset rather than a pointer, since appending may move the string's storage.
    size_t countAt = 0;
    uint32_t written = 0;
    // Being optional, it can tell a forced count of 0 from no forced count.
    std::optional<uint32_t> fixedCount;
};

// The two names are the expected results. "Sans 10" and "Adwaita" are what remains when the
// property gives no usable value. The property is a std::string because its bytes include NULs.
struct XSettingsCase {
    const char *name;
    std::string property;
    const char *fontName;
    const char *themeName;
};

void PrintTo(const XSettingsCase &row, std::ostream *out)
{
    *out << row.name;
}

class XSettingsTest : public ::testing::TestWithParam<XSettingsCase>
{
};

TEST_P(XSettingsTest, TakesTheFontAndThemeAndIgnoresTheRest)
{
    GtkSettings settings;
    // The settings are changed in place, so whatever the property does not supply keeps the value
    // it had at construction.
    applyXSettings(GetParam().property, settings);
    EXPECT_EQ(settings.fontName.toStdString(), GetParam().fontName);
    EXPECT_EQ(settings.themeName.toStdString(), GetParam().themeName);
}

// At 300 characters the length no longer fits in one byte (0x012c), so both bytes of the length
// field count. Being a multiple of 4, it needs no padding.
const std::string kLongName(300, 'x');

// Text with NULs inside is given with its length, because a plain literal would end at the first
// one. In UnknownTypeStopsTheReading the raw setting is not counted: the header says 2, so the
// unknown one is the second and last announced. ValueLengthBeyondTheData announces 0x7fffffff
// bytes with 12 present. An empty theme name is a value of its own and replaces the default.
INSTANTIATE_TEST_SUITE_P(
    Properties, XSettingsTest,
    ::testing::Values(
        XSettingsCase{"NoDaemon", "", "Sans 10", "Adwaita"},
        XSettingsCase{"GnomeLike",
                      XSettingsProperty()
                          .integer("Xft/DPI", 98304)
                          .string("Gtk/FontName", "Cantarell 11")
                          .colour("Gtk/ColorScheme")
                          .string("Net/ThemeName", "Adwaita-dark")
                          .bytes(),
                      "Cantarell 11", "Adwaita-dark"},
        XSettingsCase{
            "MostSignificantByteFirst",
            XSettingsProperty(true).string("Net/ThemeName", "Greybird").string("Gtk/FontName", "Noto Sans 9").bytes(),
            "Noto Sans 9", "Greybird"},
        XSettingsCase{"NamesNeedingNoPadding",
                      XSettingsProperty().string("Gtk/FontName", "Abc 12").string("Net/ThemeName", "").bytes(),
                      "Abc 12", ""},
        XSettingsCase{"UnknownTypeStopsTheReading",
                      XSettingsProperty()
                          .string("Gtk/FontName", "Cantarell 11")
                          .raw(std::string("\x09\0\x04\0Nope", 8))
                          .string("Net/ThemeName", "Adwaita-dark")
                          .bytes(),
                      "Cantarell 11", "Adwaita"},
        XSettingsCase{"CutInTheMiddleOfAValue",
                      XSettingsProperty()
                          .string("Gtk/FontName", "Cantarell 11")
                          .string("Net/ThemeName", "Adwaita-dark")
                          .truncatedBy(5),
                      "Cantarell 11", "Adwaita"},
        XSettingsCase{"CountLargerThanTheData",
                      XSettingsProperty().string("Net/ThemeName", "HighContrast").withCount(0xffffffff).bytes(),
                      "Sans 10", "HighContrast"},
        XSettingsCase{"ValueLengthBeyondTheData",
                      XSettingsProperty()
                          .raw(std::string("\x01\0\x0c\0Gtk/FontName\3\0\0\0\xff\xff\xff\x7f"
                                           "Cantarell 11",
                                           36))
                          .withCount(1)
                          .bytes(),
                      "Sans 10", "Adwaita"},
        XSettingsCase{"NameLengthBeyondTheData",
                      XSettingsProperty().raw(std::string("\x01\0\xff\xffGtk/", 8)).withCount(1).bytes(), "Sans 10",
                      "Adwaita"},
        XSettingsCase{"LongNamesAreSkipped",
                      XSettingsProperty().string(kLongName, kLongName).string("Gtk/FontName", "Serif 14").bytes(),
                      "Serif 14", "Adwaita"},
        XSettingsCase{"HeaderOnlyPartly", std::string("\0\0\0\0\1\0", 6), "Sans 10", "Adwaita"},
        XSettingsCase{"NulEndsAValue",
                      XSettingsProperty()
                          .string("Gtk/FontName", std::string("Cantarell 11\0Serif 40", 22))
                          .string("Net/ThemeName", std::string("\0HighContrast", 13))
                          .bytes(),
                      "Cantarell 11", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// What GTK 3 takes from a settings.ini file's text (gtk_settings_load_from_key_file
// in gtksettings.c): nothing when GLib cannot load the whole file or it has
// no [Settings] group, else each key whose value GLib reads as the setting's
// type, the last one read winning.
GtkSettings asGtkTakesIt(std::string_view text)
{
    // Starts from the same defaults as the settings under test, so a key that neither side takes
    // compares equal.
    GtkSettings settings;
    GKeyFile *file = g_key_file_new();
    gsize count = 0;
    gchar **keys = nullptr;
    // The size is passed explicitly, so text after a NUL reaches GLib too. If loading fails, the
    // count stays 0 and the keys null, which skips the loop and leaves the defaults.
    if (g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
        keys = g_key_file_get_keys(file, "Settings", &count, nullptr);
    }
    for (gsize i = 0; i < count; ++i) {
        const std::string key = keys[i];
        GError *error = nullptr;
        if (key == "gtk-application-prefer-dark-theme") {
            // GLib also returns FALSE for a value it cannot read, so only the error tells "false"
            // from "yes". The latter must leave the setting as it was.
            const gboolean value = g_key_file_get_boolean(file, "Settings", keys[i], &error);
            if (error == nullptr) {
                settings.preferDarkTheme = value;
            }
        } else if (key == "gtk-font-name" || key == "gtk-theme-name") {
            // The result is null when an escape is unknown or the text is not valid, hence the
            // check before converting it. QString makes its own copy, so the buffer can be freed
            // afterwards, and g_free accepts null.
            gchar *value = g_key_file_get_string(file, "Settings", keys[i], &error);
            if (error == nullptr) {
                (key == "gtk-font-name" ? settings.fontName : settings.themeName) = QString::fromUtf8(value);
            }
            g_free(value);
        }
        // Frees the error of a rejected key and does nothing when there was none. The next key
        // starts with a fresh null pointer, as GLib requires.
        g_clear_error(&error);
    }
    // Accepts null, which is what the list is when the file was rejected or has no such group.
    g_strfreev(keys);
    g_key_file_free(file);
    return settings;
}

// There are no expected values here: the oracle works them out from the same text. The view does
// not own its text, so rows must use literals, which live as long as the program.
struct KeyFileCase {
    const char *name;
    std::string_view text;
};

void PrintTo(const KeyFileCase &row, std::ostream *out)
{
    *out << row.name;
}

class GtkKeyFileTest : public ::testing::TestWithParam<KeyFileCase>
{
};

TEST_P(GtkKeyFileTest, TakesWhatGtkTakes)
{
    GtkSettings settings;
    applyGtkKeyFile(GetParam().text, settings);
    // Both readers get the identical bytes, and all three settings are compared, so a key wrongly
    // taken shows up as well as one wrongly dropped.
    const GtkSettings gtks = asGtkTakesIt(GetParam().text);
    EXPECT_EQ(settings.fontName.toStdString(), gtks.fontName.toStdString());
    EXPECT_EQ(settings.themeName.toStdString(), gtks.themeName.toStdString());
    EXPECT_EQ(settings.preferDarkTheme, gtks.preferDarkTheme);
}

// The oracle itself must tell these apart, or the table proves nothing.
TEST(GtkKeyFileOracleTest, SeesTheSettings)
{
    // The names differ from the defaults "Sans 10" and "Adwaita", so an oracle that read nothing
    // would fail here.
    const GtkSettings read = asGtkTakesIt("[Settings]\ngtk-theme-name=Greybird-dark\ngtk-font-name=Noto Sans 10\n"
                                          "gtk-application-prefer-dark-theme=1\n");
    EXPECT_EQ(read.fontName.toStdString(), "Noto Sans 10");
    EXPECT_EQ(read.themeName.toStdString(), "Greybird-dark");
    EXPECT_TRUE(read.preferDarkTheme);
}

// In Escapes, \s stands for a blank and a doubled backslash for a single one, so the font name
// starts with a blank. InvalidUtf8 splits its literal after \xff because the "a" that follows
// would be read as another hex digit. NulInALine needs the sv suffix to keep the text behind its
// first NUL.
INSTANTIATE_TEST_SUITE_P(
    Files, GtkKeyFileTest,
    ::testing::Values(
        KeyFileCase{"Empty", ""},
        KeyFileCase{"AsXfceWritesIt", "[Settings]\ngtk-theme-name=Greybird-dark\ngtk-font-name=Noto Sans 10\n"
                                      "gtk-application-prefer-dark-theme=1\n"},
        KeyFileCase{"SpacesCommentsAndCarriageReturns",
                    "# mine\r\n[Settings]\r\n  gtk-font-name =  DejaVu Sans 9  \r\n#gtk-theme-name=Nope\r\n"},
        KeyFileCase{
            "OtherGroupsIgnored",
            "[Other]\ngtk-font-name=Wrong 1\n[Settings]\ngtk-theme-name=Right\n[Later]\ngtk-theme-name=Wrong\n"},
        KeyFileCase{"Escapes", "[Settings]\ngtk-font-name=\\sPadded\\\\Name 12\n"},
        KeyFileCase{"UnknownEscapeDropsTheKey", "[Settings]\ngtk-theme-name=Adwaita-dark\ngtk-font-name=Sans\\q 10\n"},
        KeyFileCase{"TrailingBlanksKept", "[Settings]\ngtk-font-name=Serif 9  \t\n"},
        KeyFileCase{"PreferDarkSpelledTrue", "[Settings]\ngtk-application-prefer-dark-theme=true"},
        KeyFileCase{"PreferDarkSpelledYes", "[Settings]\ngtk-application-prefer-dark-theme=yes\n"},
        KeyFileCase{"PreferDarkTurnedOff",
                    "[Settings]\ngtk-application-prefer-dark-theme=true\ngtk-application-prefer-dark-theme=false\n"},
        KeyFileCase{"OneMalformedLineRejectsTheFile",
                    "[Settings]\ngtk-theme-name=Adwaita-dark\nthis line has no equals sign\n"},
        KeyFileCase{"LinesWithoutEquals", "[Settings]\ngtk-font-name\n=\n[Settings\n"},
        KeyFileCase{"InvalidUtf8", "[Settings]\ngtk-theme-name=Adw\xff"
                                   "aita\ngtk-font-name=Serif 9\n"},
        KeyFileCase{"NulInALine", "[Settings]\ngtk-theme-name=Adw\0aita\ngtk-font-name=Serif 9\0\n"sv}),
    [](const auto &info) { return std::string(info.param.name); });

// GTK reads every settings.ini it finds, each over the one before: the
// folders of XDG_CONFIG_DIRS from the last (least important) to the first,
// then the user's own folder, so the user's settings win, and a setting the
// user's file leaves out stays the system's. (Each test is a process of its
// own, so GLib has not yet read these variables.)
TEST(GtkSettingsFilesTest, TheUsersFileWinsOverTheSystemsInGtksOrder)
{
    TemporaryDirectory scratch;
    // The folders are created first, since opening a stream for writing creates the file but not
    // its parents.
    const auto write = [&](const std::string &folder, const std::string &text) {
        std::filesystem::create_directories(scratch.path() / folder / "gtk-3.0");
        std::ofstream(scratch.path() / folder / "gtk-3.0" / "settings.ini") << "[Settings]\n" << text;
    };
    // Each file sets one thing fewer than the one before, so every result below must come from a
    // different file: the dark preference from here, the theme from "more-important" and the font
    // from "user".
    write("less-important", "gtk-theme-name=Less\ngtk-font-name=Less Font 9\ngtk-application-prefer-dark-theme=1\n");
    write("more-important", "gtk-theme-name=More\ngtk-font-name=More Font 10\n");
    write("user", "gtk-font-name=User Font 11\n");
    // The list runs from most to least important, the reverse of the order in which the files are
    // applied. Both variables must be set before readGtkSettings(), as GLib remembers the folders
    // once it has looked them up.
    setenv("XDG_CONFIG_DIRS",
           ((scratch.path() / "more-important").string() + ":" + (scratch.path() / "less-important").string()).c_str(),
           1);
    setenv("XDG_CONFIG_HOME", (scratch.path() / "user").c_str(), 1);

    const GtkSettings settings = readGtkSettings(nullptr, 0);
    EXPECT_EQ(settings.themeName.toStdString(), "More") << "the more important system folder did not win";
    EXPECT_EQ(settings.fontName.toStdString(), "User Font 11") << "the user's file did not win";
    EXPECT_TRUE(settings.preferDarkTheme) << "a setting only the least important file has was lost";
}

} // namespace
