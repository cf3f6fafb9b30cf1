#include "look/desktop_look_without_gtk.h"

#include "fonts/pango_font_name.h"
#include "look/gtk_settings.h"
#include "look/high_contrast_style.h"
#include "look/look_palettes.h"
#include "outside_data/display_name.h"
#include "outside_data/qt_plugin_installed.h"
#include "outside_data/selection_owner.h"
#include "qt_versions/known_qt_versions.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLibraryInfo>
#include <QStringList>
#include <QtGlobal>

namespace {

// The platform theme Qt would choose, from its list for the desktop named:
// the first name it finds a theme for. GTK desktops name "gtk3" and then
// "gnome", which is also what Qt's GTK 3 plugin answers to; gtkDesktops is
// Qt's list of them, ending in a null.
bool qtWouldLoadGtkTheme(const char *const *gtkDesktops)
{
    // Sandboxed programs get the desktop portal's theme first.
    if (QFile::exists(QStringLiteral("/.flatpak-info")) || !qEnvironmentVariableIsEmpty("SNAP")) {
        return false;
    }
    QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP").toUpper();
    if (desktop.isEmpty()) {
        if (!qEnvironmentVariableIsEmpty("KDE_FULL_SESSION")) {
            return false;
        }
        if (!qEnvironmentVariableIsEmpty("GNOME_DESKTOP_SESSION_ID")) {
            desktop = "GNOME";
        } else {
            QByteArray session = qgetenv("DESKTOP_SESSION");
            session = session.mid(session.lastIndexOf('/') + 1);
            if (session == "gnome") {
                desktop = "GNOME";
            } else if (session == "xfce") {
                desktop = "XFCE";
            }
        }
    }
    if (desktop == "KDE") {
        return false;
    }
    static const QList<QByteArray> otherThemes = {"kde", "generic", "xdgdesktopportal", "flatpak", "snap"};
    for (const QByteArray &name : desktop.split(':')) {
        for (const char *const *gtkDesktop = gtkDesktops; *gtkDesktop != nullptr; ++gtkDesktop) {
            if (name == *gtkDesktop) {
                return true;
            }
        }
        QByteArray themeName = name.toLower();
        if (themeName.startsWith("x-")) {
            themeName = themeName.mid(2);
        }
        if (otherThemes.contains(themeName)) {
            return false;
        }
    }
    return false;
}

// Whether GTK finds a theme of that name among the installed ones, where
// GTK 3 looks: a folder named after it with a gtk-3.x style sheet.
bool gtkThemeInstalled(const QString &name)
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

xcb_connection_t *toolkitConnection()
{
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// As Qt's GTK 3 theme reads a font name such as "Cantarell 11": the family
// before the last space, the size after it, in whole points.
QFont fontNamed(const QString &name)
{
    const qsizetype split = name.lastIndexOf(u' ');
    const double size = QStringView(name).mid(split + 1).toDouble();
    QFont font(name.left(split));
    if (size > 0) {
        font.setPointSize(readablePointSize(size));
    }
    return font;
}

// As Qt's GTK 3 theme decides it: GTK_THEME alone when set, otherwise the
// dark preference, otherwise the theme's name.
bool gtkThemeIsDark(const GtkSettings &settings)
{
    // Qt matches the pattern [:-]dark, ignoring case.
    const auto namesDarkVariant = [](const QString &name) {
        return name.contains(QLatin1String(":dark"), Qt::CaseInsensitive) ||
               name.contains(QLatin1String("-dark"), Qt::CaseInsensitive);
    };
    const QString override = qEnvironmentVariable("GTK_THEME");
    if (!override.isEmpty()) {
        return namesDarkVariant(override);
    }
    return settings.preferDarkTheme || namesDarkVariant(settings.themeName);
}

// The theme GTK draws with: GTK_THEME's name part, or the setting.
QString gtkThemeName(const GtkSettings &settings)
{
    const QString override = qEnvironmentVariable("GTK_THEME");
    return override.isEmpty() ? settings.themeName : override.section(u':', 0, 0);
}

// The GTK themes whose colours are known here: Adwaita in either form (and
// what GTK draws as Adwaita: a theme it cannot find, unless its name asks for
// a dark variant, which Qt would then take for dark), and the High Contrast
// themes, which have a look of their own here.
bool coloursKnown(const QString &theme)
{
    // Another program's data: looked up as a folder only when it names one.
    if (theme.isEmpty() || theme.contains(u'/') || theme == QLatin1String(".") || theme == QLatin1String("..")) {
        return false;
    }
    static const QStringList known = {QStringLiteral("Adwaita"), QStringLiteral("Adwaita-dark"),
                                      QStringLiteral("HighContrast"), QStringLiteral("HighContrastInverse")};
    return known.contains(theme) ||
           (!theme.contains(QLatin1String("dark"), Qt::CaseInsensitive) && !gtkThemeInstalled(theme));
}

// Whether someone other than the user owns the display's settings
// selection (none owning it is no one foreign).
bool settingsDaemonIsForeign(xcb_connection_t *connection, int screen)
{
    return connection != nullptr &&
           ownerOfSelection(connection, "_XSETTINGS_S" + std::to_string(screen)) == SelectionOwner::SomeoneElse;
}

// The look is Qt's own theme's to give, unless GTK would never get through
// its settings files: then the window shows with the GTK font and Qt's
// Fusion palette rather than not at all.
std::optional<DesktopLookWithoutGtk::GtkThemeUnloaded> leftToQtUnlessGtkWouldStall(SessionBus bus)
{
    if (!gtkWouldStallOnItsSettingsFiles()) {
        return std::nullopt;
    }
    QGuiApplication::setDesktopSettingsAware(false);
    DesktopLookWithoutGtk::GtkThemeUnloaded unloaded;
    unloaded.askThePortal = bus == SessionBus::Present;
    return unloaded;
}

} // namespace

std::optional<DesktopLookWithoutGtk::GtkThemeUnloaded>
DesktopLookWithoutGtk::keepGtkThemeUnloaded(bool onX11, SessionBus bus, DisplayBeforeTheToolkit &display)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME") || !onX11 ||
        !qtPluginInstalled(QStringLiteral("platformthemes"), {QStringLiteral("libqgtk3.so")})) {
        return std::nullopt;
    }
    const QtGtkThemeLook look = gtkThemeLookOf(runningQtVersion());
    if (look == QtGtkThemeLook::NotRead) {
        // Where this Qt loads its theme was not read either: wherever any Qt
        // that was read does, GTK must still not read a settings file forever.
        return qtWouldLoadGtkTheme(gtkDesktopsOfAnyQtRead()) ? leftToQtUnlessGtkWouldStall(bus) : std::nullopt;
    }
    if (!qtWouldLoadGtkTheme(gtkDesktopsOf(runningQtVersion()))) {
        return std::nullopt;
    }
    GtkThemeUnloaded unloaded;
    unloaded.askThePortal = bus == SessionBus::Present;
    switch (look) {
    case QtGtkThemeLook::FusionPalette:
        break;
    case QtGtkThemeLook::ThemeColours:
        unloaded.themeColours = true;
        unloaded.settings = readGtkSettings(display.connection(), display.screen());
        // Once loaded, GTK also loads the modules the settings daemon names:
        // a daemon not of the user's own never decides that, and the window
        // is drawn as for a theme known here, with the daemon's font.
        if (!coloursKnown(gtkThemeName(*unloaded.settings)) &&
            !settingsDaemonIsForeign(display.connection(), display.screen())) {
            return leftToQtUnlessGtkWouldStall(bus);
        }
        break;
    case QtGtkThemeLook::NotRead:
        return leftToQtUnlessGtkWouldStall(bus);
    }
    QGuiApplication::setDesktopSettingsAware(false);
    return unloaded;
}

DesktopLookWithoutGtk::DesktopLookWithoutGtk(GtkThemeUnloaded unloaded)
    : themeColours(unloaded.themeColours)
{
    const GtkSettings settings = unloaded.settings
                                     ? *unloaded.settings
                                     : readGtkSettings(toolkitConnection(), screenOfDisplayName(nullptr).value_or(0));
    // Read by Pango where Qt takes the theme's colours; split at the last
    // space where it takes Fusion's (known_qt_versions.h).
    QApplication::setFont(themeColours ? fontFromPangoName(settings.fontName) : fontNamed(settings.fontName));
    dark = gtkThemeIsDark(settings);
    const QString theme = gtkThemeName(settings);
    if (theme == QStringLiteral("HighContrast")) {
        contrast = dark ? Contrast::HighInverse : Contrast::High;
    } else if (theme == QStringLiteral("HighContrastInverse")) {
        contrast = Contrast::HighInverse;
    }
    if (!dark && unloaded.askThePortal) {
        darkStyle.emplace();
    }
}

void DesktopLookWithoutGtk::applyColours()
{
    const bool preferDark = dark || (darkStyle && darkStyle->prefersDark());
    if (contrast != Contrast::Normal) {
        QApplication::setStyle(new HighContrastStyle);
        QApplication::setPalette(highContrastPalette(contrast == Contrast::HighInverse || preferDark));
    } else if (themeColours) {
        QApplication::setPalette(adwaitaPalette(preferDark));
        // As Qt's theme gives each class its own: of ours, only labels differ.
        QApplication::setPalette(adwaitaLabelPalette(preferDark), "QLabel");
    } else if (preferDark) {
        QApplication::setPalette(darkFusionPalette());
    }
}
