/*
 * An empty QT_QPA_PLATFORM counts as no choice and becomes xcb.
 */
#include "stay_on_x11.h"

#include <QByteArray>
#include <QtGlobal>

void stayOnX11UnlessAnotherPlatformIsChosen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
    }
}
