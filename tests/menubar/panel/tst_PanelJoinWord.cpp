#include "menubar/alerts/AlertController.h"
#include "menubar/alerts/AlertWorld.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/feed/FeedTestWorld.h"
#include "menubar/kit/PressStyle.h"
#include "menubar/panel/NextMeetingCard.h"
#include "menubar/panel/NextRow.h"
#include "menubar/panel/PanelButton.h"
#include "menubar/panel/PanelView.h"
#include "menubar/panel/TimelineCard.h"
#include "menubar/presence/AppState.h"
#include "platform/Defaults.h"
#include "support/ClockWorld.h"
#include "support/JoinCatcher.h"
#include "support/PanelTestKit.h"

#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

// The word on a meeting's Join in the tray panel once the meeting is under way: "Rejoin" only after
// the person joined it in this run (from its alert or from the panel, the link opened), "Join" when
// its alert was dismissed, never acted on, or joined through a link that nothing opened. The meeting
// comes from the account feed as the web service sends it, so its alert and the panel see the same
// meeting; the panel is the real one, opened afresh after what the person did, as the tray opens it.
class tst_PanelJoinWord : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::pinClockWorld(); }
    void init() { test::resetPanelTest(); }
    void wordFollowsWhatThePersonDid_data();
    void wordFollowsWhatThePersonDid();
};

namespace {
// The Join word the panel shows for its one meeting in the section named `where`.
QString joinWordShown(PanelView &view, const QString &where)
{
    if (where == QLatin1String("next row")) {
        auto *row = qobject_cast<NextRow *>(view.section(QStringLiteral("NextRow")));
        return row && row->joinButton() ? row->joinButton()->text() : QStringLiteral("<no button>");
    }
    if (where == QLatin1String("next card")) {
        auto *card = qobject_cast<NextMeetingCard *>(view.section(QStringLiteral("NextMeetingCard")));
        return card && card->joinButton() ? card->joinButton()->text() : QStringLiteral("<no button>");
    }
    auto *timeline = qobject_cast<TimelineCard *>(view.section(QStringLiteral("TimelineCard")));
    return timeline && timeline->joinButtons().size() == 1 ? timeline->joinButtons().first()->text()
                                                           : QStringLiteral("<no button>");
}
} // namespace

void tst_PanelJoinWord::wordFollowsWhatThePersonDid_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("did");
    QTest::addColumn<int>("startsInMinutes");
    QTest::addColumn<QString>("word");
    for (const char *where : {"next row", "next card", "timeline"}) {
        QTest::addRow("%s: nothing done, under way", where) << where << "nothing" << -1 << "Join";
        QTest::addRow("%s: its alert dismissed, under way", where) << where << "dismissed" << -1 << "Join";
        QTest::addRow("%s: joined from its alert, under way", where)
            << where << "alert join" << -1 << "Rejoin";
        QTest::addRow("%s: joined from the panel, under way", where)
            << where << "panel join" << -1 << "Rejoin";
        QTest::addRow("%s: joined from the panel, nothing opened the link", where)
            << where << "panel join unopened" << -1 << "Join";
    }
    // Joined before it began: "Join" until the start, as for any meeting that has not begun.
    QTest::addRow("joined from the panel, not begun") << "next row"
                                                      << "panel join" << 2 << "Join";
}

void tst_PanelJoinWord::wordFollowsWhatThePersonDid()
{
    QFETCH(QString, where);
    QFETCH(QString, did);
    QFETCH(int, startsInMinutes);
    QFETCH(QString, word);
    test::FeedWorld world;
    // The meeting runs from 11:00 to 11:30 UTC.
    world.now = QDateTime(QDate(2026, 3, 14), QTime(11, 0), Qt::UTC).addSecs(60 * -startsInMinutes);
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("a@b.example"), 0);
    world.web.on("POST", test::handledPath, test::FakeReply::json("{}"));
    world.web.on("GET", test::handledPath, test::FakeReply::json("{\"handled\":{}}"));
    world.feed.setSignIn(SignIn::signedIn(QStringLiteral("a@b.example")));
    world.feed.ingest({test::AlertWorld::call(QStringLiteral("m1"), 0)}, std::nullopt);
    Defaults::standard().setValue(QStringLiteral("menubar.panel"), where == QLatin1String("next card")
                                                                       ? QStringLiteral("month")
                                                                       : QStringLiteral("timeline"));
    const std::unique_ptr<AppState> state = AppState::makeForTesting();
    test::JoinCatcher joins;
    const auto open = [&] { return std::make_unique<PanelView>(world.feed, *state, [] {}); };

    if (did == QLatin1String("dismissed") || did == QLatin1String("alert join")) {
        auto controller = test::quietAlertController(world.feed);
        AlertController::setMacOn(true);
        controller->tick(world.now);
        QVERIFY(
            QTest::qWaitFor([&] { return !controller->waitingForMicrophone(); }, tessel::test::mustComeMs));
        QVERIFY(controller->current());
        const DueAlert alert = *controller->current();
        if (did == QLatin1String("dismissed")) {
            controller->dismiss(alert);
            QVERIFY(joins.opened.isEmpty());
        } else {
            controller->join(alert);
            QCOMPARE(joins.opened.size(), 1);
        }
        QVERIFY(!controller->current());
    } else if (did.startsWith(QLatin1String("panel join"))) {
        joins.browserOpens = did == QLatin1String("panel join");
        auto panel = open();
        auto *row = qobject_cast<NextRow *>(panel->section(QStringLiteral("NextRow")));
        auto *card = qobject_cast<NextMeetingCard *>(panel->section(QStringLiteral("NextMeetingCard")));
        QAbstractButton *join = row ? row->joinButton() : card ? card->joinButton() : nullptr;
        if (!join) {
            auto *timeline = qobject_cast<TimelineCard *>(panel->section(QStringLiteral("TimelineCard")));
            QVERIFY(timeline && timeline->joinButtons().size() == 1);
            join = timeline->joinButtons().first();
        }
        panel->show();
        test::click(join);
        QCOMPARE(joins.opened.size(), 1);
        QCOMPARE(joins.notices.size(), joins.browserOpens ? 0 : 1);
    }
    // A panel opened afresh.
    auto panel = open();
    QCOMPARE(joinWordShown(*panel, where), word);
}

QTEST_MAIN(tst_PanelJoinWord)
#include "tst_PanelJoinWord.moc"
