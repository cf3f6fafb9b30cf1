#include "start/leave_the_desktop_portal_unstarted.h"

#include <QByteArray>
#include <QtGlobal>

void leaveTheDesktopPortalUnstarted()
{
    if (!qEnvironmentVariableIsSet("QT_NO_XDG_DESKTOP_PORTAL")) {
        qputenv("QT_NO_XDG_DESKTOP_PORTAL", QByteArrayLiteral("1"));
    }
}
