#pragma once

#include <QDBusMessage>
#include <QDBusPendingCall>

// GNOME's Dark style (color-scheme 'prefer-dark'), which GTK 3 programs do
// not follow, as the desktop portal reports it. The question is sent when
// this is made, so the answer can come while the window is built. The portal
// is never started for it: starting one takes about a second, and without a
// running portal the answer is "no" at once.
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
// color-scheme, however it came: true only for "prefer dark".
bool replyPrefersDark(const QDBusMessage &reply);
