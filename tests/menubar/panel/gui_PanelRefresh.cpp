/*
 * Holds a mouse button down on a panel button, refreshes the panel in between, then releases and
 * counts the click. Each data row picks a layout, a target, a kind of refresh and the record the
 * click must leave. The pointer is driven from outside by xdotool, while the refresh runs inside
 * the test process. The target is looked up once before the press and again after the refresh, and
 * both lookups must give the same object. The feed, the clock and the URL opener are all set up
 * before the panel is built.
 */
#include "kits/diagnostics/Stats.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/feed/FeedTestWorld.h"
#include "menubar/kit/EventRow.h"
#include "menubar/kit/JoinOpener.h"
#include "menubar/kit/PressStyle.h"
#include "menubar/panel/DayAgenda.h"
#include "menubar/panel/MonthCard.h"
#include "menubar/panel/NextRow.h"
#include "menubar/panel/PanelButton.h"
#include "menubar/panel/PanelView.h"
#include "menubar/panel/TimelineCard.h"
#include "menubar/presence/AppState.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/ClockWorld.h"
#include "support/PanelTestKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

// The real panel on an X display, pressed by the display server's own pointer: a press held on one of
// its buttons while the panel refreshes (its 30-second tick, a change of the feed) still ends in that
// button's click on release, and the widget under the pointer stays the same one throughout.
class gui_PanelRefresh : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::pinClockWorld(); }
    // Qt Test calls this before each data row, whereas initTestCase runs once for the whole class.
    void init() { test::resetPanelTest(); }
    void pressHeldAcrossARefreshStillClicks_data();
    void pressHeldAcrossARefreshStillClicks();
};

namespace {
int refreshXdotool(const QStringList &args)
{
    // Blocks until xdotool exits and returns its exit code. A tool that can't be started gives a
    // negative value, so callers comparing with 0 fail in that case too.
    return QProcess::execute(QStringLiteral("xdotool"), args);
}

DayEvent refreshMeeting(const QString &id, const QDateTime &start, int minutes, const QString &title)
{
    DayEvent e = test::ev(id, start, start.addSecs(minutes * 60));
    e.title = title;
    // The link ends in the meeting's id, so the opened URL tells which meeting was joined.
    e.join = JoinLink{QStringLiteral("https://meet.example.com/") + id, QStringLiteral("Meet")};
    return e;
}

// The button a case presses, in the panel as it is now; null when it is not there.
QAbstractButton *refreshTarget(PanelView &panel, const QString &which)
{
    if (which == QStringLiteral("agenda row") || which == QStringLiteral("agenda Join")) {
        // The cast gives null for a missing section as well as for one of another type, so both
        // end as "not there".
        auto *agenda = qobject_cast<DayAgenda *>(panel.section(QStringLiteral("DayAgenda")));
        if (!agenda || agenda->rows().isEmpty()) return nullptr;
        EventRow *row = agenda->rows().first();
        return which == QStringLiteral("agenda row") ? row->openButton() : row->joinButton();
    }
    if (which == QStringLiteral("month day")) {
        // cellDays() and cells() are read by the same index. A missing month card ends the loop at
        // once and falls through to null.
        auto *month = qobject_cast<MonthCard *>(panel.section(QStringLiteral("MonthCard")));
        // The 20th: another day than today, in the shown month.
        for (int i = 0; month && i < month->cellDays().size(); ++i)
            if (month->cellDays().at(i).date() == QDate(2026, 12, 20)) return month->cells().at(i);
        return nullptr;
    }
    if (which == QStringLiteral("next Join")) {
        auto *next = qobject_cast<NextRow *>(panel.section(QStringLiteral("NextRow")));
        return next ? next->joinButton() : nullptr;
    }
    if (which == QStringLiteral("timeline block")) {
        auto *card = qobject_cast<TimelineCard *>(panel.section(QStringLiteral("TimelineCard")));
        return card && !card->blockButtons().isEmpty() ? card->blockButtons().first() : nullptr;
    }
    return nullptr;
}
} // namespace

void gui_PanelRefresh::pressHeldAcrossARefreshStillClicks_data()
{
    // "layout" goes into the defaults, "which" into refreshTarget, and "recorded" is the name
    // looked up in Stats. For "refresh", every value but "tick" takes the feed branch.
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("refresh");
    QTest::addColumn<QString>("recorded");
    QTest::addRow("agenda row, the 30 s tick") << "month"
                                               << "agenda row"
                                               << "tick"
                                               << "panel.event";
    // Feed rows need a layout with a DayAgenda, because the feed branch checks its rows whichever
    // button is held.
    QTest::addRow("agenda row, a feed change") << "month"
                                               << "agenda row"
                                               << "feed"
                                               << "panel.event";
    QTest::addRow("agenda Join, a feed change") << "month"
                                                << "agenda Join"
                                                << "feed"
                                                << "panel.join";
    QTest::addRow("month day, the 30 s tick") << "month"
                                              << "month day"
                                              << "tick"
                                              << "panel.day";
    QTest::addRow("next Join, the 30 s tick") << "timeline"
                                              << "next Join"
                                              << "tick"
                                              << "panel.join";
    QTest::addRow("timeline block, the 30 s tick") << "timeline"
                                                   << "timeline block"
                                                   << "tick"
                                                   << "panel.event";
}

void gui_PanelRefresh::pressHeldAcrossARefreshStillClicks()
{
    QFETCH(QString, layout);
    QFETCH(QString, which);
    QFETCH(QString, refresh);
    QFETCH(QString, recorded);

    test::FeedWorld world;
    QDateTime now = test::at(2026, 12, 10, 9, 0);
    // Captures now by reference, so assigning to now later moves the clock the panel reads.
    Clock::Override clock([&now] { return now; });
    Defaults::standard().setValue(QStringLiteral("menubar.panel"), layout);
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("ada@example.com"), 4102444800.0);
    world.feed.setSignIn(SignIn::signedIn(QStringLiteral("ada@example.com")));
    // With now at 9:00, this meeting starts at 10:00 and the second at 11:00.
    const DayEvent first =
        refreshMeeting(QStringLiteral("m1"), now.addSecs(3600), 30, QStringLiteral("Review"));
    const DayEvent second =
        refreshMeeting(QStringLiteral("m2"), now.addSecs(7200), 30, QStringLiteral("Planning"));
    world.feed.setEvents({first, second});
    auto state = AppState::makeForTesting();
    QStringList opened;
    const JoinOpener::UrlOpener savedOpener = JoinOpener::urlOpener();
    // Stands in for the real opener: it keeps the URL and reports success, so no browser is
    // started.
    JoinOpener::urlOpener() = [&opened](const QUrl &url, const std::function<void(bool)> &done) {
        opened << url.toString();
        done(true);
    };
    int closes = 0;
    PanelView panel(world.feed, *state, [&closes] { ++closes; });
    panel.move(100, 100);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel, tessel::test::mustComeMs));
    // Cleared after the panel is shown, so the count at the end covers only what happens from the
    // press on.
    Stats::clearRecorded();

    // A QPointer turns null when its widget is deleted, which is how a dropped button is noticed
    // after the refresh.
    const QPointer<QAbstractButton> button = refreshTarget(panel, which);
    QVERIFY2(button && button->isVisible(), qPrintable(which));
    // Taken once, before the refresh. Testing the same point afterwards also catches a button that
    // moved from under the resting pointer.
    const QPoint at = button->mapToGlobal(button->rect().center());
    QCOMPARE(refreshXdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}),
             0);
    QTRY_COMPARE(QApplication::widgetAt(at), button.data());
    // Sends the press alone; the button stays down on the X server after xdotool has exited.
    QCOMPARE(refreshXdotool({QStringLiteral("mousedown"), QStringLiteral("1")}), 0);
    // A case that fails before its release lets go all the same, so the next case's press is its own.
    bool held = true;
    // Declared after the panel, so on an early return it runs while the panel still exists.
    const auto letGo = qScopeGuard([&held] {
        if (held) refreshXdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    });
    // The press arrives through the X server, so it is waited for.
    QTRY_VERIFY(button && button->isDown());

    if (refresh == QStringLiteral("tick")) {
        // The panel's 30-second tick, at the time the shared clock then reads.
        now = now.addSecs(PanelView::tickMs / 1000);
        // Called directly instead of waiting for the timer; with a 30-second tick the clock now
        // reads 9:00:30.
        panel.tick();
        QCOMPARE(panel.now(), now);
    } else {
        // A new state of the feed: the first meeting renamed, the second gone, a third added.
        DayEvent renamed = first;
        renamed.title = QStringLiteral("Review, moved room");
        // Replaces the whole list. The third meeting starts at 10:30, after the renamed one at
        // 10:00, so it is expected in the second row. The renamed one keeps its id, and with it
        // its join link.
        world.feed.setEvents(
            {renamed, refreshMeeting(QStringLiteral("m3"), now.addSecs(5400), 30, QStringLiteral("Retro"))});
        auto *agenda = qobject_cast<DayAgenda *>(panel.section(QStringLiteral("DayAgenda")));
        QVERIFY(agenda);
        // Checked without waiting: the agenda must be up to date by the time setEvents returns.
        QCOMPARE(agenda->rows().size(), 2);
        QCOMPARE(agenda->rows().first()->event().title, renamed.title);
        QCOMPARE(agenda->rows().at(1)->event().title, QStringLiteral("Retro"));
    }
    // Whatever the refresh queued has run; the pressed button is the same one, still down and still
    // the widget under the pointer.
    bool delivered = false;
    // Events posted to one thread at equal priority run in order, so once this one has run, those
    // queued before it have too.
    QMetaObject::invokeMethod(
        qApp, [&delivered] { delivered = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(delivered);
    // Deletions asked for with deleteLater can outlast the wait above. Flushing them here makes a
    // replaced button really disappear, so the next check can see it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(button, "the refresh dropped the pressed button");
    // Surviving isn't enough: the panel must still use this very object for the target.
    QCOMPARE(refreshTarget(panel, which), button.data());
    QVERIFY(button->isVisible());
    QVERIFY(button->isDown());
    QCOMPARE(QApplication::widgetAt(at), button.data());
    if (auto *panelButton = qobject_cast<PanelButton *>(button.data())) QVERIFY(panelButton->hovered());

    // Cleared before the release, so the guard doesn't send a second one.
    held = false;
    QCOMPARE(refreshXdotool({QStringLiteral("mouseup"), QStringLiteral("1")}), 0);
    QTRY_COMPARE(Stats::recorded().count(recorded), 1);
    // The id is m1 after a feed change as well, since renaming touches only the title.
    if (recorded == QStringLiteral("panel.join"))
        QCOMPARE(opened, QStringList{QStringLiteral("https://meet.example.com/m1")});
    // The other records expect the panel's close callback exactly once; for a day press the count
    // is left unchecked.
    if (recorded != QStringLiteral("panel.day")) QCOMPARE(closes, 1);
    JoinOpener::urlOpener() = savedOpener;
}

QTEST_MAIN(gui_PanelRefresh)
#include "gui_PanelRefresh.moc"
