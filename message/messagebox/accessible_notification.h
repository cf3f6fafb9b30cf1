#pragma once

class QWidget;

// Presents the window to assistive technology as a notification, announced
// once when it appears. Screen readers speak a window the window manager
// activates; a window that stays in the background (focus-stealing
// prevention, another window keeping the focus) is announced by turning its
// showing state on, which screen readers present as a notification. The
// announcement waits until the toolkit's accessibility bridge is on the bus,
// since an event raised before that reaches nobody, and until the window
// manager has decided about the focus, so that the two never both speak.
void presentAsAccessibleNotification(QWidget &window);
