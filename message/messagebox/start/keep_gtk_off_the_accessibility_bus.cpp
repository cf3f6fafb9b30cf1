#include "start/keep_gtk_off_the_accessibility_bus.h"

#include <QByteArray>
#include <QtGlobal>

void keepGtkOffTheAccessibilityBus()
{
    // Read by GTK's bridge (at-spi2-atk) only; Qt's own bridge ignores it.
    qputenv("NO_AT_BRIDGE", QByteArrayLiteral("1"));
}
