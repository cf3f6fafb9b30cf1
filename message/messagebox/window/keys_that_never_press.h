#pragma once

class QAbstractButton;

// Only Space presses the button. Some platform themes (Qt's GTK 3 and GNOME
// themes, which a user may choose) also let Return and Enter press a
// focused button, so a key typed for another window could end the
// notification. Return, Enter and Escape are kept from the button
// whatever theme is loaded, the user's own choice included: Qt's button
// takes Escape to let go of a held Space, and here Escape does nothing.
//
// Can go when no Qt theme lets Return or Enter press a focused button (Qt's
// GTK 3 and GNOME themes do in 6.4, 6.8 and 6.11).
void keepReturnEnterAndEscapeFromPressing(QAbstractButton &button);
