#include "menubar/clock/ClockHandoff.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/presence/AppState.h"
#include "menubar/settings/AppearanceSettings.h"
#include "platform/Appearance.h"
#include "support/BrimwellStandIn.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace tessel;
using namespace tessel::menubar;

namespace {
// Far below the bus library's own wait for an answer (25 s), far above building a page.
constexpr qint64 appearanceBusBuildBoundMs = 12000;

QString appearanceBusDetail(QWidget *page)
{
    QApplication::processEvents();
    for (Row *r : page->findChildren<Row *>())
        if (r->isVisibleTo(page) && r->labelWidget()->text() == QLatin1String("Menu bar shows"))
            return r->detailWidget()->text();
    return QStringLiteral("<no row>");
}
} // namespace

// The Appearance page on a session bus that stops answering, as a hung bus daemon does: the page is
// built and shown at once, with what is known, and shows that Brimwell is installed once the bus answers
// again. The bus is a daemon of this test's own, which the process reached before it stopped, as a
// running program has; the class runs in a process of its own.
class tst_AppearanceSettingsBus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void builtWhileTheBusKeepsItsAnswer();

private:
    void signalBus(int signal);

    QProcess m_daemon;
};

void tst_AppearanceSettingsBus::initTestCase()
{
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(10000)) QSKIP("dbus-daemon is not installed");
    while (!m_daemon.canReadLine())
        QVERIFY2(m_daemon.waitForReadyRead(20000), "the bus daemon named no address");
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_daemon.readLine().trimmed());
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    // The desktop's colour scheme is asked of the bus once, at the first paint of a themed widget; a
    // running program has asked it long before a settings page is opened.
    Appearance::shared();
}

void tst_AppearanceSettingsBus::cleanupTestCase()
{
    signalBus(SIGCONT);
    m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

void tst_AppearanceSettingsBus::signalBus(int signal)
{
    if (m_daemon.processId() > 0) ::kill(pid_t(m_daemon.processId()), signal);
}

void tst_AppearanceSettingsBus::builtWhileTheBusKeepsItsAnswer()
{
    test::TempHome home;
    const std::unique_ptr<AppState> state = AppState::makeForTesting();
    test::BrimwellStandIn::installDesktopEntry();
    const int readsBefore = ClockHandoff::mainThreadReads();
    signalBus(SIGSTOP);
    QElapsedTimer building;
    building.start();
    AppearanceSettings page(*state);
    page.show();
    QApplication::processEvents();
    QVERIFY2(building.elapsed() < appearanceBusBuildBoundMs, qPrintable(QString::number(building.elapsed())));
    QCOMPARE(ClockHandoff::mainThreadReads(), readsBefore);
    // The question waits at the bus; the page shows what was known before it.
    QCOMPARE(appearanceBusDetail(&page),
             QStringLiteral("The time and date, beside the desktop's own clock."));

    signalBus(SIGCONT);
    QTRY_COMPARE(
        appearanceBusDetail(&page),
        QStringLiteral("The time and date. Brimwell's clock steps aside while this one shows, so the "
                       "bar has one clock."));
    QCOMPARE(ClockHandoff::mainThreadReads(), readsBefore);
}

QTEST_MAIN(tst_AppearanceSettingsBus)
#include "tst_AppearanceSettingsBus.moc"
