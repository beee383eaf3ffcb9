#include "calendar/alerts/HandledSync.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWindow.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/WideLayout.h"
#include "calendar/invites/InviteSheet.h"
#include "calendar/invites/NotificationsView.h"
#include "calendar/sheets/AddEventSheet.h"
#include "calendar/sheets/NewEventSheet.h"
#include "calendar/sheets/SheetButton.h"
#include "calendar/sheets/SheetField.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/ShellDelay.h"
#include "calendar/shell/WideBar.h"
#include "calendar/shell/WindowTestWorld.h"
#include "calendar/store/CalendarWriter.h"
#include "platform/Defaults.h"
#include "support/FakeBrowser.h"
#include "support/ShotFolder.h"

#include <QFileInfo>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using test::HomeWindow;
using test::HomeWorld;

// The one sentence at the foot of the calendar window that ends a change, as the window shows it.
class tst_HomeNotices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void reconnectWithoutABrowserSaysSoOnce();
    void addFromShowMoreEndsWithItsSentence();
};

// An account to reconnect, and no browser on the computer: the invitations panel says so in one
// notice, drawn once, over the panel; when the panel goes, the window's own toast carries it.
void tst_HomeNotices::reconnectWithoutABrowserSaysSoOnce()
{
    test::WindowWorld web;
    HomeWorld world;
    ShellDelay::Timeline time;
    web.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.now.toSecsSinceEpoch() + 3600.0));
    web.web.on("GET", QStringLiteral("/api/calendar/suite"), test::FakeReply::json(R"({"invites":[]})"));
    web.web.on("GET", QStringLiteral("/api/calendar/accounts"),
               test::FakeReply::json(R"({"extra":[{"account":"ann.lee@gmail.com","needsReconnect":true}]})"));
    test::FakeBrowser browser(test::FakeBrowser::Ending::failsAtOnce);
    HomeWindow w(world.makeStore(), QSize(1200, 700));
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, tessel::test::mustComeMs));
    QVERIFY(w.home->wideLayout());

    // The bar's badge opens the invitations; the account's Reconnect finds no browser.
    w.home->wideLayout()->bar()->badgeButton()->click();
    NotificationsView *panel = nullptr;
    QTRY_VERIFY((panel = qobject_cast<NotificationsView *>(w.host->top())));
    QTRY_VERIFY_WITH_TIMEOUT(!panel->reconnectButtons().isEmpty(), 15000);
    QTest::mouseClick(panel->reconnectButtons().first(), Qt::LeftButton);
    const QString sentence = QStringLiteral("Could not open your browser. Try Reconnect again.");
    QTRY_COMPARE_WITH_TIMEOUT(Notice::shared().text(), std::optional<QString>(sentence), 15000);
    QCOMPARE(browser.opened().size(), 1);
    QTRY_VERIFY(!panel->reconnecting());

    const test::ShotFolder shots(QStringLiteral("tst_HomeNotices"));
    QVERIFY(w.window.grab().save(shots.file(QStringLiteral("reconnect-without-a-browser.png"))));
    QList<NoticeToast *> shown = w.shownToasts();
    QCOMPARE(shown.size(), 1);
    QVERIFY(panel->isAncestorOf(shown.first()));
    QCOMPARE(shown.first()->lines().join(QLatin1Char(' ')), sentence);

    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    QTRY_COMPARE(w.host->count(), 0);
    shown = w.shownToasts();
    QCOMPARE(shown.size(), 1);
    QVERIFY(w.home->isAncestorOf(shown.first()));
    QCOMPARE(shown.first()->lines().join(QLatin1Char(' ')), sentence);
    time.advance(Notice::plainShownMs);
    QVERIFY(w.shownToasts().isEmpty());
}

// Right-click an empty slot, New Event, Show More, a title, Add: the event is written, both sheets go,
// and the window says what was added with an Undo, as a typed Add does; the toast's Undo takes the
// event away again.
void tst_HomeNotices::addFromShowMoreEndsWithItsSentence()
{
    HomeWorld world;
    ShellDelay::Timeline time;
    HomeWindow w(world.makeStore(), QSize(1400, 900));
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, tessel::test::mustComeMs));
    const std::optional<QDateTime> opened = w.newEventAtTenPastThree();
    QVERIFY(opened);
    const QDateTime slot = *opened;
    NewEventSheet *sheet = nullptr;
    QTRY_VERIFY((sheet = qobject_cast<NewEventSheet *>(w.host->top())));
    QTest::mouseClick(sheet->moreButton(), Qt::LeftButton, {}, sheet->moreButton()->rect().center());
    QTRY_VERIFY(sheet->moreSheet() && sheet->moreSheet()->seeded());
    AddEventSheet *more = sheet->moreSheet();
    QCOMPARE(more->start(), slot);
    more->titleField()->setFocus();
    QTest::keyClicks(more->titleField(), QStringLiteral("Lunch with Sam"));
    QTest::mouseClick(more->addButton(), Qt::LeftButton, {}, more->addButton()->rect().center());

    QTRY_COMPARE(w.host->count(), 0);
    const QString sentence =
        QStringLiteral("Added: Lunch with Sam, ") + CalendarWriter::whenText(slot, false);
    QCOMPARE(Notice::shared().text(), std::optional<QString>(sentence));
    QVERIFY(Notice::shared().hasUndo());
    const QList<NoticeToast *> shown = w.shownToasts();
    QCOMPARE(shown.size(), 1);
    QVERIFY(w.home->isAncestorOf(shown.first()));
    QCOMPARE(shown.first()->lines().join(QLatin1Char(' ')), sentence);
    // And the event is there, at its slot, in a file of its own.
    const auto written = [&world, &slot] {
        for (const Occurrence &o : world.store->occurrences())
            if (o.title == QLatin1String("Lunch with Sam") && o.start == slot) return o.eventID;
        return QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!written().isEmpty(), 10000);
    const QString file = world.store->eventStore().folderOf(written().section(QLatin1Char(':'), 0, 0)) +
                         QLatin1Char('/') + written().section(QLatin1Char(':'), 1);
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));

    // Undo, as a person clicks it: the file goes, the window says so and the event leaves the view.
    QVERIFY(!shown.first()->undoRect().isEmpty());
    QTest::mouseClick(shown.first(), Qt::LeftButton, {}, shown.first()->undoRect().center());
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(Notice::shared().text(), std::optional<QString>(QStringLiteral("Removed: Lunch with Sam")));
    QTRY_VERIFY_WITH_TIMEOUT(written().isEmpty(), 10000);
    time.advance(Notice::plainShownMs);
    QVERIFY(w.shownToasts().isEmpty());
}

QTEST_MAIN(tst_HomeNotices)
#include "tst_HomeNotices.moc"
