#include "kits/diagnostics/Stats.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/feed/FeedTestWorld.h"
#include "menubar/kit/EventRow.h"
#include "menubar/kit/PressStyle.h"
#include "menubar/panel/DayAgenda.h"
#include "menubar/panel/MonthCard.h"
#include "menubar/panel/NextMeetingCard.h"
#include "menubar/panel/NextRow.h"
#include "menubar/panel/PanelActions.h"
#include "menubar/panel/PanelButton.h"
#include "menubar/panel/PanelFooter.h"
#include "menubar/panel/PanelView.h"
#include "menubar/panel/TimelineCard.h"
#include "menubar/panel/WeekStrip.h"
#include "menubar/presence/AppState.h"
#include "menubar/shell/PanelWindow.h"
#include "platform/Defaults.h"
#include "support/ClockWorld.h"
#include "support/JoinCatcher.h"
#include "support/PanelTestKit.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>

using namespace tessel;
using namespace tessel::menubar;

// Return in the tray panel acts on the control that has the focus, as Space does: the panel in its
// window, opened as the tray opens it (the view itself holding the focus), walked by Tab to a control,
// and the key pressed there as the keyboard sends it, through the window. Only the next meeting's own
// card, and the view with no control focused, join the next meeting on Return.
class tst_PanelReturnKey : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::pinClockWorld(); }
    void init() { test::resetPanelTest(); }
    void keyActsOnTheFocusedControl_data();
    void keyActsOnTheFocusedControl();
};

namespace {
const QString returnKeyNextUrl = QStringLiteral("https://meet.example.com/review");
const QString returnKeyLaterUrl = QStringLiteral("https://meet.example.com/planning");

// The day button of `cells` that shows the `day`th of the month.
QWidget *returnKeyDay(const QList<PanelButton *> &cells, const QList<QDateTime> &days, int day)
{
    for (int i = 0; i < cells.size() && i < days.size(); ++i)
        if (days.at(i).date().day() == day && days.at(i).date().month() == 12) return cells.at(i);
    return nullptr;
}

// The control the row names, in the panel as it shows now.
QWidget *returnKeyStop(PanelView &view, const QString &stop)
{
    if (stop == QLatin1String("view")) return &view;
    if (stop == QLatin1String("quit")) return view.footer()->button(QStringLiteral("Quit"));
    if (auto *row = qobject_cast<NextRow *>(view.section(QStringLiteral("NextRow")))) {
        if (stop == QLatin1String("next row")) return row->eventButton();
        if (stop == QLatin1String("next join")) return row->joinButton();
    }
    if (auto *card = qobject_cast<NextMeetingCard *>(view.section(QStringLiteral("NextMeetingCard"))))
        if (stop == QLatin1String("next join")) return card->joinButton();
    if (auto *strip = qobject_cast<WeekStrip *>(view.section(QStringLiteral("WeekStrip")))) {
        if (stop == QLatin1String("day 12")) return returnKeyDay(strip->cells(), strip->cellDays(), 12);
        if (stop == QLatin1String("previous")) return strip->previousButton();
    }
    if (auto *month = qobject_cast<MonthCard *>(view.section(QStringLiteral("MonthCard"))))
        if (stop == QLatin1String("day 12")) return returnKeyDay(month->cells(), month->cellDays(), 12);
    if (stop == QLatin1String("later join")) {
        if (auto *timeline = qobject_cast<TimelineCard *>(view.section(QStringLiteral("TimelineCard"))))
            for (PanelButton *join : timeline->joinButtons())
                if (join->accessibleName().contains(QStringLiteral("Planning"))) return join;
        if (auto *agenda = qobject_cast<DayAgenda *>(view.section(QStringLiteral("DayAgenda"))))
            for (EventRow *row : agenda->rows())
                if (row->event().title == QLatin1String("Planning")) return row->joinButton();
    }
    return nullptr;
}
} // namespace

void tst_PanelReturnKey::keyActsOnTheFocusedControl_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<int>("key");
    // What came of the key: "join <address>", "pick <day>", "quit", "open" (the meeting in the calendar).
    QTest::addColumn<QStringList>("happened");
    const int ret = Qt::Key_Return;
    const int space = Qt::Key_Space;
    const QString joinNext = QStringLiteral("join ") + returnKeyNextUrl;
    const QString joinLater = QStringLiteral("join ") + returnKeyLaterUrl;
    // Today is Thursday the 10th; the next meeting (Review) starts at 9:05, Planning at 11:00.
    for (const int key : {ret, space}) {
        const QString name = key == ret ? QStringLiteral("Return") : QStringLiteral("Space");
        QTest::addRow("%s on a later meeting's Join joins that meeting", qPrintable(name))
            << "timeline"
            << "later join" << key << QStringList{joinLater};
        QTest::addRow("%s on a day picks it", qPrintable(name))
            << "timeline"
            << "day 12" << key << QStringList{"pick 2026-12-12"};
        QTest::addRow("%s on the previous week's arrow goes back a week", qPrintable(name))
            << "timeline"
            << "previous" << key << QStringList{"pick 2026-12-03"};
        QTest::addRow("%s on Quit quits", qPrintable(name)) << "timeline"
                                                            << "quit" << key << QStringList{"quit"};
        QTest::addRow("%s on the next meeting's Join joins it", qPrintable(name))
            << "timeline"
            << "next join" << key << QStringList{joinNext};
        QTest::addRow("%s on a later Join of the month layout's agenda", qPrintable(name))
            << "month"
            << "later join" << key << QStringList{joinLater};
        QTest::addRow("%s on a day of the month card", qPrintable(name))
            << "month"
            << "day 12" << key << QStringList{"pick 2026-12-12"};
        QTest::addRow("%s on Quit in the month layout", qPrintable(name))
            << "month"
            << "quit" << key << QStringList{"quit"};
        QTest::addRow("%s on the next meeting card's Join", qPrintable(name))
            << "month"
            << "next join" << key << QStringList{joinNext};
    }
    QTest::addRow("Enter on a day picks it")
        << "timeline"
        << "day 12" << int(Qt::Key_Enter) << QStringList{"pick 2026-12-12"};
    // The next meeting's own row: Return joins it, Space opens it in the calendar as a click does.
    QTest::addRow("Return on the next meeting row joins the next meeting")
        << "timeline"
        << "next row" << ret << QStringList{joinNext};
    QTest::addRow("Space on the next meeting row opens it") << "timeline"
                                                            << "next row" << space << QStringList{"open"};
    // As the panel opens, no control has the focus: Return joins the next meeting.
    QTest::addRow("Return on no control joins the next meeting") << "timeline"
                                                                 << "view" << ret << QStringList{joinNext};
    QTest::addRow("Return on no control in the month layout") << "month"
                                                              << "view" << ret << QStringList{joinNext};
    QTest::addRow("Space on no control does nothing") << "timeline"
                                                      << "view" << space << QStringList{};
}

void tst_PanelReturnKey::keyActsOnTheFocusedControl()
{
    QFETCH(QString, layout);
    QFETCH(QString, stop);
    QFETCH(int, key);
    QFETCH(QStringList, happened);
    test::FeedWorld world;
    const QDateTime now = test::at(2026, 12, 10, 9, 0);
    world.now = now;
    Defaults::standard().setValue(QStringLiteral("menubar.panel"), layout);
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("ada@example.com"), 4102444800.0);
    world.feed.setSignIn(SignIn::signedIn(QStringLiteral("ada@example.com")));
    DayEvent next = test::ev(QStringLiteral("Review"), now.addSecs(300), now.addSecs(2100));
    next.join = JoinLink{returnKeyNextUrl, QStringLiteral("Meet")};
    DayEvent later = test::ev(QStringLiteral("Planning"), now.addSecs(7200), now.addSecs(9000));
    later.join = JoinLink{returnKeyLaterUrl, QStringLiteral("Meet")};
    world.feed.setEvents({next, later});
    const std::unique_ptr<AppState> state = AppState::makeForTesting();
    test::JoinCatcher joins;
    // Quit is caught here: the test process goes on.
    int quits = 0;
    const std::function<void()> savedQuit = PanelActions::quitAction();
    PanelActions::quitAction() = [&quits] { ++quits; };
    const auto restoreQuit = qScopeGuard([&savedQuit] { PanelActions::quitAction() = savedQuit; });

    // The panel as the tray opens it: the view in the popup window, the view holding the focus.
    PanelWindow window(false);
    auto *view = new PanelView(world.feed, *state, [&window] { window.hide(); });
    window.setView(view);
    window.resize(window.panelSize(2000));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    view->setFocus(Qt::PopupFocusReason);
    QCOMPARE(QApplication::focusWidget(), view);
    const QDateTime pickedBefore = view->picked();
    Stats::clearRecorded();

    // Tab from the opening to the control, as a person would.
    QWidget *target = returnKeyStop(*view, stop);
    QVERIFY2(target, qPrintable(stop));
    QWindow *keyboard = window.windowHandle();
    QVERIFY(keyboard);
    for (qsizetype tabs = 0; QApplication::focusWidget() != target; ++tabs) {
        QVERIFY2(tabs <= view->focusOrder().size(),
                 qPrintable(stop + QStringLiteral(": Tab never reached it")));
        QTest::keyClick(keyboard, Qt::Key_Tab);
    }
    QVERIFY(joins.opened.isEmpty());

    QTest::keyClick(keyboard, Qt::Key(key));

    QStringList seen;
    for (const QUrl &url : std::as_const(joins.opened))
        seen << QStringLiteral("join ") + url.toString();
    if (view->picked() != pickedBefore)
        seen << QStringLiteral("pick ") + view->picked().date().toString(Qt::ISODate);
    for (int i = 0; i < quits; ++i)
        seen << QStringLiteral("quit");
    if (Stats::recorded().contains(QStringLiteral("panel.event"))) seen << QStringLiteral("open");
    QCOMPARE(seen, happened);
    // A join leaves the panel; Quit leaves it to the quit sequence, a day keeps it open.
    QCOMPARE(window.isVisible(), !seen.join(QLatin1Char(' ')).startsWith(QStringLiteral("join")) &&
                                     !seen.contains(QStringLiteral("open")));
}

QTEST_MAIN(tst_PanelReturnKey)
#include "tst_PanelReturnKey.moc"
