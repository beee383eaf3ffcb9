#include "menubar/clock/ClockHandoff.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/presence/AppState.h"
#include "menubar/settings/AppearanceSettings.h"
#include "platform/Appearance.h"
#include "support/BrimwellStandIn.h"
#include "support/SessionBusDaemon.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMutex>
#include <QTest>

#include <csignal>

using namespace tessel;
using namespace tessel::menubar;

namespace {
// QtDBus tells of each blocking call the main thread makes that takes at least this long: here, of every
// one. Read once, at the process's first blocking call.
constexpr const char *appearanceBusBlockingVariable = "Q_DBUS_BLOCKING_CALL_MAIN_THREAD_WARNING_MS";

// The blocking calls QtDBus tells of while this lives. A call on the main thread to a bus that does not
// answer ends only at the bus library's own bound (25 s), and is told then.
class AppearanceBusBlockingCalls
{
public:
    AppearanceBusBlockingCalls()
    {
        s_current = this;
        s_previous = qInstallMessageHandler(&AppearanceBusBlockingCalls::take);
    }
    ~AppearanceBusBlockingCalls()
    {
        qInstallMessageHandler(s_previous);
        s_current = nullptr;
    }
    AppearanceBusBlockingCalls(const AppearanceBusBlockingCalls &) = delete;
    AppearanceBusBlockingCalls &operator=(const AppearanceBusBlockingCalls &) = delete;

    [[nodiscard]] QStringList calls() const
    {
        const QMutexLocker lock(&s_mutex);
        return m_calls;
    }

private:
    static void take(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.contains(QLatin1String("blocking call"))) {
            const QMutexLocker lock(&s_mutex);
            if (s_current) s_current->m_calls.append(message);
        }
        if (s_previous) s_previous(type, context, message);
    }

    QStringList m_calls;
    static inline QMutex s_mutex;
    static inline AppearanceBusBlockingCalls *s_current = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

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

    test::SessionBusDaemon m_bus;
};

void tst_AppearanceSettingsBus::initTestCase()
{
    qputenv(appearanceBusBlockingVariable, "0");
    const test::SessionBusDaemon::Started started = m_bus.start();
    if (started == test::SessionBusDaemon::Started::notInstalled) QSKIP("dbus-daemon is not installed");
    QVERIFY2(started == test::SessionBusDaemon::Started::running, "the bus daemon named no address");
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    {
        // The watch on blocking calls is on: one made here, to a bus that answers, is told.
        const AppearanceBusBlockingCalls blocking;
        (void)QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.DBus"));
        QVERIFY2(!blocking.calls().isEmpty(), "QtDBus tells of no blocking call on the main thread");
    }
    // The desktop's colour scheme is asked of the bus once, at the first paint of a themed widget; a
    // running program has asked it long before a settings page is opened.
    Appearance::shared();
}

void tst_AppearanceSettingsBus::cleanupTestCase()
{
    signalBus(SIGCONT);
    m_bus.stop();
}

void tst_AppearanceSettingsBus::signalBus(int signal)
{
    if (m_bus.processId() > 0) ::kill(pid_t(m_bus.processId()), signal);
}

void tst_AppearanceSettingsBus::builtWhileTheBusKeepsItsAnswer()
{
    test::TempHome home;
    const std::unique_ptr<AppState> state = AppState::makeForTesting();
    test::BrimwellStandIn::installDesktopEntry();
    const int readsBefore = ClockHandoff::mainThreadReads();
    signalBus(SIGSTOP);
    const AppearanceBusBlockingCalls blocking;
    AppearanceSettings page(*state);
    page.show();
    QApplication::processEvents();
    // Built and shown without a question to the bus that waited for its answer.
    QVERIFY2(blocking.calls().isEmpty(), qPrintable(blocking.calls().join(QLatin1Char('\n'))));
    QCOMPARE(ClockHandoff::mainThreadReads(), readsBefore);
    // The question waits at the bus; the page shows what was known before it.
    QCOMPARE(appearanceBusDetail(&page),
             QStringLiteral("The time and date, beside the desktop's own clock."));

    signalBus(SIGCONT);
    QTRY_COMPARE_WITH_TIMEOUT(
        appearanceBusDetail(&page),
        QStringLiteral("The time and date. Brimwell's clock steps aside while this one shows, so the "
                       "bar has one clock."),
        60000);
    QCOMPARE(ClockHandoff::mainThreadReads(), readsBefore);
    QVERIFY2(blocking.calls().isEmpty(), qPrintable(blocking.calls().join(QLatin1Char('\n'))));
}

QTEST_MAIN(tst_AppearanceSettingsBus)
#include "tst_AppearanceSettingsBus.moc"
