// The GTK settings the window's look follows, read from what a settings
// daemon publishes (another client's data) and from settings.ini files.
#include "gtk_settings.h"

#include <gtest/gtest.h>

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
    explicit XSettingsProperty(bool bigEndian = false, uint32_t count = 0)
        : bigEndian(bigEndian)
    {
        data += static_cast<char>(bigEndian ? 1 : 0);
        data.append(3, '\0');
        number(7, 4); // serial
        countAt = data.size();
        number(count, 4);
    }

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

    XSettingsProperty &colour(const std::string &name)
    {
        header(2, name);
        data.append(8, '\x7f');
        return counted();
    }

    XSettingsProperty &raw(const std::string &bytes)
    {
        data += bytes;
        return *this;
    }

    // Keeps the count the constructor was given instead of the real one.
    XSettingsProperty &withCount(uint32_t count)
    {
        fixedCount = count;
        return *this;
    }

    std::string bytes() const
    {
        std::string result = data;
        const uint32_t count = fixedCount ? *fixedCount : written;
        for (size_t i = 0; i < 4; ++i) {
            result[countAt + i] = static_cast<char>((count >> (8 * (bigEndian ? 3 - i : i))) & 0xff);
        }
        return result;
    }

    std::string truncatedBy(size_t bytesLess) const
    {
        const std::string all = bytes();
        return all.substr(0, all.size() - bytesLess);
    }

  private:
    void number(uint32_t value, size_t size)
    {
        for (size_t i = 0; i < size; ++i) {
            data += static_cast<char>((value >> (8 * (bigEndian ? size - 1 - i : i))) & 0xff);
        }
    }

    void padded(const std::string &text)
    {
        data += text;
        data.append((4 - text.size() % 4) % 4, '\0');
    }

    void header(uint8_t type, const std::string &name)
    {
        data += static_cast<char>(type);
        data += '\0';
        number(static_cast<uint32_t>(name.size()), 2);
        padded(name);
        number(3, 4); // last change serial
    }

    XSettingsProperty &counted()
    {
        ++written;
        return *this;
    }

    bool bigEndian;
    std::string data;
    size_t countAt = 0;
    uint32_t written = 0;
    std::optional<uint32_t> fixedCount;
};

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
    applyXSettings(GetParam().property, settings);
    EXPECT_EQ(settings.fontName.toStdString(), GetParam().fontName);
    EXPECT_EQ(settings.themeName.toStdString(), GetParam().themeName);
}

const std::string kLongName(300, 'x');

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

struct KeyFileCase {
    const char *name;
    std::string_view text;
    const char *fontName;
    const char *themeName;
    bool preferDark;
};

void PrintTo(const KeyFileCase &row, std::ostream *out)
{
    *out << row.name;
}

class GtkKeyFileTest : public ::testing::TestWithParam<KeyFileCase>
{
};

TEST_P(GtkKeyFileTest, TakesTheSettingsGroup)
{
    GtkSettings settings;
    applyGtkKeyFile(GetParam().text, settings);
    EXPECT_EQ(settings.fontName.toStdString(), GetParam().fontName);
    EXPECT_EQ(settings.themeName.toStdString(), GetParam().themeName);
    EXPECT_EQ(settings.preferDarkTheme, GetParam().preferDark);
}

INSTANTIATE_TEST_SUITE_P(
    Files, GtkKeyFileTest,
    ::testing::Values(
        KeyFileCase{"Empty", "", "Sans 10", "Adwaita", false},
        KeyFileCase{"AsXfceWritesIt",
                    "[Settings]\ngtk-theme-name=Greybird-dark\ngtk-font-name=Noto Sans 10\n"
                    "gtk-application-prefer-dark-theme=1\n",
                    "Noto Sans 10", "Greybird-dark", true},
        KeyFileCase{"SpacesCommentsAndCarriageReturns",
                    "# mine\r\n[Settings]\r\n  gtk-font-name =  DejaVu Sans 9  \r\n#gtk-theme-name=Nope\r\n",
                    "DejaVu Sans 9", "Adwaita", false},
        KeyFileCase{"OtherGroupsIgnored",
                    "[Other]\ngtk-font-name=Wrong 1\n[Settings]\ngtk-theme-name=Right\n[Later]\ngtk-theme-name=Wrong\n",
                    "Sans 10", "Right", false},
        KeyFileCase{"Escapes", "[Settings]\ngtk-font-name=\\sPadded\\\\Name 12\n", " Padded\\Name 12", "Adwaita",
                    false},
        KeyFileCase{"PreferDarkSpelledTrue", "[Settings]\ngtk-application-prefer-dark-theme=true", "Sans 10", "Adwaita",
                    true},
        KeyFileCase{"PreferDarkTurnedOff",
                    "[Settings]\ngtk-application-prefer-dark-theme=true\ngtk-application-prefer-dark-theme=false\n",
                    "Sans 10", "Adwaita", false},
        KeyFileCase{"LinesWithoutEquals", "[Settings]\ngtk-font-name\n=\n[Settings\n", "Sans 10", "Adwaita", false},
        KeyFileCase{"NulEndsALine", "[Settings]\ngtk-theme-name=Adw\0aita\ngtk-font-name=Serif 9\0\n"sv, "Serif 9",
                    "Adw", false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
