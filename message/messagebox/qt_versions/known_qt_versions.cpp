#include "qt_versions/known_qt_versions.h"

#include <QLibraryInfo>
#include <QVersionNumber>

#include <initializer_list>

namespace {

bool isOneOf(QtVersion qt, std::initializer_list<QtVersion> versions)
{
    for (const QtVersion &version : versions) {
        if (qt.major == version.major && qt.minor == version.minor) {
            return true;
        }
    }
    return false;
}

} // namespace

QtVersion runningQtVersion()
{
    const QVersionNumber running = QLibraryInfo::version();
    return {running.majorVersion(), running.minorVersion()};
}

QtGtkThemeLook gtkThemeLookOf(QtVersion qt)
{
    // 6.4: src/plugins/platformthemes/gtk3/qgtk3theme.cpp has no palette()
    // of its own, so QGnomeTheme's (qgenericunixthemes.cpp) is Fusion's, and
    // QGnomeThemePrivate::configureFonts splits the GTK font name at its last
    // space, the size cut to whole points (QFont(name, size)).
    if (isOneOf(qt, {{6, 4}})) {
        return QtGtkThemeLook::FusionPalette;
    }
    // 6.8 and 6.11: QGtk3Theme::palette() and font() come from QGtk3Storage
    // (qgtk3storage.cpp, qgtk3json.cpp: the same in both), which reads the
    // GTK theme's colours through GtkStyleContext and the font Pango made of
    // gtk-font-name (qgtk3interface.cpp, QGtk3Interface::font). 6.11 only
    // moved the portal's colour-scheme question to QGnomePortalInterface,
    // which the program answers the same way (dark_style_preference.h).
    if (isOneOf(qt, {{6, 8}, {6, 11}})) {
        return QtGtkThemeLook::ThemeColours;
    }
    return QtGtkThemeLook::NotRead;
}

// QGenericUnixTheme::themeNames(): gtkBasedEnvironments.
const char *const qt64GtkDesktops[] = {"GNOME", "X-CINNAMON", "UNITY", "MATE", "XFCE", "LXDE", nullptr};
const char *const qt68GtkDesktops[] = {"GNOME", "X-CINNAMON", "PANTHEON", "UNITY", "MATE", "XFCE", "LXDE", nullptr};

const char *const *gtkDesktopsOf(QtVersion qt)
{
    static const char *const none[] = {nullptr};
    if (isOneOf(qt, {{6, 4}})) { // qgenericunixthemes.cpp
        return qt64GtkDesktops;
    }
    if (isOneOf(qt, {{6, 8}, {6, 11}})) { // 6.8: qgenericunixthemes.cpp; 6.11: qgenericunixtheme.cpp
        return qt68GtkDesktops;
    }
    return none;
}

const char *const *gtkDesktopsOfAnyQtRead()
{
    return qt68GtkDesktops; // 6.4's and one more
}

bool asksFontconfigAsRead(QtVersion qt)
{
    // src/gui/text/unix/qfontconfigdatabase.cpp, fallbacksForFamily: the
    // same for every script but emoji (6.11 adds a colour request there).
    return isOneOf(qt, {{6, 4}, {6, 8}, {6, 11}});
}

bool wordsItsMessagesAsRead(QtVersion qt)
{
    // src/plugins/platforms/xcb/qxcbconnection_basic.cpp ("could not connect
    // to display"), src/corelib/io/qstandardpaths_unix.cpp (runtime folder),
    // src/corelib/kernel/qcoreapplication.cpp (locale, 6.8 and 6.11).
    return isOneOf(qt, {{6, 4}, {6, 8}, {6, 11}});
}

bool turnsOnForTheAccessibilityBusItIsGiven(QtVersion qt)
{
    // src/gui/accessible/linux/qspiaccessiblebridge.cpp: 6.8 and 6.11 look
    // again once the bridge listens (QTimer::singleShot in its constructor);
    // 6.4's dbusconnection.cpp says it is on before anyone listens.
    return isOneOf(qt, {{6, 8}, {6, 11}});
}
