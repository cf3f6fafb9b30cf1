#pragma once

// window/: how the one window behaves: for screen readers, the keyboard, the
// window manager, and at every width.

class QWidget;

// Presents the window to assistive technology as a notification, announced
// once when it appears. Screen readers speak a window the window manager
// activates; a window that stays in the background (focus-stealing
// prevention, another window keeping the focus) is announced by turning its
// showing state on, which screen readers present as a notification. The
// announcement waits until the toolkit's accessibility bridge is on the bus,
// since an event raised before that reaches nobody, and until the window
// manager has decided about the focus, so that the two never both speak.
//
// Can go when Qt presents a window as a notification and announces a window
// that arrives unfocused by itself (not in Qt 6.4, 6.8 or 6.11; spoken as
// meant by Orca 43, 48 and 51).
void presentAsAccessibleNotification(QWidget &window);
