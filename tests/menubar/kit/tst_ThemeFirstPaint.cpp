#include "menubar/kit/Card.h"
#include "platform/Appearance.h"
#include "support/SessionBusDaemon.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <thread>

using namespace tessel;
using namespace tessel::menubar;

namespace {
const QString firstPaintPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString firstPaintPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString firstPaintPortalInterface = QStringLiteral("org.freedesktop.portal.Settings");

// A settings portal that takes every call and never answers, as one stuck behind a hung desktop does;
// it keeps what it was asked.
class DeafPortal : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        QMutexLocker lock(&m_mutex);
        m_asked.append(message.interface() + QLatin1Char('.') + message.member());
        return true;
    }
    [[nodiscard]] QStringList asked() const
    {
        QMutexLocker lock(&m_mutex);
        return m_asked;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_asked;
};

// Lets a stopped bus daemon go on again should the main thread not come back to the test while it is
// stopped: a main thread waiting on the bus would otherwise hang the test for good. `cameBack` is the
// main thread's word that it did.
class FirstPaintBusWatch
{
public:
    explicit FirstPaintBusWatch(qint64 busPid)
        : m_watch([this, busPid] {
              if (m_back.tryAcquire(1, tessel::test::mustComeMs)) return;
              m_letGo = true;
              ::kill(pid_t(busPid), SIGCONT);
          })
    {
    }
    ~FirstPaintBusWatch()
    {
        cameBack();
        m_watch.join();
    }
    FirstPaintBusWatch(const FirstPaintBusWatch &) = delete;
    FirstPaintBusWatch &operator=(const FirstPaintBusWatch &) = delete;

    void cameBack()
    {
        if (!m_told.exchange(true)) m_back.release();
    }
    // Whether the watch had to let the bus go on.
    [[nodiscard]] bool letTheBusGo() const { return m_letGo; }

private:
    QSemaphore m_back;
    std::atomic<bool> m_told{false};
    std::atomic<bool> m_letGo{false};
    std::thread m_watch;
};
} // namespace

// The desktop's colour scheme is asked of the settings portal at the first themed paint. The paint never
// waits on the session bus for it, not even on a bus that has stopped answering: a worker asks, and its
// answer and the portal's later changes come back to the main thread. The bus is a daemon of this test's
// own, and the class runs in a process of its own, so the paint below is the process's first reach for
// the bus.
class tst_ThemeFirstPaint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstPaintWaitsForNoBus();

private:
    void signalBus(int signal);

    test::SessionBusDaemon m_bus;
};

void tst_ThemeFirstPaint::initTestCase()
{
    const test::SessionBusDaemon::Started started = m_bus.start();
    if (started == test::SessionBusDaemon::Started::notInstalled) QSKIP("dbus-daemon is not installed");
    QVERIFY2(started == test::SessionBusDaemon::Started::running, "the bus daemon named no address");
}

void tst_ThemeFirstPaint::cleanupTestCase()
{
    signalBus(SIGCONT);
    m_bus.stop();
}

void tst_ThemeFirstPaint::signalBus(int signal)
{
    if (m_bus.processId() > 0) ::kill(pid_t(m_bus.processId()), signal);
}

void tst_ThemeFirstPaint::firstPaintWaitsForNoBus()
{
    QDBusConnection portalBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("deaf-portal"));
    QVERIFY(portalBus.isConnected());
    DeafPortal portal;
    QVERIFY(portalBus.registerVirtualObject(firstPaintPortalPath, &portal, QDBusConnection::SingleNode));
    QVERIFY(portalBus.registerService(firstPaintPortalService));

    // The bus stops answering, as a hung bus daemon does, before anything of the paint's has reached it.
    signalBus(SIGSTOP);
    FirstPaintBusWatch watch(m_bus.processId());
    Card card(QStringLiteral("Appearance"), QStringLiteral("Drawn in the desktop's scheme."));
    card.resize(320, 120);
    const QImage light = card.grab().toImage();
    QVERIFY(!light.isNull());
    // The loop turns on, the bus still silent.
    bool turned = false;
    QTimer::singleShot(0, &card, [&turned] { turned = true; });
    QTRY_VERIFY(turned);
    watch.cameBack();
    QVERIFY2(!watch.letTheBusGo(), "the first paint waited on the stopped bus");
    QVERIFY(portal.asked().isEmpty());
    QVERIFY(!Appearance::shared().isDark());

    // The bus answers again only now, and the question the paint set going, still waiting for it, is
    // asked of the portal.
    signalBus(SIGCONT);
    QTRY_COMPARE(portal.asked(), QStringList{QStringLiteral("org.freedesktop.portal.Settings.Read")});
    QVERIFY(!Appearance::shared().isDark());

    // Once the worker has given up on the answer, the portal's changes are followed: a change to dark,
    // sent until it is heard, arrives and is drawn.
    QDBusMessage changed = QDBusMessage::createSignal(firstPaintPortalPath, firstPaintPortalInterface,
                                                      QStringLiteral("SettingChanged"));
    changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
            << QVariant::fromValue(QDBusVariant(uint(1)));
    QTRY_VERIFY_WITH_TIMEOUT(portalBus.send(changed) && Appearance::shared().isDark(), 20000);
    QVERIFY(card.grab().toImage() != light);
    QCOMPARE(portal.asked().size(), 1);

    portalBus.unregisterService(firstPaintPortalService);
    portalBus.unregisterObject(firstPaintPortalPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("deaf-portal"));
}

QTEST_MAIN(tst_ThemeFirstPaint)
#include "tst_ThemeFirstPaint.moc"
