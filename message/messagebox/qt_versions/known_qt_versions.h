#pragma once

// qt_versions/: which Qt versions each copy of Qt's behaviour was read from.

// Where this program does in Qt's place what Qt would do (the look Qt's GTK 3
// theme gives, the way Qt asks fontconfig for a font, the texts of Qt's
// messages), it copies Qt's source. Each copy is a rule here, keyed to the Qt
// versions whose source was read and does the same: Debian's 6.4.2, 6.8.2 and
// 6.11.2. A rule names minor versions, so it also holds other patch releases
// of those, which were not read (Qt keeps behaviour within a minor series);
// the minor versions between were not read and no rule claims them. On a Qt
// that a rule does not name, the code that follows the rule stands aside and
// Qt does that job itself.
//
// The running Qt's version is read once, by the start, and every rule takes
// it as a parameter: the start plan decides by it, and nothing after the plan
// looks at it. So the plan's table (tests/start_plan_test.cpp) proves each
// rule on the versions read and on one that no rule knows.
//
// When a new Qt comes:
// 1. read the files each rule below names, in that Qt's source
//    (apt-get source qt6-base, and qt6-wayland for the platform's name);
// 2. add the version to the rules it still follows, and write a rule of
//    its own where it differs;
// 3. add its rows to the plan's table, and run every test on a release
//    that ships it (scripts/test-on-debian);
// 4. say what changed in doc/qt-versions.md.

// A Qt version as its major and minor numbers.
struct QtVersion {
    int major = 0;
    int minor = 0;
};

// The Qt that runs, which may be newer than the one the program was built
// with.
QtVersion runningQtVersion();

// The look Qt's GTK 3 platform theme gives the window.
enum class QtGtkThemeLook {
    NotRead,       // left to Qt's theme
    FusionPalette, // Qt's Fusion palette; the font name split at its last space
    ThemeColours,  // the GTK theme's own colours; the font name as Pango reads it
};
QtGtkThemeLook gtkThemeLookOf(QtVersion qt);

// The desktops (XDG_CURRENT_DESKTOP's names, upper case) for which Qt loads
// its GTK 3 theme; empty where not read.
const char *const *gtkDesktopsOf(QtVersion qt);
// Every desktop for which some Qt that was read loads it.
const char *const *gtkDesktopsOfAnyQtRead();

// Whether Qt asks fontconfig for a Latin text's font as read: the family, a
// weak generic family for the style hint, the default language, then
// fontconfig's own substitutions.
bool asksFontconfigAsRead(QtVersion qt);

// Whether Qt's messages read as copied: "could not connect to display" from
// the X11 platform, and its notices about the caller's locale and runtime
// folder.
bool wordsItsMessagesAsRead(QtVersion qt);

// Whether Qt's accessibility bridge turns on for a bus named in
// AT_SPI_BUS_ADDRESS (where not, it connects there and stays off).
bool turnsOnForTheAccessibilityBusItIsGiven(QtVersion qt);
