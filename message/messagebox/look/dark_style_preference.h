#pragma once

#include <QDBusMessage>
#include <QDBusPendingCall>

// GNOME's Dark style (color-scheme 'prefer-dark'), which GTK 3 programs do
// not follow, as the desktop portal reports it. The question is sent when
// this is made, so the answer can come while the window is built. The portal
// is never started for it: starting one takes about a second, and without a
// running portal the answer is "no" at once.
//
// Can go when GTK 3 itself follows color-scheme (GTK 3.24 does not) and the
// look is left to Qt's theme; Qt 6.11's theme reads the portal itself.
class DarkStylePreference
{
  public:
    DarkStylePreference();

    // Waits for the answer, but never longer than a moment.
    bool prefersDark();

  private:
    QDBusPendingCall answer;
};

// The portal's answer to Settings.Read of org.freedesktop.appearance
// color-scheme: true only for "prefer dark", an unsigned 32-bit 1, in one
// variant or two. Whoever answers on the bus under the portal's name is
// trusted for this one bit, light or dark; the worst answer is the wrong one.
bool replyPrefersDark(const QDBusMessage &reply);
