#include "ending/end_without_teardown.h"
#include "ending/quit_on_unix_signals.h"
#include "fonts/register_only_the_fonts_the_window_uses.h"
#include "look/desktop_look_without_gtk.h"
#include "messages/toolkit_messages.h"
#include "start/apply_start_plan.h"
#include "start/display_before_the_toolkit.h"
#include "start/forbid_starting_programs.h"
#include "start/standard_streams_open.h"
#include "start/start_plan.h"
#include "start/start_readings.h"
#include "window/accessible_notification.h"
#include "window/display_settings_held.h"
#include "window/keys_that_never_press.h"
#include "window/minimum_height_follows_width.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

int main()
{
    openClosedStandardStreams();
    forbidStartingPrograms();
    handleToolkitMessages();

    // What Qt, GTK and libdbus are told before Qt starts: read what the
    // plan asks for, decide, then apply it in one place.
    StartPlan plan;
    {
        // Our one look at the display before Qt's, closed before Qt connects.
        DisplayBeforeTheToolkit display;
        StartReadings readings = readTheCaller();
        plan = planTheStart(readings);
        while (plan.readingNeeded != NextReading::Nothing) {
            readTheNext(plan.readingNeeded, readings, display);
            plan = planTheStart(readings);
        }
    }
    applyStartPlan(plan);

    const auto application = connectToTheDisplay();
    if (plan.holdTheDisplaysSettings) {
        holdTheDisplaysSettings();
    }
    // Sets the font now, and asks the portal for the Dark style while the
    // window is built; the colours wait for its answer.
    std::optional<DesktopLookWithoutGtk> desktopLook;
    if (plan.look) {
        desktopLook.emplace(*plan.look);
    }
    registerOnlyTheFontsTheWindowUses(plan.qtAsksFontconfigAsRead);

    QWidget window;
    // Before anything about the window changes: an accessibility event
    // makes and keeps its interface, which must be the notification's.
    presentAsAccessibleNotification(window);
    window.setWindowTitle(QStringLiteral("Brevanto Notify"));

    const QString messageText = QStringLiteral("Dit vester sluit zichzelf, er is geen actie nodig.");
    auto *message = new QLabel(messageText);
    message->setWordWrap(true);

    auto *cancelButton = new QPushButton(QStringLiteral("Annuleren"));
    QObject::connect(cancelButton, &QPushButton::clicked, application.get(),
                     [application = application.get()] { application->quit(); });
    keepReturnEnterAndEscapeFromPressing(*cancelButton);

    auto *content = new QVBoxLayout(&window);
    content->addWidget(message);
    content->addStretch();
    content->addWidget(cancelButton);

    window.resize(250, 290);
    keepMinimumHeightFollowingWidth(window);

    // Keep keystrokes meant for another window from pressing the button
    // when this one pops up: focus rests on the window itself until Tab.
    window.setFocus();
    if (desktopLook) {
        desktopLook->applyColours();
    }

    // Caught from here on, so a caller that saw the window can always end it
    // cleanly; a signal that comes before exec() is handled once it runs.
    quitOnUnixSignals({SIGINT, SIGTERM});
    window.show();
    const int status = application->exec();
    eventLoopHasEnded();
    endWithoutTeardown(status);
    return status;
}
