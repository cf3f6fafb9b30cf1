/*
 * Carries out a finished plan in one pass and decides nothing itself. Control runs from the
 * message rule and the optional log to the failure check, and only a plan without a failure goes
 * on to change the environment, Qt's settings and the buses libdbus may open. The helpers before
 * that turn plan values into text for the log, passing outside strings through shown() on the way.
 */
#include "start/apply_start_plan.h"

#include "messages/control_characters.h"
#include "messages/toolkit_messages.h"
#include "start/libdbus_opens_only_checked_buses.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

// What the start decided, for a bug report: QT_LOGGING_RULES=brevanto.start.debug=true.
Q_LOGGING_CATEGORY(startPlan, "brevanto.start", QtInfoMsg)

// Text other programs published, on one line: a line end in it would read
// as a line of the plan.
QString shown(const std::string &text)
{
    return QString::fromStdString(shownAsText(text, false));
}

QString shown(const QString &text)
{
    return shown(text.toStdString());
}

const char *nameOf(Platform platform)
{
    switch (platform) {
    case Platform::UsersChoice:
        return "the user's choice";
    case Platform::X11:
        return "X11";
    case Platform::Wayland:
        return "Wayland";
    case Platform::NoneInstalled:
        return "none installed";
    }
    // Only a value outside the enumeration gets here; without a default case, compilers can warn
    // of a new platform that has no name.
    return "";
}

QString describedLook(const std::optional<LookWithoutGtk> &look)
{
    if (!look) {
        return QStringLiteral("left to Qt");
    }
    const char *contrast = look->contrast == LookWithoutGtk::Contrast::High          ? ", high contrast"
                           : look->contrast == LookWithoutGtk::Contrast::HighInverse ? ", high contrast inverse"
                                                                                     : "";
    // One arg() call fills all the places in a single pass, so a font name containing "%3" is
    // printed as it stands and not filled in.
    return QStringLiteral("without GTK: %1, font \"%2\", %3%4%5")
        .arg(QLatin1String(look->themeColours ? "the GTK theme's colours" : "Fusion's palette"), shown(look->fontName),
             QLatin1String(look->dark ? "dark" : "light"), QLatin1String(contrast),
             QLatin1String(look->askThePortal ? ", the portal asked for the Dark style" : ""));
}

void describe(const StartPlan &plan)
{
    // The category starts at the info level, so the plan is described only where a logging rule
    // turns debug on.
    if (!startPlan().isDebugEnabled()) {
        return;
    }
    qCDebug(startPlan).noquote() << "platform:" << nameOf(plan.platform);
    qCDebug(startPlan).noquote() << "Qt's messages and font question as copied:"
                                 << (plan.qtMessagesAsRead ? "yes" : "no, left to Qt");
    for (const auto &[name, value] : plan.environment) {
        qCDebug(startPlan).noquote() << "tells" << shown(name + "=" + value);
    }
    qCDebug(startPlan).noquote() << "session bus:" << (plan.sessionBus == SessionBus::Present ? "present" : "none");
    for (const std::string &address : plan.busesGiven) {
        qCDebug(startPlan).noquote() << "libdbus opens as given:" << shown(address);
    }
    for (const CheckedBus &bus : plan.busesChecked) {
        qCDebug(startPlan).noquote() << "checked at the start:" << shown(bus.published) << "as" << shown(bus.pinned);
    }
    if (!plan.accessibilityBusForOtherAddresses.empty()) {
        qCDebug(startPlan).noquote() << "the session's accessibility bus, for any other address:"
                                     << shown(plan.accessibilityBusForOtherAddresses);
    }
    qCDebug(startPlan).noquote() << "look:" << describedLook(plan.look);
}

} // namespace

void applyStartPlan(const StartPlan &plan)
{
    recogniseQtsMessagesAsRead(plan.qtMessagesAsRead);
    // Comes before the failure check, so that a start that ends there can still be described.
    describe(plan);
    if (!plan.failure.empty()) {
        std::fprintf(stderr, "%s\n", plan.failure.c_str());
        std::exit(EXIT_FAILURE);
    }
    for (const auto &[name, value] : plan.environment) {
        // The 1 overwrites: a value in the plan wins over the caller's, and of two entries with
        // one name the later stays.
        setenv(name.c_str(), value.c_str(), 1);
    }
    if (!plan.loggingRules.empty()) {
        QLoggingCategory::setFilterRules(QString::fromStdString(plan.loggingRules));
    }
    // Has to be set before the application object exists; a plan without a look leaves Qt's
    // default, which is on.
    if (plan.look) {
        QGuiApplication::setDesktopSettingsAware(false);
    }
    letLibdbusOpenOnlyCheckedBuses(plan.busesGiven, plan.busesChecked, plan.accessibilityBusForOtherAddresses);
}
