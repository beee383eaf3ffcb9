#include "menubar/feed/CalendarFeed.h"
#include "menubar/feed/FeedTestWorld.h"
#include "menubar/kit/JoinOpener.h"
#include "menubar/kit/PressStyle.h"
#include "menubar/panel/NextRow.h"
#include "menubar/panel/PanelButton.h"
#include "menubar/panel/PanelFooter.h"
#include "menubar/panel/PanelView.h"
#include "menubar/panel/TimelineCard.h"
#include "menubar/panel/WeekStrip.h"
#include "menubar/presence/AppState.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/ClockWorld.h"
#include "support/PanelTestKit.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>

using namespace tessel;
using namespace tessel::menubar;

// The real panel on an X display, walked by Tab after its timeline was made again while it stayed
// open: the keyboard reads it top to bottom, the week strip, the next meeting row, the timeline's
// blocks, "New event" and the footer, as it did when it opened.
class gui_PanelTabOrder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::pinClockWorld(); }
    void init() { test::resetPanelTest(); }
    void tabReadsThePanelAfterTheTimelineIsMadeAgain_data();
    void tabReadsThePanelAfterTheTimelineIsMadeAgain();
};

namespace {
DayEvent tabOrderMeeting(const QString &id, const QDateTime &start)
{
    DayEvent e = test::ev(id, start, start.addSecs(30 * 60));
    e.join = JoinLink{QStringLiteral("https://meet.example.com/") + id, QStringLiteral("Meet")};
    return e;
}

// A control as the failure message names it.
QString tabOrderName(const QWidget *w)
{
    if (!w) return QStringLiteral("(none)");
    QString name = w->accessibleName();
    if (name.isEmpty()) name = w->objectName();
    if (name.isEmpty())
        if (const auto *button = qobject_cast<const QAbstractButton *>(w)) name = button->text();
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + name;
}

QString tabOrderNames(const QList<QWidget *> &list)
{
    QStringList names;
    for (const QWidget *w : list)
        names.append(tabOrderName(w));
    return names.join(QStringLiteral("\n  "));
}
} // namespace

void gui_PanelTabOrder::tabReadsThePanelAfterTheTimelineIsMadeAgain_data()
{
    QTest::addColumn<int>("seconds");  // how far the clock moves on while the panel is open
    QTest::addColumn<QString>("join"); // the next meeting row's Join afterwards
    // 9:00:30: the review starts at 9:01, and the person joined it early from its alert.
    QTest::addRow("the review begins: its Join turns Rejoin") << 40 << "Rejoin";
    // 10:00:10: the slice moves on by an hour, with the planning meeting as the next one.
    QTest::addRow("the hour turns: the slice moves") << 3580 << "Join";
}

void gui_PanelTabOrder::tabReadsThePanelAfterTheTimelineIsMadeAgain()
{
    QFETCH(int, seconds);
    QFETCH(QString, join);
    test::FeedWorld world;
    QDateTime now = test::at(2026, 12, 10, 9, 0).addSecs(30);
    Clock::Override clock([&now] { return now; });
    Defaults::standard().setValue(QStringLiteral("menubar.panel"), QStringLiteral("timeline"));
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("ada@example.com"), 4102444800.0);
    world.feed.setSignIn(SignIn::signedIn(QStringLiteral("ada@example.com")));
    const DayEvent review = tabOrderMeeting(QStringLiteral("review"), test::at(2026, 12, 10, 9, 1));
    const DayEvent planning = tabOrderMeeting(QStringLiteral("planning"), test::at(2026, 12, 10, 10, 30));
    world.feed.setEvents({review, planning});
    const std::unique_ptr<AppState> state = AppState::makeForTesting();
    state->setMacOn(true);
    const JoinOpener::UrlOpener savedOpener = JoinOpener::urlOpener();
    const auto restoreOpener = qScopeGuard([&savedOpener] { JoinOpener::urlOpener() = savedOpener; });
    JoinOpener::urlOpener() = [](const QUrl &, const std::function<void(bool)> &done) { done(true); };
    JoinOpener::join(*review.join, QUrl(review.join->url), review.start);
    QVERIFY(JoinOpener::joined(*review.join, review.start));

    PanelView view(world.feed, *state, [] {});
    view.move(100, 60);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view, test::mustComeMs));
    const QPointer<QWidget> cardAtOpening = view.section(QStringLiteral("TimelineCard"));
    QVERIFY(cardAtOpening);

    // The clock moves on and the panel's tick comes, the panel still open: the timeline's card is made
    // again (the one it had goes once the loop turns).
    now = now.addSecs(seconds);
    view.tick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!cardAtOpening);
    auto *strip = qobject_cast<WeekStrip *>(view.section(QStringLiteral("WeekStrip")));
    auto *row = qobject_cast<NextRow *>(view.section(QStringLiteral("NextRow")));
    auto *card = qobject_cast<TimelineCard *>(view.section(QStringLiteral("TimelineCard")));
    QWidget *quickAdd = view.section(QStringLiteral("QuickAddRow"));
    QVERIFY(strip && row && card && quickAdd);
    QVERIFY(row->joinButton());
    QCOMPARE(row->joinButton()->text(), join);

    // The panel as it reads.
    QList<QWidget *> expected;
    expected << strip->previousButton();
    for (PanelButton *cell : strip->cells())
        expected << cell;
    expected << strip->nextButton() << row->eventButton() << row->joinButton();
    // Each block, then its Join when it has one (a meeting that ended has none).
    QCOMPARE(card->blockButtons().size(), 2);
    for (PanelButton *block : card->blockButtons()) {
        expected << block;
        for (PanelButton *joinButton : card->joinButtons())
            if (joinButton->accessibleName() == QStringLiteral("Join %1 on Meet").arg(block->text()))
                expected << joinButton;
    }
    QCOMPARE(expected.size(), 9 + 2 + 2 + card->joinButtons().size());
    for (PanelButton *more : card->moreButtons())
        expected << more;
    expected << quickAdd;
    for (const char *key : {"Open Tessel Calendar", "Feedback", "Quit", "gear"})
        expected << view.footer()->button(QString::fromLatin1(key));
    QVERIFY(!expected.contains(nullptr));

    // Tab from the opening (the view has the keyboard and no control its ring) through the whole panel
    // and round to its first control again.
    view.setFocus(Qt::PopupFocusReason);
    QCOMPARE(QApplication::focusWidget(), &view);
    QList<QWidget *> walked;
    for (int i = 0; i <= expected.size(); ++i) {
        QTest::keyClick(view.windowHandle(), Qt::Key_Tab);
        walked << QApplication::focusWidget();
    }
    QList<QWidget *> round = expected;
    round << expected.first();
    QVERIFY2(walked == round, qPrintable(QStringLiteral("Tab walked:\n  %1\nThe panel reads:\n  %2")
                                             .arg(tabOrderNames(walked), tabOrderNames(round))));
    QCOMPARE(view.focusOrder(), expected);
}

QTEST_MAIN(gui_PanelTabOrder)
#include "gui_PanelTabOrder.moc"
