// A secret service that takes two seconds over every call: it owns "org.freedesktop.secrets" on the
// session bus and answers each method call, on any path, with an error after the delay, so every
// keychain read of a program in the session waits and then finds nothing. The launch bench and the
// stall test run the program beside it to show that nothing the person sees waits for the keyring. It
// prints "ready" once it owns the name, then "asked" for each call and "answered" for each answer.
//   tessel-slow-secrets [delay-ms]
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTimer>

#include <cstdio>

namespace {
class SlowSecretsObject : public QDBusVirtualObject
{
public:
    explicit SlowSecretsObject(int delayMs) : m_delayMs(delayMs) {}

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        std::printf("asked\n");
        std::fflush(stdout);
        QTimer::singleShot(m_delayMs, [message, connection] {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.Secret.Error.IsLocked"),
                                                     QStringLiteral("slow test service")));
            std::printf("answered\n");
            std::fflush(stdout);
        });
        return true;
    }

private:
    int m_delayMs;
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int delayMs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    QDBusConnection bus = QDBusConnection::sessionBus();
    SlowSecretsObject object(delayMs);
    if (!bus.registerVirtualObject(QStringLiteral("/"), &object, QDBusConnection::SubPath) ||
        !bus.registerService(QStringLiteral("org.freedesktop.secrets"))) {
        std::fprintf(stderr, "tessel-slow-secrets: cannot own org.freedesktop.secrets\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
