// A desktop portal that answers only the Settings question the notification
// asks: org.freedesktop.appearance color-scheme, with the value given as the
// first argument, or never, when that argument is "silent".
// Prints "ready" once it owns its name on the session bus.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <cstdio>

namespace {

class PortalSettings : public QDBusVirtualObject
{
  public:
    explicit PortalSettings(QString answer)
        : answer(std::move(answer))
    {
    }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != QStringLiteral("org.freedesktop.portal.Settings") ||
            message.member() != QStringLiteral("Read")) {
            return false;
        }
        if (answer == QStringLiteral("silent")) {
            return true; // and no reply, ever
        }
        const QStringList arguments = {message.arguments().value(0).toString(),
                                       message.arguments().value(1).toString()};
        if (arguments != QStringList{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")}) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("Requested setting not found")));
            return true;
        }
        // As the portal sends it: a variant holding a variant.
        const QVariant inner = QVariant::fromValue(QDBusVariant(answer.toUInt()));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }

  private:
    QString answer;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s COLOR_SCHEME|silent\n", argv[0]);
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    PortalSettings settings(QString::fromLocal8Bit(argv[1]));
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "could not take the portal's name: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
