// The desktop portal's reply to the question whether the desktop prefers
// dark: whatever answers on the bus under the portal's name sends it. The
// input decides the reply's arguments, of the types a D-Bus reply can carry,
// variants nested in variants among them.
#include "look/dark_style_preference.h"
#include "require.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// libdbus refuses deeper nesting.
constexpr int kDeepestNesting = 64;

QString stringFrom(FuzzedDataProvider &data)
{
    return QString::fromStdString(data.ConsumeRandomLengthString(64));
}

// isUnsignedOne, when given, learns whether the value made is an unsigned
// 32-bit 1, bare or in variants: what the portal says for "prefer dark".
QVariant valueFrom(FuzzedDataProvider &data, int depth, bool *isUnsignedOne = nullptr)
{
    const bool canNest = depth < kDeepestNesting;
    switch (data.ConsumeIntegralInRange<int>(0, canNest ? 14 : 11)) {
    case 0: {
        const uint value = data.ConsumeIntegral<uint>();
        if (isUnsignedOne != nullptr) {
            *isUnsignedOne = value == 1;
        }
        return QVariant::fromValue(value);
    }
    case 1:
        return QVariant::fromValue(data.ConsumeIntegral<int>());
    case 2:
        return QVariant::fromValue(data.ConsumeIntegral<qulonglong>());
    case 3:
        return QVariant::fromValue(data.ConsumeIntegral<qlonglong>());
    case 4:
        return QVariant::fromValue(data.ConsumeFloatingPoint<double>());
    case 5:
        return QVariant::fromValue(data.ConsumeBool());
    case 6:
        return QVariant::fromValue(data.ConsumeIntegral<uchar>());
    case 7:
        return QVariant::fromValue(data.ConsumeIntegral<short>());
    case 8:
        return QVariant::fromValue(data.ConsumeIntegral<ushort>());
    case 9:
        return QVariant::fromValue(stringFrom(data));
    case 10:
        return QVariant::fromValue(QByteArray::fromStdString(data.ConsumeRandomLengthString(64)));
    case 11:
        return QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop")));
    case 12:
        return QVariant::fromValue(QDBusVariant(valueFrom(data, depth + 1, isUnsignedOne)));
    case 13: {
        QVariantList list;
        for (int count = data.ConsumeIntegralInRange<int>(0, 4); count > 0; --count) {
            list.append(valueFrom(data, depth + 1));
        }
        return list;
    }
    default: {
        QVariantMap map;
        for (int count = data.ConsumeIntegralInRange<int>(0, 4); count > 0; --count) {
            map.insert(stringFrom(data), valueFrom(data, depth + 1));
        }
        return map;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    QDBusMessage reply;
    // Known from how the reply was made, not from reading it.
    bool unsignedOne = false;
    if (data.ConsumeBool()) {
        reply = question.createErrorReply(stringFrom(data), stringFrom(data));
    } else {
        QVariantList arguments;
        for (int count = data.ConsumeIntegralInRange<int>(0, 3); count > 0; --count) {
            arguments.append(valueFrom(data, 0, arguments.isEmpty() ? &unsignedOne : nullptr));
        }
        reply = question.createReply(arguments);
    }
    const bool dark = replyPrefersDark(reply);
    require(dark == unsignedOne, "dark exactly for an unsigned 1");
    return 0;
}
