// Stands in for the accessibility bus launcher on a session bus: owns
// org.a11y.Bus, says that assistive technology is on (org.a11y.Status), and
// answers GetAddress with the address given as its one argument, whatever
// it is. Prints "ready" once it owns its name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QVariantMap>

#include <cstdio>
#include <utility>

namespace {

class Launcher : public QDBusVirtualObject
{
  public:
    explicit Launcher(QString address)
        : address(std::move(address))
    {
    }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() == QStringLiteral("org.a11y.Bus") && message.member() == QStringLiteral("GetAddress")) {
            connection.send(message.createReply(address));
            return true;
        }
        if (message.interface() == QStringLiteral("org.freedesktop.DBus.Properties") &&
            message.member() == QStringLiteral("Get") &&
            message.arguments().value(0).toString() == QStringLiteral("org.a11y.Status")) {
            // IsEnabled and ScreenReaderEnabled alike.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(true))));
            return true;
        }
        if (message.interface() == QStringLiteral("org.freedesktop.DBus.Properties") &&
            message.member() == QStringLiteral("GetAll")) {
            const QVariantMap all = {{QStringLiteral("IsEnabled"), true},
                                     {QStringLiteral("ScreenReaderEnabled"), true}};
            connection.send(message.createReply(all));
            return true;
        }
        return false;
    }

  private:
    QString address;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ADDRESS\n", argv[0]);
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    Launcher launcher(QString::fromLocal8Bit(argv[1]));
    if (!bus.registerVirtualObject(QStringLiteral("/org/a11y/bus"), &launcher) ||
        !bus.registerService(QStringLiteral("org.a11y.Bus"))) {
        std::fprintf(stderr, "could not take the launcher's name: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
