/*
 * Builds the settings in layers, weakest first: the struct's defaults, then each settings.ini in
 * the order of keyFilePaths, then the settings daemon's property. A layer overwrites just the
 * fields it names, so the last source to name one wins and a missing source changes nothing. Both
 * parsers write straight into the caller's GtkSettings and keep what they applied before reaching
 * something unreadable. The stall check walks the same list of paths but looks at file types
 * alone.
 */
#include "gtk_settings.h"

#include "selection_owner_property.h"
#include "small_regular_file.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstdint>
#include <sys/stat.h>
#include <vector>

namespace {

// GTK's own settings.ini files are a few lines; anything much larger is not one.
constexpr size_t kMaxKeyFileBytes = 64 * 1024;

// Reads the fields of an XSETTINGS property, in the byte order it names.
class XSettingsReader
{
  public:
    // Keeps a view, not a copy: the bytes must outlive the reader and the strings it hands out.
    explicit XSettingsReader(std::string_view data)
        : data(data)
    {
    }

    // Has to come before any number is read, since it sets the byte order and steps over the order
    // byte with its three bytes of padding. Any value but 1 is read as little-endian.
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
        // Compared with what is left rather than as offset + count, which could wrap for a huge
        // count.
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
        // The first test catches a length so large that adding 3 wraps: with a 32-bit size_t,
        // 0xFFFFFFFF would be padded to 0 and pass the second. Ordinary lengths round up, 5 to 8,
        // while 8 stays 8.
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
            // Takes the most significant byte first in either order: the bytes 01 02 give 0x0102
            // in big-endian and 0x0201 in little-endian.
            const auto byte = static_cast<uint8_t>(data[offset + (bigEndian ? i : size - 1 - i)]);
            value = (value << 8) | byte;
        }
        offset += size;
        return true;
    }

    std::string_view data;
    // Never exceeds data.size(), which the subtractions in the bounds checks rely on. A failed
    // read leaves it where it was.
    size_t offset = 0;
    bool bigEndian = false;
};

enum XSettingType : uint32_t { Integer = 0, String = 1, Color = 2 };

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// GKeyFile's escapes: \s, \n, \t, \r and \\.
QString unescaped(std::string_view value)
{
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept. Before an unlisted
        // character the backslash is dropped, so \q becomes q.
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's':
            text += ' ';
            break;
        case 'n':
            text += '\n';
            break;
        case 't':
            text += '\t';
            break;
        case 'r':
            text += '\r';
            break;
        default:
            text += value[i];
        }
    }
    return QString::fromStdString(text);
}

// GKeyFile's booleans.
bool isTrue(std::string_view value)
{
    return value == "true" || value == "1";
}

// The property the screen's settings daemon publishes, or nothing when no
// daemon runs.
std::string xSettingsProperty(xcb_connection_t *connection, int screen)
{
    // Screen 0 asks for the owner of _XSETTINGS_S0. The empty string used when there is no
    // property makes applyXSettings return at its first read.
    return selectionOwnerProperty(connection, "_XSETTINGS_S" + std::to_string(screen), "_XSETTINGS_SETTINGS",
                                  XCB_GET_PROPERTY_TYPE_ANY, 256 * 1024)
        .value_or(std::string());
}

// Ordered from weakest to strongest, because readGtkSettings lets each later file overwrite the
// earlier ones.
std::vector<std::string> keyFilePaths()
{
    std::vector<std::string> paths = {"/usr/share/gtk-3.0/settings.ini", "/etc/gtk-3.0/settings.ini"};
    QByteArray systemDirectories = qgetenv("XDG_CONFIG_DIRS");
    if (systemDirectories.isEmpty()) {
        systemDirectories = "/etc/xdg";
    }
    // The first directory listed matters most, so it is read last.
    const QList<QByteArray> directories = systemDirectories.split(':');
    // For "/a:/b" this adds the file under /b and then the one under /a, so /a wins. An empty
    // entry would otherwise name a path at the filesystem root.
    for (auto directory = directories.rbegin(); directory != directories.rend(); ++directory) {
        if (!directory->isEmpty()) {
            paths.push_back(directory->toStdString() + "/gtk-3.0/settings.ini");
        }
    }
    QByteArray userDirectory = qgetenv("XDG_CONFIG_HOME");
    if (userDirectory.isEmpty()) {
        userDirectory = qgetenv("HOME") + "/.config";
    }
    paths.push_back(userDirectory.toStdString() + "/gtk-3.0/settings.ini");
    return paths;
}

} // namespace

void applyXSettings(std::string_view data, GtkSettings &settings)
{
    XSettingsReader reader(data);
    uint32_t serial = 0;
    uint32_t count = 0;
    if (!reader.readByteOrder() || !reader.read32(serial) || !reader.read32(count)) {
        return;
    }
    // The count is the sender's claim, but it cannot keep the loop running: each setting consumes
    // at least 12 bytes, and the first read past the end returns.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t type = 0;
        uint32_t nameLength = 0;
        uint32_t lastChange = 0;
        std::string_view name;
        if (!reader.read8(type) || !reader.skip(1) || !reader.read16(nameLength) ||
            !reader.readPaddedString(nameLength, name) || !reader.read32(lastChange)) {
            return;
        }
        // Values of no interest are still stepped over by their exact size, or the next setting's
        // header would be read from the wrong place.
        if (type == Integer) {
            if (!reader.skip(4)) {
                return;
            }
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
            value = value.substr(0, value.find('\0')); // GTK reads it as a C string
            if (name == "Gtk/FontName") {
                settings.fontName = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
            } else if (name == "Net/ThemeName") {
                settings.themeName = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
            }
        } else {
            // The size of an unknown type's value is unknown too, so the next setting cannot be
            // found.
            return;
        }
    }
}

void applyGtkKeyFile(std::string_view text, GtkSettings &settings)
{
    bool inSettings = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        // GKeyFile reads each line as a C string.
        const std::string_view whole = text.substr(start, end - start);
        const std::string_view line = trimmed(whole.substr(0, whole.find('\0')));
        // Advances from the full line, not from the part before a null byte. After a last line
        // without a newline, start passes the end and the loop stops.
        start = end + 1;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            inSettings = line == "[Settings]";
            continue;
        }
        // Splits at the first equals sign, so a value may contain more of them:
        // "gtk-theme-name=a=b" gives "a=b".
        const size_t equals = line.find('=');
        if (!inSettings || equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (key == "gtk-font-name") {
            settings.fontName = unescaped(value);
        } else if (key == "gtk-theme-name") {
            settings.themeName = unescaped(value);
        } else if (key == "gtk-application-prefer-dark-theme") {
            settings.preferDarkTheme = isTrue(value);
        }
    }
}

bool gtkWouldStallOnItsSettingsFiles()
{
    for (const std::string &path : keyFilePaths()) {
        struct stat status = {};
        // Opening a FIFO for reading, for one, can block until a writer comes, whereas stat looks
        // without opening and follows links to their target. A path that cannot be examined is
        // passed over.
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
    // The daemon is applied last so that it outranks the files. Without a connection, the files
    // and defaults stand.
    if (connection) {
        applyXSettings(xSettingsProperty(connection, screen), settings);
    }
    return settings;
}
