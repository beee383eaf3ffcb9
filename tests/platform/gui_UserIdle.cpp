#include "platform/UserIdle.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QtTest>

#include <functional>

using namespace tessel;

namespace {

// One row of logind's ListInhibitors: what, who, why, mode, uid, pid.
struct InhibitorRow
{
    QString what;
    QString who;
    QString why;
    QString mode;
    quint32 uid = 0;
    quint32 pid = 0;
};

QDBusArgument &operator<<(QDBusArgument &argument, const InhibitorRow &row)
{
    argument.beginStructure();
    argument << row.what << row.who << row.why << row.mode << row.uid << row.pid;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, InhibitorRow &row)
{
    argument.beginStructure();
    argument >> row.what >> row.who >> row.why >> row.mode >> row.uid >> row.pid;
    argument.endStructure();
    return argument;
}

} // namespace

namespace {

// A service on the bus at `address` that answers one method with `answer`'s arguments, from a thread
// of its own (the reader under test blocks the main thread while it asks). It keeps the arguments of
// the calls it got.
class StandInService : public QDBusVirtualObject
{
public:
    StandInService(const QString &address, const QString &service, const QString &path, const QString &method,
                   QVariantList answer)
        : m_connection(QDBusConnection::connectToBus(address, service)), m_method(method),
          m_answer(std::move(answer))
    {
        m_thread.start();
        moveToThread(&m_thread);
        m_connection.registerVirtualObject(path, this);
        m_registered = m_connection.registerService(service);
        m_name = service;
    }
    ~StandInService() override
    {
        m_connection.unregisterService(m_name);
        QDBusConnection::disconnectFromBus(m_name);
        m_thread.quit();
        m_thread.wait();
    }

    [[nodiscard]] bool registered() const { return m_registered; }
    [[nodiscard]] QList<QVariantList> calls() const
    {
        QMutexLocker lock(&m_lock);
        return m_calls;
    }

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != m_method) return false;
        {
            QMutexLocker lock(&m_lock);
            m_calls.append(message.arguments());
        }
        connection.send(message.createReply(m_answer));
        return true;
    }

private:
    QThread m_thread;
    QDBusConnection m_connection;
    QString m_name;
    QString m_method;
    QVariantList m_answer;
    bool m_registered = false;
    mutable QMutex m_lock;
    QList<QVariantList> m_calls;
};

// Sends one input event to the session's X server.
void xdotool(const QStringList &arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

} // namespace

// Whether someone is at the computer, read from the desktop session: the X server's time since the
// last input, and the idle inhibitors of logind (on the system bus) and of the session manager (on the
// session bus). The stand-in inhibitor services answer on the session's own bus, which this test also
// names as the system bus.
class TestUserIdle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qDBusRegisterMetaType<InhibitorRow>();
        qDBusRegisterMetaType<QList<InhibitorRow>>();
        m_address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY(!m_address.isEmpty());
        // Before the first use of the system bus: logind's stand-in lives on the session's bus.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
    }

    // The idle clock runs while nothing happens and starts again at a key press or a pointer move.
    void inputResetsTheIdleTime_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::addRow("the pointer moves") << QStringList{"mousemove", "--", "40", "60"};
        QTest::addRow("a key is pressed") << QStringList{"key", "shift"};
    }
    void inputResetsTheIdleTime()
    {
        QFETCH(QStringList, input);
        QVERIFY(UserIdle::secondsSinceInput().has_value());
        qint64 before = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                before = UserIdle::secondsSinceInput().value_or(-1);
                return before >= 3;
            },
            60000));
        xdotool(input);
        const std::optional<qint64> after = UserIdle::secondsSinceInput();
        QVERIFY(after.has_value());
        QVERIFY2(*after < before, qPrintable(QStringLiteral("%1 then %2").arg(before).arg(*after)));
    }

    void noDisplayNoIdleTime_data()
    {
        QTest::addColumn<QByteArray>("display"); // empty: unset
        QTest::addRow("no display") << QByteArray();
        QTest::addRow("a display nobody serves") << QByteArray(":997");
    }
    void noDisplayNoIdleTime()
    {
        QFETCH(QByteArray, display);
        const QByteArray session = qgetenv("DISPLAY");
        if (display.isEmpty())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", display);
        const std::optional<qint64> seconds = UserIdle::secondsSinceInput();
        qputenv("DISPLAY", session);
        QVERIFY(!seconds);
    }

    void inhibitors_data()
    {
        QTest::addColumn<bool>("logind"); // a logind stand-in answers
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("session");  // the session manager's answer; -1: no session manager
        QTest::addColumn<int>("expected"); // -1: cannot tell
        QTest::addRow("nobody to ask") << false << ""
                                       << "" << -1 << -1;
        QTest::addRow("logind: no inhibitor") << true << ""
                                              << "" << -1 << 0;
        QTest::addRow("logind: idle blocked") << true << "sleep:idle"
                                              << "block" << -1 << 1;
        QTest::addRow("logind: idle only delayed") << true << "idle"
                                                   << "delay" << -1 << 0;
        QTest::addRow("logind: sleep blocked, not idle") << true << "shutdown:sleep"
                                                         << "block" << -1 << 0;
        QTest::addRow("session manager: inhibited") << false << ""
                                                    << "" << 1 << 1;
        QTest::addRow("session manager: not inhibited") << false << ""
                                                        << "" << 0 << 0;
        QTest::addRow("logind free, session manager inhibited") << true << ""
                                                                << "" << 1 << 1;
        QTest::addRow("logind blocks, session manager free") << true << "idle"
                                                             << "block" << 0 << 1;
        QTest::addRow("both free") << true << ""
                                   << "" << 0 << 0;
    }
    void inhibitors()
    {
        QFETCH(bool, logind);
        QFETCH(QString, what);
        QFETCH(QString, mode);
        QFETCH(int, session);
        QFETCH(int, expected);
        std::unique_ptr<StandInService> login1;
        std::unique_ptr<StandInService> sessionManager;
        if (logind) {
            QList<InhibitorRow> rows{{QStringLiteral("handle-lid-switch"), QStringLiteral("desktop"),
                                      QStringLiteral("lid"), QStringLiteral("block"), 1000, 1}};
            if (!what.isEmpty())
                rows.append({what, QStringLiteral("a film"), QStringLiteral("playing"), mode, 1000, 42});
            login1 = std::make_unique<StandInService>(m_address, QStringLiteral("org.freedesktop.login1"),
                                                      QStringLiteral("/org/freedesktop/login1"),
                                                      QStringLiteral("ListInhibitors"),
                                                      QVariantList{QVariant::fromValue(rows)});
            QVERIFY(login1->registered());
        }
        if (session >= 0) {
            sessionManager =
                std::make_unique<StandInService>(m_address, QStringLiteral("org.gnome.SessionManager"),
                                                 QStringLiteral("/org/gnome/SessionManager"),
                                                 QStringLiteral("IsInhibited"), QVariantList{session == 1});
            QVERIFY(sessionManager->registered());
        }
        const std::optional<bool> inhibited = UserIdle::idleInhibited();
        QCOMPARE(inhibited.has_value(), expected >= 0);
        if (expected >= 0) QCOMPARE(*inhibited, expected == 1);
        // The session manager is asked about idle (its flag 8), and only when logind does not block.
        if (sessionManager) {
            const bool logindBlocks = logind && mode == QLatin1String("block") &&
                                      what.split(QLatin1Char(':')).contains(QLatin1String("idle"));
            QCOMPARE(sessionManager->calls(), logindBlocks
                                                  ? QList<QVariantList>()
                                                  : QList<QVariantList>{{QVariant::fromValue(quint32(8))}});
        }
    }

private:
    QString m_address;
};

QTEST_MAIN(TestUserIdle)
#include "gui_UserIdle.moc"
