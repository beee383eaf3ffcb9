#include "menubar/clock/ClockHandoff.h"
#include "menubar/clock/MenuBarClock.h"
#include "menubar/clock/TrayStatusButton.h"
#include "menubar/feed/CalendarFeed.h"
#include "platform/AppBundle.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/FolderLock.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "support/BrimwellStandIn.h"
#include "support/ClockWorld.h"
#include "support/RecordingStatusButton.h"
#include "support/TempHome.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

#include <cstdio>

using namespace tessel;
using namespace tessel::menubar;

namespace {
const QString ours = QStringLiteral("com.kestrano.tessel.calendar.mac");
const QString brimwell = QStringLiteral("com.kestrano.brimwell");

// dbus-monitor watching ownerChanged on the session bus: the ids the posted signals carried.
class OwnerMonitor
{
public:
    bool start()
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(
            QStringLiteral("dbus-monitor"),
            {QStringLiteral("--session"),
             QStringLiteral("type='signal',interface='com.kestrano.clock',member='ownerChanged'")});
        if (!m_process.waitForStarted(60000)) return false;
        // The monitor names itself on the bus first; after that it sees every matching signal.
        return QTest::qWaitFor(
            [this] {
                return read().contains(QStringLiteral("NameLost")) ||
                       m_text.contains(QStringLiteral("NameAcquired"));
            },
            60000);
    }
    ~OwnerMonitor()
    {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    QStringList senders()
    {
        read();
        QStringList out;
        const QStringList lines = m_text.split(QLatin1Char('\n'));
        for (int i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i].contains(QStringLiteral("member=ownerChanged"))) {
                const QString arg = lines[i + 1].trimmed();
                if (arg.startsWith(QStringLiteral("string \""))) out << arg.mid(8, arg.size() - 9);
            }
        }
        return out;
    }

private:
    QString read()
    {
        m_text += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_text;
    }
    QProcess m_process;
    QString m_text;
};

QStringList handoffOurs(int n)
{
    return QStringList(n, ours);
}

// The claim as the defaults file holds it now.
QVariant handoffClaimOnDisk()
{
    QFile file(Defaults::standard().filePath());
    if (!file.open(QIODevice::ReadOnly)) return QVariant();
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("clock.owner")).toVariant();
}

// Another process holding the settings folder's lock, as a copy stopped mid-write does, until its input
// is closed.
class HandoffFolderHolder
{
public:
    bool start()
    {
        const QString folder = QFileInfo(Defaults::standard().filePath()).absolutePath();
        m_process.start(QStringLiteral("flock"), {folder, QStringLiteral("sh"), QStringLiteral("-c"),
                                                  QStringLiteral("echo held; read go")});
        if (!m_process.waitForStarted(60000)) return false;
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(60000)) return false;
        return m_process.readLine().trimmed() == "held";
    }
    // Needs no turn of the event loop: usable while the thread waits for the lock.
    void letGo() { m_process.closeWriteChannel(); }
    bool ended() { return m_process.waitForFinished(60000); }
    ~HandoffFolderHolder()
    {
        letGo();
        if (!m_process.waitForFinished(20000)) m_process.kill();
    }

private:
    QProcess m_process;
};
} // namespace

// Hears ownerChanged on a bus connection of its own and reads the claim from the defaults file the
// moment each arrives. A marker the test sends on the publishing connection arrives after every signal
// sent before it, so once a marker is heard, whatever was announced before it has been heard too.
class HandoffListener : public QObject
{
    Q_OBJECT
public:
    HandoffListener() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName()))
    {
        m_bus.connect(QString(), QString::fromLatin1(ClockHandoff::signalPath),
                      QString::fromLatin1(ClockHandoff::signalInterface),
                      QString::fromLatin1(ClockHandoff::signalName), this, SLOT(heard(QString)));
        m_bus.connect(QString(), markerPath(), markerInterface(), QStringLiteral("marker"), this,
                      SLOT(marked()));
    }
    ~HandoffListener() override { QDBusConnection::disconnectFromBus(connectionName()); }
    [[nodiscard]] bool connected() const { return m_bus.isConnected(); }
    // Sends a marker on the connection the hand-off posts on and waits until it is heard, and every
    // marker sent before it.
    bool mark()
    {
        sendMarker();
        return QTest::qWaitFor([this] { return m_markers >= markersSent() - m_sentBefore; }, 60000);
    }
    // Sends a marker on the connection the hand-off posts on, without waiting for it: it is heard after
    // every announcement posted before it, and before every one posted after.
    static void sendMarker()
    {
        ++markersSent();
        QDBusConnection::sessionBus().send(
            QDBusMessage::createSignal(markerPath(), markerInterface(), QStringLiteral("marker")));
    }
    // What the file held for each announcement as it arrived.
    QVariantList claimsOnDisk;
    QStringList senders;
    // Each announcement ("owner") and marker ("marker") heard, in the order they came.
    QStringList heardInOrder;

public slots:
    void heard(const QString &sender)
    {
        senders.append(sender);
        claimsOnDisk.append(handoffClaimOnDisk());
        heardInOrder.append(QStringLiteral("owner"));
    }
    void marked()
    {
        ++m_markers;
        heardInOrder.append(QStringLiteral("marker"));
    }

private:
    static QString connectionName() { return QStringLiteral("handoff-listener"); }
    static QString markerPath() { return QStringLiteral("/com/kestrano/tessel/test"); }
    static QString markerInterface() { return QStringLiteral("com.kestrano.tessel.test"); }
    QDBusConnection m_bus;
    static int &markersSent()
    {
        static int sent = 0;
        return sent;
    }
    // Markers sent before this listener was there.
    int m_sentBefore = markersSent();
    int m_markers = 0;
};

// The clock hand-off on a real session bus, seen through dbus-monitor, with a Brimwell stand-in.
class gui_ClockHandoff : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        test::pinClockWorld();
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QCOMPARE(AppBundle::identifier(), ours);
    }
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        ClockHandoff::forgetLastClaim();
        CalendarFeed::shared().setEvents({});
    }
    void cleanup() { m_home.reset(); }
    void publishPostsOnChangeOrForce();
    void ownerIsStoredBeforeTheSignal();
    void claimWaitsForTheFolderLockedElsewhere();
    void handBackWaitsForTheFolderLockedElsewhere();
    void handBackAnnouncesAfterTheWaitWhenTheLockIsHeldThroughIt();
    void modeChangesPostOnce();
    void brimwellAnnouncementsRedraw();
    void dateShowsMarkWhileBrimwellShowsItsClock_data();
    void dateShowsMarkWhileBrimwellShowsItsClock();
    void installedAndRunning();
    void redrawsAskNothingOnTheMainThread();
    void defaultsChangesArePickedUp();
    void trayShowsTheClock();

private:
    std::unique_ptr<test::TempHome> m_home;
};

void gui_ClockHandoff::publishPostsOnChangeOrForce()
{
    OwnerMonitor monitor;
    QVERIFY(monitor.start());
    ClockHandoff::publish(false, false); // the first publish posts, whatever the value
    QTRY_COMPARE(monitor.senders(), handoffOurs(1));
    ClockHandoff::publish(false, false); // a repeat does not
    ClockHandoff::publish(false, true);  // a forced one does
    QTRY_COMPARE(monitor.senders(), handoffOurs(2));
    ClockHandoff::publish(true, false);
    QTRY_COMPARE(monitor.senders(), handoffOurs(3));
    QTest::qWait(200);
    QCOMPARE(monitor.senders(), handoffOurs(3));
}

void gui_ClockHandoff::ownerIsStoredBeforeTheSignal()
{
    // The claim reaches the defaults file within the publishing call, before the signal is sent:
    // the file is read here before any event-loop turn could write it later.
    const auto onDisk = [] {
        QFile file(Defaults::standard().filePath());
        if (!file.open(QIODevice::ReadOnly)) return QVariant();
        return QJsonDocument::fromJson(file.readAll())
            .object()
            .value(QStringLiteral("clock.owner"))
            .toVariant();
    };
    OwnerMonitor monitor;
    QVERIFY(monitor.start());
    ClockHandoff::publish(true, false);
    QCOMPARE(onDisk(), QVariant(true));
    ClockHandoff::publish(false, false);
    QCOMPARE(onDisk(), QVariant(false));
    QTRY_COMPARE(monitor.senders(), handoffOurs(2));
}

// Another process holds the settings folder: the claim stays in memory, and its announcement with it,
// until the lock goes and the claim reaches the file; then it is announced once.
void gui_ClockHandoff::claimWaitsForTheFolderLockedElsewhere()
{
    Defaults::standard().setValue(QStringLiteral("kept"), 1);
    QVERIFY(Defaults::standard().sync());
    HandoffListener listener;
    // A marker heard means the listener's match rules are in place.
    QVERIFY(listener.connected() && listener.mark());
    HandoffFolderHolder holder;
    QVERIFY(holder.start());

    ClockHandoff::publish(true, false);
    QVERIFY(listener.mark());
    QCOMPARE(listener.claimsOnDisk, QVariantList());
    QCOMPARE(handoffClaimOnDisk(), QVariant());

    holder.letGo();
    QVERIFY(holder.ended());
    QTRY_COMPARE(listener.senders, handoffOurs(1));
    QCOMPARE(listener.claimsOnDisk, QVariantList{QVariant(true)});
    // Once, not again with a later write.
    Defaults::standard().setValue(QStringLiteral("kept"), 2);
    QVERIFY(Defaults::standard().sync());
    QVERIFY(listener.mark());
    QCOMPARE(listener.senders, handoffOurs(1));
}

// The quit hands the clock back with no later turn to announce it: it waits for the lock another
// process holds, as the exit flush does, and the claim is in the file when the announcement comes.
void gui_ClockHandoff::handBackWaitsForTheFolderLockedElsewhere()
{
    ClockHandoff::publish(true, false);
    HandoffListener listener;
    // A marker heard means the listener's match rules are in place.
    QVERIFY(listener.connected() && listener.mark());
    HandoffFolderHolder holder;
    QVERIFY(holder.start());
    // The holder lets go once the hand-back has said it waits.
    QStringList said;
    SystemLog::setTap([&said, &holder](const QString &line) {
        if (!line.startsWith(QLatin1String("settings:"))) return;
        said.append(line);
        holder.letGo();
    });
    ClockHandoff::handBack();
    SystemLog::setTap({});
    QCOMPARE(handoffClaimOnDisk(), QVariant(false));
    QVERIFY(listener.mark());
    QCOMPARE(listener.senders, handoffOurs(1));
    QCOMPARE(listener.claimsOnDisk, QVariantList{QVariant(false)});
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().contains(QLatin1String("waiting up to 3 s")), qPrintable(said.first()));
}

// Another process holds the settings folder through the whole quit: the hand-back waits the end's one
// bounded wait, and then announces the claim all the same, since no later turn would. A marker sent at
// each try of that wait goes out on the same connection as the announcement, so the announcement heard
// after the last marker was posted after the wait's last try.
void gui_ClockHandoff::handBackAnnouncesAfterTheWaitWhenTheLockIsHeldThroughIt()
{
    ClockHandoff::publish(true, false);
    HandoffListener listener;
    // A marker heard means the listener's match rules are in place.
    QVERIFY(listener.connected() && listener.mark());
    listener.heardInOrder.clear();
    HandoffFolderHolder holder;
    QVERIFY(holder.start());
    int tries = 0;
    FolderLock::busyForTests() = [&tries](const QString &) {
        ++tries;
        HandoffListener::sendMarker();
    };
    QStringList said;
    SystemLog::setTap([&said](const QString &line) {
        if (line.startsWith(QLatin1String("settings:"))) said.append(line);
    });
    ClockHandoff::handBack();
    SystemLog::setTap({});
    FolderLock::busyForTests() = {};
    QVERIFY(listener.mark());
    // Held throughout: the file keeps the claim it had, and the hand-back said it waited.
    QCOMPARE(handoffClaimOnDisk(), QVariant(true));
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().contains(QLatin1String("waiting up to 3 s")), qPrintable(said.first()));
    // Its first try, then tries until the deadline; one announcement, after the last of them.
    QVERIFY2(tries >= 2, qPrintable(QString::number(tries)));
    QStringList expected(tries, QStringLiteral("marker"));
    expected << QStringLiteral("owner") << QStringLiteral("marker");
    QCOMPARE(listener.heardInOrder, expected);
    QCOMPARE(listener.senders, handoffOurs(1));
}

void gui_ClockHandoff::modeChangesPostOnce()
{
    OwnerMonitor monitor;
    QVERIFY(monitor.start());
    MenuBarClock clock;
    test::RecordingStatusButton button;
    clock.attach(&button); // "clock" mode claims the clock
    QTRY_COMPARE(monitor.senders(), handoffOurs(1));
    QCOMPARE(Defaults::standard().boolValue(QString::fromLatin1(ClockHandoff::ownerKey)),
             std::optional<bool>(true));
    Defaults::standard().setValue(QString::fromLatin1(MenuBarClock::modeKey), QStringLiteral("date"));
    clock.render(false, QDateTime::currentDateTime());
    clock.render(false, QDateTime::currentDateTime());
    QTRY_COMPARE(monitor.senders(), handoffOurs(2));
    QCOMPARE(Defaults::standard().boolValue(QString::fromLatin1(ClockHandoff::ownerKey)),
             std::optional<bool>(false));
    Defaults::standard().setValue(QString::fromLatin1(MenuBarClock::modeKey), QStringLiteral("clock"));
    clock.render(false, QDateTime::currentDateTime());
    QTRY_COMPARE(monitor.senders(), handoffOurs(3));
    QTest::qWait(200);
    QCOMPARE(monitor.senders(), handoffOurs(3));
    QCOMPARE(Defaults::standard().boolValue(QString::fromLatin1(ClockHandoff::ownerKey)),
             std::optional<bool>(true));
}

void gui_ClockHandoff::brimwellAnnouncementsRedraw()
{
    // The clock stands still: a minute turning over while the test waits would redraw the face too.
    const Clock::Override still(QDateTime(QDate(2026, 3, 10), QTime(9, 41, 30), Qt::UTC));
    MenuBarClock clock;
    test::RecordingStatusButton button;
    clock.attach(&button);
    test::BrimwellStandIn stand;
    int draws = clock.drawCount();
    QVERIFY(stand.start()); // Brimwell launching redraws
    QTRY_COMPARE(clock.drawCount(), draws + 1);
    draws = clock.drawCount();
    stand.announce(brimwell);
    QTRY_COMPARE(clock.drawCount(), draws + 1);
    draws = clock.drawCount();
    stand.announce(QStringLiteral("com.example.other"));
    ClockHandoff::publish(true, true); // our own post is not heard either
    QTest::qWait(400);
    QCOMPARE(clock.drawCount(), draws);
    stand.stop(); // Brimwell quitting redraws
    QTRY_COMPARE(clock.drawCount(), draws + 1);
}

void gui_ClockHandoff::dateShowsMarkWhileBrimwellShowsItsClock_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QVariant>("clockEnabled");
    QTest::addColumn<QString>("shown");
    QTest::addRow("running, clockEnabled unset") << true << QVariant() << QStringLiteral("mark");
    QTest::addRow("running, clockEnabled true") << true << QVariant(true) << QStringLiteral("mark");
    QTest::addRow("running, clockEnabled not a boolean")
        << true << QVariant(QStringLiteral("no")) << QStringLiteral("mark");
    QTest::addRow("running, clockEnabled false") << true << QVariant(false) << QStringLiteral("date");
    QTest::addRow("not running") << false << QVariant(true) << QStringLiteral("date");
}

void gui_ClockHandoff::dateShowsMarkWhileBrimwellShowsItsClock()
{
    QFETCH(bool, running);
    QFETCH(QVariant, clockEnabled);
    QFETCH(QString, shown);
    if (clockEnabled.isValid())
        test::BrimwellStandIn::writeDefaults({{QStringLiteral("clockEnabled"), clockEnabled}});
    test::BrimwellStandIn stand;
    if (running) QVERIFY(stand.start());
    Defaults::standard().setValue(QString::fromLatin1(MenuBarClock::modeKey), QStringLiteral("date"));
    MenuBarClock clock;
    test::RecordingStatusButton button;
    clock.attach(&button);
    // The answer is asked on a worker at attach; the face follows it.
    QTRY_VERIFY2(clock.lastKey().startsWith(shown + QLatin1Char('|')), qPrintable(clock.lastKey()));
    QCOMPARE(ClockHandoff::brimwellShowsClock(), shown == QLatin1String("mark"));
    QCOMPARE(Defaults::standard().boolValue(QString::fromLatin1(ClockHandoff::ownerKey)),
             std::optional<bool>(false));
}

void gui_ClockHandoff::installedAndRunning()
{
    QVERIFY(!ClockHandoff::brimwellInstalled());
    QVERIFY(!ClockHandoff::brimwellShowsClock());
    test::BrimwellStandIn::installDesktopEntry();
    QVERIFY(ClockHandoff::brimwellInstalled()); // installed, not running
    QVERIFY(!ClockHandoff::brimwellRunning());
    QVERIFY(!ClockHandoff::brimwellShowsClock());
    QFile::remove(m_home->home() +
                  QStringLiteral("/.local/share/applications/com.kestrano.brimwell.desktop"));
    QVERIFY(!ClockHandoff::brimwellInstalled());
    test::BrimwellStandIn stand;
    QVERIFY(stand.start());
    QVERIFY(ClockHandoff::brimwellInstalled()); // running counts as installed
    QVERIFY(ClockHandoff::brimwellShowsClock());
}

void gui_ClockHandoff::redrawsAskNothingOnTheMainThread()
{
    test::BrimwellStandIn::writeDefaults({{QStringLiteral("clockEnabled"), true}});
    test::BrimwellStandIn stand;
    QVERIFY(stand.start());
    Defaults::standard().setValue(QString::fromLatin1(MenuBarClock::modeKey), QStringLiteral("date"));
    MenuBarClock clock;
    test::RecordingStatusButton button;
    const int readsBefore = ClockHandoff::mainThreadReads();
    clock.attach(&button);
    QTRY_VERIFY2(clock.lastKey().startsWith(QStringLiteral("mark|")), qPrintable(clock.lastKey()));
    const int draws = clock.drawCount();
    for (int i = 0; i < 5; ++i) {
        clock.render(true, QDateTime::currentDateTime());
        clock.render(false, QDateTime::currentDateTime());
    }
    QCOMPARE(clock.drawCount(), draws + 5);
    QVERIFY2(clock.lastKey().startsWith(QStringLiteral("mark|")), qPrintable(clock.lastKey()));
    // Neither the bus nor the file was asked on this thread, by the attach or by any redraw.
    QCOMPARE(ClockHandoff::mainThreadReads(), readsBefore);
}

void gui_ClockHandoff::defaultsChangesArePickedUp()
{
    test::BrimwellStandIn stand;
    QVERIFY(stand.start());
    Defaults::standard().setValue(QString::fromLatin1(MenuBarClock::modeKey), QStringLiteral("date"));
    MenuBarClock clock;
    test::RecordingStatusButton button;
    clock.attach(&button);
    QTRY_VERIFY2(clock.lastKey().startsWith(QStringLiteral("mark|")), qPrintable(clock.lastKey()));
    // Brimwell turns its clock off and on without a word on the bus: its file alone says so, first made,
    // then written over in place, then replaced by a rename.
    test::BrimwellStandIn::writeDefaults({{QStringLiteral("clockEnabled"), false}});
    QTRY_VERIFY2(clock.lastKey().startsWith(QStringLiteral("date|")), qPrintable(clock.lastKey()));
    test::BrimwellStandIn::writeDefaults({{QStringLiteral("clockEnabled"), true}});
    QTRY_VERIFY2(clock.lastKey().startsWith(QStringLiteral("mark|")), qPrintable(clock.lastKey()));
    const QString path = Paths::configHome() + QStringLiteral("/brimwell/defaults.json");
    {
        QFile next(path + QStringLiteral(".next"));
        QVERIFY(next.open(QIODevice::WriteOnly));
        next.write(R"({"clockEnabled": false})");
    }
    QVERIFY(::rename(QFile::encodeName(path + QStringLiteral(".next")).constData(),
                     QFile::encodeName(path).constData()) == 0);
    QTRY_VERIFY2(clock.lastKey().startsWith(QStringLiteral("date|")), qPrintable(clock.lastKey()));
}

void gui_ClockHandoff::trayShowsTheClock()
{
    QVERIFY(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 60000));
    QSystemTrayIcon tray;
    MenuBarClock clock;
    clock.attach(&tray);
    tray.show();
    auto *button = tray.findChild<TrayStatusButton *>();
    QVERIFY(button);
    QVERIFY(button->accessibleText().startsWith(QStringLiteral("Tessel Calendar, ")));
    QVERIFY(!tray.icon().isNull());
    QVERIFY(!tray.toolTip().isEmpty());
    QTRY_VERIFY(tray.geometry().isValid() && !tray.geometry().isEmpty());
    QTest::qWait(300);
    const QRect at = tray.geometry();
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), at.width(), at.height()).toImage();
    QVERIFY(!shot.isNull());
    const QString keep = qEnvironmentVariable("TESSEL_KEEP_SHOTS");
    if (!keep.isEmpty()) {
        QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x() - 150, 0, at.width() + 160, 40)
            .save(keep + QStringLiteral("/tray.png"));
    }
    // Something of the clock shows in the tray: the grab is not one flat colour.
    bool varied = false;
    for (int x = 0; x < shot.width() && !varied; ++x)
        for (int y = 0; y < shot.height() && !varied; ++y)
            varied = shot.pixel(x, y) != shot.pixel(0, 0);
    QVERIFY(varied);
}

QTEST_MAIN(gui_ClockHandoff)
#include "gui_ClockHandoff.moc"
