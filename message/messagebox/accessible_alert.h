#pragma once

class QString;
class QWidget;

// Presents the window to assistive technology as an alert: role "alert"
// (Qt would expose a plain top-level widget as a bare filler), the message
// as its description, and an alert event each time it is shown, so that a
// screen reader announces the notification without the user looking for it.
void presentAsAccessibleAlert(QWidget &window, const QString &message);
