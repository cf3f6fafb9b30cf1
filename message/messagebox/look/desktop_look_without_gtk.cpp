#include "look/desktop_look_without_gtk.h"

#include "fonts/pango_font_name.h"
#include "look/high_contrast_style.h"
#include "look/look_palettes.h"
#include "qt_versions/known_qt_versions.h"

#include <QApplication>
#include <QByteArray>
#include <QFont>
#include <QList>
#include <QStringList>

namespace {

// The platform theme Qt would choose, from its list for the desktop named:
// the first name it finds a theme for. GTK desktops name "gtk3" and then
// "gnome", which is also what Qt's GTK 3 plugin answers to; gtkDesktops is
// Qt's list of them, ending in a null.
bool qtWouldLoadGtkTheme(const LookReadings &look, const char *const *gtkDesktops)
{
    // Sandboxed programs get the desktop portal's theme first.
    if (look.flatpak.value_or(false) || look.snap) {
        return false;
    }
    QByteArray desktop = QByteArray::fromStdString(look.currentDesktop).toUpper();
    if (desktop.isEmpty()) {
        if (look.kdeFullSession) {
            return false;
        }
        if (look.gnomeDesktopSession) {
            desktop = "GNOME";
        } else {
            QByteArray session = QByteArray::fromStdString(look.desktopSession);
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
bool gtkThemeIsDark(const GtkSettings &settings, const QString &override)
{
    // Qt matches the pattern [:-]dark, ignoring case.
    const auto namesDarkVariant = [](const QString &name) {
        return name.contains(QLatin1String(":dark"), Qt::CaseInsensitive) ||
               name.contains(QLatin1String("-dark"), Qt::CaseInsensitive);
    };
    if (!override.isEmpty()) {
        return namesDarkVariant(override);
    }
    return settings.preferDarkTheme || namesDarkVariant(settings.themeName);
}

// The theme GTK draws with: GTK_THEME's name part, or the setting.
QString gtkThemeName(const GtkSettings &settings, const QString &override)
{
    return override.isEmpty() ? settings.themeName : override.section(u':', 0, 0);
}

// The GTK themes whose colours are known here: Adwaita in either form (and
// what GTK draws as Adwaita: a theme it cannot find, unless its name asks for
// a dark variant, which Qt would then take for dark), and the High Contrast
// themes, which have a look of their own here. Another program's data: a
// name is looked up as a folder only when it is a plain one.
enum class Colours { Known, Unknown, KnownUnlessInstalled };
Colours coloursOf(const QString &theme)
{
    if (theme.isEmpty() || theme.contains(u'/') || theme == QLatin1String(".") || theme == QLatin1String("..")) {
        return Colours::Unknown;
    }
    static const QStringList known = {QStringLiteral("Adwaita"), QStringLiteral("Adwaita-dark"),
                                      QStringLiteral("HighContrast"), QStringLiteral("HighContrastInverse")};
    if (known.contains(theme)) {
        return Colours::Known;
    }
    return theme.contains(QLatin1String("dark"), Qt::CaseInsensitive) ? Colours::Unknown
                                                                      : Colours::KnownUnlessInstalled;
}

LookWithoutGtk lookOf(const GtkSettings &settings, const LookReadings &look, bool themeColours, SessionBus bus)
{
    LookWithoutGtk planned;
    planned.themeColours = themeColours;
    planned.fontName = settings.fontName;
    planned.dark = gtkThemeIsDark(settings, look.gtkThemeOverride);
    const QString theme = gtkThemeName(settings, look.gtkThemeOverride);
    if (theme == QStringLiteral("HighContrast")) {
        planned.contrast = planned.dark ? LookWithoutGtk::Contrast::HighInverse : LookWithoutGtk::Contrast::High;
    } else if (theme == QStringLiteral("HighContrastInverse")) {
        planned.contrast = LookWithoutGtk::Contrast::HighInverse;
    }
    planned.askThePortal = bus == SessionBus::Present;
    return planned;
}

// The look is Qt's own theme's to give, unless GTK would never get through
// its settings files: then the window shows with the GTK font and Qt's
// Fusion palette rather than not at all.
NextReading leftToQtUnlessGtkWouldStall(const LookReadings &look, StartPlan &plan)
{
    if (!look.gtkWouldStall) {
        return NextReading::GtkSettingsFilesStall;
    }
    if (!*look.gtkWouldStall) {
        return NextReading::Nothing;
    }
    if (!look.gtkSettings) {
        return NextReading::GtkSettings;
    }
    plan.look = lookOf(*look.gtkSettings, look, false, plan.sessionBus);
    return NextReading::Nothing;
}

} // namespace

QString gtkThemeDrawnWith(const LookReadings &look)
{
    return gtkThemeName(look.gtkSettings.value_or(GtkSettings()), look.gtkThemeOverride);
}

NextReading planTheLook(const StartReadings &readings, StartPlan &plan)
{
    const LookReadings &look = readings.look;
    if (!look.platformTheme.empty() || plan.platform != Platform::X11) {
        return NextReading::Nothing;
    }
    if (!look.qtGtkThemeInstalled) {
        return NextReading::QtGtkTheme;
    }
    if (!*look.qtGtkThemeInstalled) {
        return NextReading::Nothing;
    }
    const QtGtkThemeLook themeLook = gtkThemeLookOf(readings.qt);
    if (themeLook == QtGtkThemeLook::NotRead) {
        // Where this Qt loads its theme was not read either: wherever any Qt
        // that was read does, GTK must still not read a settings file forever.
        return qtWouldLoadGtkTheme(look, gtkDesktopsOfAnyQtRead()) ? leftToQtUnlessGtkWouldStall(look, plan)
                                                                   : NextReading::Nothing;
    }
    if (!qtWouldLoadGtkTheme(look, gtkDesktopsOf(readings.qt))) {
        return NextReading::Nothing;
    }
    if (!look.gtkSettings) {
        return NextReading::GtkSettings;
    }
    const bool themeColours = themeLook == QtGtkThemeLook::ThemeColours;
    if (themeColours) {
        const Colours colours = coloursOf(gtkThemeDrawnWith(look));
        if (colours == Colours::KnownUnlessInstalled && !look.gtkThemeFolderFound) {
            return NextReading::GtkThemeFolder;
        }
        const bool known =
            colours == Colours::Known || (colours == Colours::KnownUnlessInstalled && !*look.gtkThemeFolderFound);
        // Once loaded, GTK also loads the modules the settings daemon names:
        // a daemon not of the user's own never decides that, and the window
        // is drawn as for a theme known here, with the daemon's font.
        if (!known) {
            if (!look.settingsDaemonForeign) {
                return NextReading::SettingsDaemonOwner;
            }
            if (!*look.settingsDaemonForeign) {
                return leftToQtUnlessGtkWouldStall(look, plan);
            }
        }
    }
    plan.look = lookOf(*look.gtkSettings, look, themeColours, plan.sessionBus);
    return NextReading::Nothing;
}

DesktopLookWithoutGtk::DesktopLookWithoutGtk(const LookWithoutGtk &look)
    : look(look)
{
    // Read by Pango where Qt takes the theme's colours; split at the last
    // space where it takes Fusion's (known_qt_versions.h).
    QApplication::setFont(look.themeColours ? fontFromPangoName(look.fontName) : fontNamed(look.fontName));
    if (!look.dark && look.askThePortal) {
        darkStyle.emplace();
    }
}

void DesktopLookWithoutGtk::applyColours()
{
    const bool preferDark = look.dark || (darkStyle && darkStyle->prefersDark());
    if (look.contrast != LookWithoutGtk::Contrast::Normal) {
        QApplication::setStyle(new HighContrastStyle);
        QApplication::setPalette(
            highContrastPalette(look.contrast == LookWithoutGtk::Contrast::HighInverse || preferDark));
    } else if (look.themeColours) {
        QApplication::setPalette(adwaitaPalette(preferDark));
        // As Qt's theme gives each class its own: of ours, only labels differ.
        QApplication::setPalette(adwaitaLabelPalette(preferDark), "QLabel");
    } else if (preferDark) {
        QApplication::setPalette(darkFusionPalette());
    }
}
