/*
 * Drives the update settings page against an updater state that is rebuilt for every test, and
 * checks both directions between the two. Clicks on the page's switches must land in RKUpdate's
 * settings, and calls to RKUpdate's hooks must come back as text and rows on the page. The shared
 * RKUpdateModel sits between them and outlives a single test, so it is reset in init() and again
 * wherever a test changes state that the model has to start from. Results that come through a hook
 * are awaited with the QTRY macros instead of being read at once.
 */
#include "kits/update/RKStandard.h"
#include "kits/update/RKUpdateExperience.h"
#include "kits/update/RKUpdateHooks.h"
#include "kits/update/RKUpdateModel.h"
#include "kits/update/RKUpdateSigning.h"
#include "kits/update/RKUpdateSwitch.h"
#include "kits/update/RKUpdatesSettingsView.h"
#include "kits/update/UpdateTestKit.h"
#include "platform/AppBundle.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/FakeServer.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace tessel;

class TestRKUpdatesSettingsView : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::UpdateWorld> m_world;

    // Puts an update on record directly, with no check or download, so that a test can start from
    // the staged state. A QVERIFY that fails in here returns from this helper alone; the calling
    // test is marked as failed but runs on.
    static void pend(const QString &version)
    {
        QVERIFY(
            RKUpdate::recordPending(QUrl::fromLocalFile(QStringLiteral("/tmp/RKUpdate-rows/tessel-calendar")),
                                    version, 59, std::nullopt, std::nullopt, false));
    }

private slots:
    void init()
    {
        // The world comes first, so that the experience and the model are reset against this
        // test's state and not against what the test before left.
        m_world = std::make_unique<test::UpdateWorld>();
        RKUpdateExperience::resetForTests();
        RKUpdateModel::shared().resetForTests();
    }
    void cleanup()
    {
        // Reset while the world still exists; the world is the last to go.
        RKUpdateExperience::resetForTests();
        m_world.reset();
    }

    void masterAndSubSwitches()
    {
        // Set before the model is reset and the view is built, so that the page opens with silent
        // off and the click further down has a known direction: off to on.
        RKUpdate::setSilentWhenActive(false);
        RKUpdateModel::shared().resetForTests();
        RKUpdatesSettingsView view(QStringLiteral("Tessel Calendar"));
        QVERIFY(view.masterSwitch()->isChecked());
        QVERIFY(view.silentSwitch()->isEnabled() && !view.silentSwitch()->isChecked());
        // Silent takes no part in the master switch.
        view.silentSwitch()->click();
        QVERIFY(RKUpdate::silentWhenActive());
        QVERIFY(view.masterSwitch()->isChecked());
        // Off: the three go off, silent keeps its value and shows disabled.
        view.masterSwitch()->click();
        // One click on the master has to reach all three stored settings, not just the switches on
        // the page.
        QVERIFY(!RKUpdate::autoCheck() && !RKUpdate::autoDownload() && !RKUpdate::autoInstall());
        QVERIFY(RKUpdate::silentWhenActive());
        QVERIFY(!view.checkSwitch()->isChecked());
        QVERIFY(view.silentSwitch()->isChecked() && !view.silentSwitch()->isEnabled());
        QVERIFY(!view.downloadSwitch()->isEnabled() && !view.installSwitch()->isEnabled());
        // Check back on: download enabled, install only once download is on.
        view.checkSwitch()->click();
        // The switches form a chain: download needs check, and install needs download. Each step
        // enables the next switch without turning it on.
        QVERIFY(view.downloadSwitch()->isEnabled());
        QVERIFY(!view.installSwitch()->isEnabled());
        view.downloadSwitch()->click();
        QVERIFY(view.installSwitch()->isEnabled());
        // Check and download are on here but install is still off, and that is enough to keep
        // silent disabled.
        QVERIFY(!view.silentSwitch()->isEnabled());
        // With install off the master counts as off, so this single click turns all three on. Were
        // it shown as on, the same click would turn them off.
        view.masterSwitch()->click();
        QVERIFY(RKUpdate::autoCheck() && RKUpdate::autoDownload() && RKUpdate::autoInstall());
        QVERIFY(view.silentSwitch()->isEnabled());
    }

    // Qt Test runs lastCheckedLine() once for each row made here. The date must stay the day that
    // the test's clock override names, or the rows without a date in their text would no longer be
    // "today".
    void lastCheckedLine_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("line");
        const QDate today(2026, 3, 6);
        // Minutes are left out on the full hour: 9:00 gives "9am", while 14:05 gives "2:05pm". A
        // check on an earlier day gets its date in front.
        QTest::newRow("this morning") << QDateTime(today, QTime(9, 0)) << "Last checked 9am";
        QTest::newRow("this afternoon") << QDateTime(today, QTime(14, 5)) << "Last checked 2:05pm";
        QTest::newRow("yesterday") << QDateTime(today.addDays(-1), QTime(9, 0)) << "Last checked Mar 5, 9am";
        // Noon is the edge of the 12-hour form: hour 12 must read "12pm", not "0pm" or "12am".
        QTest::newRow("yesterday noon")
            << QDateTime(today.addDays(-1), QTime(12, 0)) << "Last checked Mar 5, 12pm";
        // An invalid QDateTime stands for no check at all; the test then stores nothing.
        QTest::newRow("never") << QDateTime() << "Not yet checked";
    }
    void lastCheckedLine()
    {
        QFETCH(QDateTime, at);
        QFETCH(QString, line);
        // Holds for as long as this object lives, so it has to stay in scope until both the model
        // and the page have made their line.
        const Clock::Override now(QDateTime(QDate(2026, 3, 6), QTime(18, 30)));
        if (at.isValid())
            Defaults::standard().setValue(QStringLiteral("RKUpdateLastCheck"), double(at.toSecsSinceEpoch()));
        // The same text is checked twice, once from the model and once on the page, which shows
        // whether a failure lies in the wording or in the wiring.
        QCOMPARE(RKUpdateModel::shared().lastCheckedLine(), line);
        RKUpdatesSettingsView view(QStringLiteral("Tessel Calendar"));
        QCOMPARE(view.statusLine()->text(), line);
    }

    void aStatusReplacesTheLastCheckedLine()
    {
        RKUpdatesSettingsView view(QStringLiteral("Tessel Calendar"));
        QCOMPARE(view.statusLine()->text(), QStringLiteral("Not yet checked"));
        // onStatus() hands back the hook, and the second pair of parentheses calls it, as a status
        // from the updater would.
        RKUpdate::onStatus()(QStringLiteral("You're up to date."));
        QTRY_COMPARE(view.statusLine()->text(), QStringLiteral("You're up to date."));
        // An empty status means there is nothing to say, and the page falls back to the
        // last-checked line.
        RKUpdate::onStatus()(QString());
        QTRY_COMPARE(view.statusLine()->text(), QStringLiteral("Not yet checked"));
    }

    // A copy run from its build folder has no app folder manifest: the page shows the version it was
    // built as.
    void versionOfACopyOutsideItsAppFolder()
    {
        // Nothing is installed under this path, so the version line has to come from AppBundle, in
        // the form "v<short version> (<build>)".
        RKUpdate::setTargetBundlePath(m_world->home() + QStringLiteral("/.local/opt/missing"));
        RKUpdatesSettingsView view(QStringLiteral("Tessel Calendar"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
        QCOMPARE(view.versionLine()->text(),
                 QStringLiteral("v%1 (%2)").arg(AppBundle::shortVersion(), AppBundle::buildNumber()));
        QVERIFY(view.versionLine()->isVisible());
    }

    // A build without a signing key says at once that it has no updater, on this page and in the menu,
    // and a check asked for anyway sends nothing.
    void noUpdaterWithoutASigningKey()
    {
        // Taking the test key away leaves just a key built into the program. A build that has one
        // cannot show this case, so the test is skipped.
        RKUpdate::setTrustedKeyForTests(std::nullopt);
        if (RKUpdate::builtInPublicKey()) QSKIP("this build carries an update signing key");
        test::FakeServer feed;
        RKUpdate::setFeedBase(feed.baseUrl());
        // An app is installed so that its absence cannot be what stops the check.
        m_world->installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        QStringList notices;
        // The handler writes to a local list by reference, so it is removed again at the end of
        // the test, before the list goes out of scope.
        RKUpdate::setPresentNotice([&notices](const QString &title, const QString &) { notices << title; });

        RKUpdatesSettingsView view(QStringLiteral("Tessel Calendar"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
        QVERIFY2(view.statusLine()->text().startsWith(QStringLiteral("This build has no updater.")),
                 qPrintable(view.statusLine()->text()));
        QVERIFY(!view.checkButton()->isEnabled());
        QVERIFY(!view.masterSwitch()->isEnabled());
        QVERIFY(!view.readyRow()->isVisible());
        // A click on the greyed button does nothing; the menu's item is greyed and says why.
        QTest::mouseClick(view.checkButton(), Qt::LeftButton);
        // Made without a parent, so the unique_ptr has to delete it.
        std::unique_ptr<QAction> item(RKStandard::checkForUpdatesItem(nullptr));
        QCOMPARE(item->text(), QStringLiteral("Check for Updates (not in this build)"));
        QVERIFY(!item->isEnabled());
        // Asked from anywhere else, the check answers at once and downloads nothing.
        RKUpdate::checkNow(true);
        QTRY_COMPARE(notices, QStringList{QStringLiteral("This build has no updater")});
        QVERIFY(m_world->logSentences().contains(
            QStringLiteral("check refused: no update signing key in this build")));
        // Counted after the notice has arrived, when the check has already given its answer; an
        // earlier zero could just mean that it had not started.
        QCOMPARE(feed.requests().size(), 0);
        RKUpdate::setPresentNotice(std::nullopt);
    }

    void readyRowWhenPending()
    {
        RKUpdatesSettingsView view(QStringLiteral("Tessel Calendar"));
        view.show();
        // The page is already shown, so a hidden row here is the row's own state and not that of
        // its window.
        QVERIFY(!view.readyRow()->isVisible());
        RKUpdate::onPendingUpdate()(QStringLiteral("1.4.3"));
        QTRY_VERIFY(view.readyRow()->isVisible());
        QCOMPARE(view.readyText()->text(), QStringLiteral("Update to v1.4.3 is ready."));
        // Also at once for a model made while an update is staged.
        RKUpdate::resetStateForTests();
        // The recorded update must be in place before the model is reset, because the reset is
        // what makes it pick the update up. No hook is called this time, hence the plain QCOMPARE
        // without waiting.
        pend(QStringLiteral("1.5"));
        RKUpdateModel::shared().resetForTests();
        QCOMPARE(view.readyText()->text(), QStringLiteral("Update to v1.5 is ready."));
        QVERIFY(view.readyRow()->isVisible());
    }

    void theCardStillAppearsAfterThePageWasShown()
    {
        // The order is the point of this test: the experience takes the hooks first, then the
        // model. A model that replaced the hook instead of passing the call on would lose the
        // card.
        RKUpdateExperience::adopt(QStringLiteral("Tessel Calendar"), std::nullopt, std::nullopt, {}, false);
        // The page's model chains onto the hooks after the experience did.
        RKUpdateModel::shared().resetForTests();
        RKUpdatesSettingsView view(QStringLiteral("Tessel Calendar"));
        pend(QStringLiteral("1.4.3"));
        // One call has to reach both listeners: the experience opens its card and the model shows
        // the ready row.
        RKUpdate::onPendingUpdate()(QStringLiteral("1.4.3"));
        QTRY_VERIFY(RKUpdateExperience::cardWindow());
        // The view is not shown in this test, so isVisible() would be false whatever the row does.
        // isVisibleTo() asks whether the row would show along with the view.
        QTRY_VERIFY(view.readyRow()->isVisibleTo(&view));
    }
};

QTEST_MAIN(TestRKUpdatesSettingsView)
#include "tst_RKUpdatesSettingsView.moc"
