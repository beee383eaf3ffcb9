/*
 * Checks what DiagConfig tells the diagnostics kit through DiagConfiguring::current(), and how
 * FeatureBox turns its sources into the facts reported there. The state behind both is static, so
 * each test begins with a new temporary home, a reset and a fresh install. Showing the about
 * window is replaced by a counter, which lets the tests tell when, and how many times, present()
 * leads to it.
 */
#include "kits/diagnostics/DiagConfiguring.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/shell/DiagConfig.h"
#include "menubar/shell/FeatureBox.h"
#include "support/TempHome.h"

#include <QGuiApplication>
#include <QtTest>

using namespace tessel;
using namespace tessel::menubar;

class TestDiagConfig : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        DiagConfig::_resetForTests();
        FeatureBox::_resetForTests();
        DiagConfig::install();
        m_shown = 0;
        DiagConfig::setShowAbout([this] { ++m_shown; });
    }
    void cleanup() { m_home.reset(); }

    void namesTheApplication()
    {
        const DiagConfiguring &config = DiagConfiguring::current();
        QCOMPARE(config.app(), QStringLiteral("tessel-calendar-mac"));
        QCOMPARE(config.subsystem(), QStringLiteral("com.kestrano.tessel.calendar.mac"));
        QCOMPARE(config.title(), QStringLiteral("Tessel Calendar"));
    }

    // Before a refresh the sync age is -1, which keeps "no sync known" apart from 0, a sync just
    // now. The size check makes a newly added fact fail here until this list covers it.
    void defaultsBeforeTheFirstRefresh()
    {
        const QVariantMap facts = DiagConfiguring::current().featureState();
        QCOMPARE(facts.value(QStringLiteral("alertsOnThisMac")), QVariant(false));
        QCOMPARE(facts.value(QStringLiteral("quietOnCall")), QVariant(true));
        QCOMPARE(facts.value(QStringLiteral("signedIn")), QVariant(false));
        QCOMPARE(facts.value(QStringLiteral("eventsLoaded")), QVariant(0));
        QCOMPARE(facts.value(QStringLiteral("lastSyncAgoSeconds")), QVariant(-1));
        QCOMPARE(facts.value(QStringLiteral("displays")), QVariant(0));
        QCOMPARE(facts.value(QStringLiteral("engineReady")), QVariant(false));
        QCOMPARE(facts.size(), 7);
    }

    void refreshReadsTheSources()
    {
        const QDateTime now = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
        AlertController::setMacOn(true);
        AlertController::setQuietOnCall(false);
        // The second source gives the event count and the third the last sync time. That time is
        // 90,700 ms before now, so the age must come out as 90 whole seconds, cut down and not
        // rounded to 91.
        FeatureBox::setSources({[] { return true; }, [] { return 12; },
                                [now] { return std::optional<QDateTime>(now.addMSecs(-90700)); },
                                [] { return true; }});
        FeatureBox::refresh(now);
        const FeatureBox box = FeatureBox::read();
        QVERIFY(box.on);
        QVERIFY(!box.quiet);
        QVERIFY(box.signedIn);
        QCOMPARE(box.events, 12);
        QCOMPARE(box.syncAgo, 90);
        QCOMPARE(box.displays, int(QGuiApplication::screens().size()));
        QVERIFY(box.engine);
        QCOMPARE(DiagConfiguring::current().featureState().value(QStringLiteral("lastSyncAgoSeconds")),
                 QVariant(90));

        // Two sources are left empty here, so refresh has to cope with an unset function. A
        // missing sync time must also replace the earlier 90 with -1.
        FeatureBox::setSources({[] { return false; }, {}, [] { return std::optional<QDateTime>(); }, {}});
        FeatureBox::refresh(now);
        QCOMPARE(FeatureBox::read().syncAgo, -1);
    }

    void presentWhileActiveShowsAboutAtOnce()
    {
        DiagConfig::setIsActive([] { return true; });
        QString sunk;
        // Starts as true so that the check below passes only if the sink really ran and was given
        // false.
        bool failedSunk = true;
        DiagConfig::setSupportSink([&](const QString &code, bool failed) {
            sunk = code;
            failedSunk = failed;
        });
        DiagConfiguring::current().present(QStringLiteral("K7Q2M9XP"));
        QCOMPARE(m_shown, 1);
        QCOMPARE(sunk, QStringLiteral("K7Q2M9XP"));
        QVERIFY(!failedSunk);
        QCOMPARE(DiagConfig::supportCode(), QStringLiteral("K7Q2M9XP"));
    }

    void presentWhileInactiveWaitsForTheNextActivationOnce()
    {
        bool active = false;
        DiagConfig::setIsActive([&active] { return active; });
        // Presenting without a code counts as a failure: the failed flag is set and the code reads
        // as empty.
        DiagConfiguring::current().present(std::nullopt);
        QVERIFY(DiagConfig::supportFailed());
        QCOMPARE(DiagConfig::supportCode(), QString());
        QCOMPARE(m_shown, 0);
        QVERIFY(DiagConfig::aboutPending());
        // A change to inactive must not use up the waiting request.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(m_shown, 0);
        active = true;
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(m_shown, 1);
        // The first activation cleared the pending mark, so a second one leaves the count at 1.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(m_shown, 1);
        QVERIFY(!DiagConfig::aboutPending());
    }

private:
    std::unique_ptr<test::TempHome> m_home;
    int m_shown = 0;
};

QTEST_MAIN(TestDiagConfig)
#include "tst_DiagConfig.moc"
