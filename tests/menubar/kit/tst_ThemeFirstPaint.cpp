#include "menubar/kit/Card.h"
#include "platform/Appearance.h"
#include "support/SessionBusDaemon.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QMutexLocker>
#include <QTest>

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
} // namespace

// The desktop's colour scheme is asked of the settings portal at the first themed paint. The paint never
// waits on the session bus for it: a worker asks, and its answer and the portal's later changes come
// back to the main thread. The bus is a daemon of this test's own, and the class runs in a process of its
// own, so the paint below is the process's first.
class tst_ThemeFirstPaint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstPaintLeavesThePortalToAWorker();

private:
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
    m_bus.stop();
}

void tst_ThemeFirstPaint::firstPaintLeavesThePortalToAWorker()
{
    QDBusConnection portalBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("deaf-portal"));
    QVERIFY(portalBus.isConnected());
    DeafPortal portal;
    QVERIFY(portalBus.registerVirtualObject(firstPaintPortalPath, &portal, QDBusConnection::SingleNode));
    QVERIFY(portalBus.registerService(firstPaintPortalService));

    Card card(QStringLiteral("Appearance"), QStringLiteral("Drawn in the desktop's scheme."));
    card.resize(320, 120);
    const QImage light = card.grab().toImage();
    QVERIFY(!light.isNull());
    QCOMPARE(Appearance::mainThreadBusReaches(), 0);
    // A worker asked; the portal holds the question, and the paint was done without its answer.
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
    QCOMPARE(Appearance::mainThreadBusReaches(), 0);
    QCOMPARE(portal.asked().size(), 1);

    portalBus.unregisterService(firstPaintPortalService);
    portalBus.unregisterObject(firstPaintPortalPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("deaf-portal"));
}

QTEST_MAIN(tst_ThemeFirstPaint)
#include "tst_ThemeFirstPaint.moc"
