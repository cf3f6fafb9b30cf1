#include "look/dark_style_preference.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

namespace {

// Long enough for a running portal, short enough to go unnoticed when one
// hangs.
constexpr int kPatienceMilliseconds = 150;

// org.freedesktop.appearance color-scheme: 1 is "prefer dark".
constexpr uint kPreferDark = 1;

QDBusPendingCall askThePortal()
{
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    question << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    question.setAutoStartService(false);
    return QDBusConnection::sessionBus().asyncCall(question, kPatienceMilliseconds);
}

// Read wraps the value in one variant, or in two in older portals.
QVariant unwrapped(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

} // namespace

DarkStylePreference::DarkStylePreference()
    : answer(askThePortal())
{
}

bool DarkStylePreference::prefersDark()
{
    answer.waitForFinished();
    return replyPrefersDark(answer.reply());
}

bool replyPrefersDark(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    // The portal sends an unsigned 32-bit number; nothing else counts, even
    // what would convert to 1 (the string "1", true, 0.6, 2^32 + 1).
    const QVariant scheme = unwrapped(reply.arguments().constFirst());
    return scheme.metaType() == QMetaType::fromType<uint>() && scheme.toUInt() == kPreferDark;
}
