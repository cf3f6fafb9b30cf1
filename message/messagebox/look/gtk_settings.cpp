#include "look/gtk_settings.h"

#include "outside_data/small_regular_file.h"
#include "outside_data/x_properties.h"

#include <QDir>
#include <QStringList>
#include <QtGlobal>

#include <cstdint>
#include <glib.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// GTK's own settings.ini files are a few lines; anything much larger is not one.
constexpr size_t kMaxKeyFileBytes = 64 * 1024;

constexpr const char *kGroup = "Settings";

// Reads the fields of an XSETTINGS property, in the byte order it names.
class XSettingsReader
{
  public:
    explicit XSettingsReader(std::string_view data)
        : data(data)
    {
    }

    bool readByteOrder()
    {
        if (data.size() < 4) {
            return false;
        }
        bigEndian = data[0] == 1; // MSBFirst
        offset = 4;
        return true;
    }

    bool read8(uint32_t &value) { return readNumber(1, value); }
    bool read16(uint32_t &value) { return readNumber(2, value); }
    bool read32(uint32_t &value) { return readNumber(4, value); }

    bool skip(size_t count)
    {
        if (count > data.size() - offset) {
            return false;
        }
        offset += count;
        return true;
    }

    // A string padded to a multiple of four bytes.
    bool readPaddedString(size_t length, std::string_view &value)
    {
        const size_t padded = (length + 3) & ~size_t{3};
        if (length > data.size() || padded > data.size() - offset) {
            return false;
        }
        value = data.substr(offset, length);
        offset += padded;
        return true;
    }

  private:
    bool readNumber(size_t size, uint32_t &value)
    {
        if (size > data.size() - offset) {
            return false;
        }
        value = 0;
        for (size_t i = 0; i < size; ++i) {
            const auto byte = static_cast<uint8_t>(data[offset + (bigEndian ? i : size - 1 - i)]);
            value = (value << 8) | byte;
        }
        offset += size;
        return true;
    }

    std::string_view data;
    size_t offset = 0;
    bool bigEndian = false;
};

enum XSettingType : uint32_t { Integer = 0, String = 1, Color = 2 };

// The property the screen's settings daemon publishes, or nothing when no
// daemon runs.
std::string xSettingsProperty(xcb_connection_t *connection, int screen)
{
    return selectionOwnerProperty(connection, "_XSETTINGS_S" + std::to_string(screen), "_XSETTINGS_SETTINGS",
                                  XCB_GET_PROPERTY_TYPE_ANY, 256 * 1024)
        .value_or(std::string());
}

// Whether GLib can name the user's configuration folder without warning:
// with neither XDG_CONFIG_HOME nor HOME, it looks the user up, and says so
// on standard error when the user has no entry (as in some containers).
bool userConfigFolderKnown()
{
    return !qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME") || !qEnvironmentVariableIsEmpty("HOME") ||
           getpwuid(getuid()) != nullptr;
}

// Where GTK 3 looks, in the order it reads them: its own data and
// configuration folders, the system configuration folders from the least
// important to the most, then the user's. GLib names the folders and joins
// the paths, as for GTK (an empty folder in XDG_CONFIG_DIRS is the current
// one).
std::vector<std::string> keyFilePaths()
{
    std::vector<std::string> folders = {"/usr/share", "/etc"};
    const gchar *const *systemFolders = g_get_system_config_dirs();
    size_t count = 0;
    while (systemFolders[count] != nullptr) {
        ++count;
    }
    while (count > 0) {
        folders.emplace_back(systemFolders[--count]);
    }
    if (userConfigFolderKnown()) {
        folders.emplace_back(g_get_user_config_dir());
    }
    std::vector<std::string> paths;
    for (const std::string &folder : folders) {
        gchar *path = g_build_filename(folder.c_str(), "gtk-3.0", "settings.ini", nullptr);
        paths.emplace_back(path);
        g_free(path);
    }
    return paths;
}

} // namespace

namespace {

// Each setting of an _XSETTINGS_SETTINGS property, until the first that is
// malformed.
template <typename OnString, typename OnInteger>
void forEachXSetting(std::string_view data, OnString onString, OnInteger onInteger)
{
    XSettingsReader reader(data);
    uint32_t serial = 0;
    uint32_t count = 0;
    if (!reader.readByteOrder() || !reader.read32(serial) || !reader.read32(count)) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t type = 0;
        uint32_t nameLength = 0;
        uint32_t lastChange = 0;
        std::string_view name;
        if (!reader.read8(type) || !reader.skip(1) || !reader.read16(nameLength) ||
            !reader.readPaddedString(nameLength, name) || !reader.read32(lastChange)) {
            return;
        }
        if (type == Integer) {
            uint32_t value = 0;
            if (!reader.read32(value)) {
                return;
            }
            onInteger(name, static_cast<int32_t>(value));
        } else if (type == Color) {
            if (!reader.skip(8)) {
                return;
            }
        } else if (type == String) {
            uint32_t valueLength = 0;
            std::string_view value;
            if (!reader.read32(valueLength) || !reader.readPaddedString(valueLength, value)) {
                return;
            }
            onString(name, value.substr(0, value.find('\0'))); // GTK reads it as a C string
        } else {
            return;
        }
    }
}

} // namespace

void applyXSettings(std::string_view data, GtkSettings &settings)
{
    forEachXSetting(
        data,
        [&settings](std::string_view name, std::string_view value) {
            if (name == "Gtk/FontName") {
                settings.fontName = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
            } else if (name == "Net/ThemeName") {
                settings.themeName = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
            }
        },
        [](std::string_view, int32_t) {});
}

std::optional<int32_t> xftDpiIn(std::string_view data)
{
    std::optional<int32_t> dpi;
    forEachXSetting(
        data, [](std::string_view, std::string_view) {},
        [&dpi](std::string_view name, int32_t value) {
            if (name == "Xft/DPI") {
                dpi = value;
            }
        });
    return dpi;
}

void applyGtkKeyFile(std::string_view text, GtkSettings &settings)
{
    // As GTK takes a file: none of it when GLib cannot read it whole, and
    // of each setting only a value GLib reads as its type.
    const std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> file(g_key_file_new(), g_key_file_free);
    if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr) ||
        !g_key_file_has_group(file.get(), kGroup)) {
        return;
    }
    // GLib may return a value along with an error (an unknown escape);
    // GTK then takes none.
    const auto stringValue = [&file](const char *key, QString &value) {
        GError *error = nullptr;
        gchar *text = g_key_file_get_string(file.get(), kGroup, key, &error);
        if (error == nullptr && text != nullptr) {
            value = QString::fromUtf8(text);
        }
        g_free(text);
        g_clear_error(&error);
    };
    stringValue("gtk-font-name", settings.fontName);
    stringValue("gtk-theme-name", settings.themeName);
    GError *error = nullptr;
    const gboolean preferDark = g_key_file_get_boolean(file.get(), kGroup, "gtk-application-prefer-dark-theme", &error);
    if (error == nullptr) {
        settings.preferDarkTheme = preferDark != FALSE;
    }
    g_clear_error(&error);
}

bool gtkWouldStallOnItsSettingsFiles()
{
    for (const std::string &path : keyFilePaths()) {
        struct stat status = {};
        if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
            return true;
        }
    }
    return false;
}

GtkSettings readGtkSettings(xcb_connection_t *connection, int screen)
{
    GtkSettings settings;
    for (const std::string &path : keyFilePaths()) {
        if (const auto text = readSmallRegularFile(path, kMaxKeyFileBytes)) {
            applyGtkKeyFile(*text, settings);
        }
    }
    if (connection) {
        applyXSettings(xSettingsProperty(connection, screen), settings);
    }
    return settings;
}

bool gtkThemeFolderInstalled(const QString &name)
{
    QStringList dataDirectories = qEnvironmentVariable("XDG_DATA_DIRS").split(u':', Qt::SkipEmptyParts);
    if (dataDirectories.isEmpty()) {
        dataDirectories = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    }
    const QString home = QDir::homePath();
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty()) {
        dataHome = home + QStringLiteral("/.local/share");
    }
    QStringList themeDirectories = {dataHome + QStringLiteral("/themes"), home + QStringLiteral("/.themes")};
    for (const QString &directory : dataDirectories) {
        themeDirectories.append(directory + QStringLiteral("/themes"));
    }
    for (const QString &directory : themeDirectories) {
        if (!QDir(directory + u'/' + name).entryList({QStringLiteral("gtk-3.*")}, QDir::Dirs).isEmpty()) {
            return true;
        }
    }
    return false;
}
