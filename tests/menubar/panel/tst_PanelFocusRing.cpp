#include "menubar/feed/CalendarFeed.h"
#include "menubar/feed/FeedTestWorld.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/kit/Theme.h"
#include "menubar/panel/MonthCard.h"
#include "menubar/panel/MonthGridModel.h"
#include "menubar/panel/NextMeetingCard.h"
#include "menubar/panel/NextRow.h"
#include "menubar/panel/PanelButton.h"
#include "menubar/panel/PanelFooter.h"
#include "menubar/panel/PanelView.h"
#include "menubar/panel/WeekStrip.h"
#include "menubar/presence/AppState.h"
#include "platform/Defaults.h"
#include "support/ClockWorld.h"
#include "support/PanelTestKit.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <cmath>

using namespace tessel;
using namespace tessel::menubar;

// The keyboard's walk through the tray panel: every control Tab reaches shows the focus ring, seen
// apart from its face: on the Join capsules and the sign-in button filled in the accent, on today's
// filled day and on the picked day's accent outline as on any other control.
class tst_PanelFocusRing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::pinClockWorld(); }
    void init() { test::resetPanelTest(); }
    void everyControlTabReachesShowsTheRing_data();
    void everyControlTabReachesShowsTheRing();
};

namespace {
qreal focusRingDistance(const QColor &a, const QColor &b)
{
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

// The pixels of `area` that the focus changed clearly (further than `clear`) between the two pictures.
int focusRingChanged(const QImage &off, const QImage &on, const QRect &area, qreal clear)
{
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (focusRingDistance(off.pixelColor(x, y), on.pixelColor(x, y)) > clear) ++changed;
    return changed;
}

// The day button of `cells` that shows `day`.
QWidget *focusRingDay(const QList<PanelButton *> &cells, const QList<QDateTime> &days, const QDate &day)
{
    for (int i = 0; i < cells.size() && i < days.size(); ++i)
        if (days.at(i).date() == day) return cells.at(i);
    return nullptr;
}
} // namespace

void tst_PanelFocusRing::everyControlTabReachesShowsTheRing_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("pickedDay");
    QTest::addColumn<bool>("signedIn");
    // Today is the 10th: filled; the picked day, when another, outlined in the accent.
    QTest::addRow("month layout, today picked") << "month" << 10 << true;
    QTest::addRow("month layout, the 20th picked") << "month" << 20 << true;
    QTest::addRow("timeline layout, today picked") << "timeline" << 10 << true;
    QTest::addRow("timeline layout, the 11th picked") << "timeline" << 11 << true;
    // The keyring refused the session: the panel asks for a sign-in with a button filled in the accent.
    QTest::addRow("signed out, month layout") << "month" << 10 << false;
    QTest::addRow("signed out, timeline layout") << "timeline" << 11 << false;
}

void tst_PanelFocusRing::everyControlTabReachesShowsTheRing()
{
    QFETCH(QString, layout);
    QFETCH(int, pickedDay);
    QFETCH(bool, signedIn);
    test::FeedWorld world;
    const QDateTime now = test::at(2026, 12, 10, 9, 0);
    world.now = now;
    Defaults::standard().setValue(QStringLiteral("menubar.panel"), layout);
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("ada@example.com"), 4102444800.0);
    world.feed.setSignIn(signedIn ? SignIn::signedIn(QStringLiteral("ada@example.com"))
                                  : SignIn::refused(QStringLiteral("The keyring is locked.")));
    // The next meeting soon, with a link (its Join filled in the accent), and one later today.
    DayEvent next = test::ev(QStringLiteral("Review"), now.addSecs(300), now.addSecs(2100));
    next.join = JoinLink{QStringLiteral("https://meet.example.com/review"), QStringLiteral("Meet")};
    DayEvent later = test::ev(QStringLiteral("Planning"), now.addSecs(7200), now.addSecs(9000));
    later.join = JoinLink{QStringLiteral("https://meet.example.com/planning"), QStringLiteral("Meet")};
    world.feed.setEvents({next, later});
    // Alerts off on this computer: the footer's "Turn on", filled in the accent too.
    const std::unique_ptr<AppState> state = AppState::makeForTesting();
    state->setMacOn(false);

    PanelView view(world.feed, *state, [] {});
    const QDate picked(2026, 12, pickedDay);
    view.setPicked(MonthGridModel::startOfDay(picked.startOfDay()));
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view, tessel::test::mustComeMs));
    // Signed out, the alerts say nothing yet: the footer has no notice.
    QCOMPARE(view.footer()->showsNotice(), signedIn);

    // The controls the brief of this walk is about are among those Tab reaches.
    const QList<QWidget *> order = view.focusOrder();
    QList<QWidget *> named;
    if (!signedIn) named << view.findChild<GoldButton *>(QStringLiteral("signInButton"));
    if (layout == QLatin1String("month") && signedIn) {
        auto *card = qobject_cast<NextMeetingCard *>(view.section(QStringLiteral("NextMeetingCard")));
        QVERIFY(card && card->joinButton());
        named << card->joinButton();
        auto *month = qobject_cast<MonthCard *>(view.section(QStringLiteral("MonthCard")));
        QVERIFY(month);
        named << focusRingDay(month->cells(), month->cellDays(), picked)
              << focusRingDay(month->cells(), month->cellDays(), now.date());
    } else if (layout == QLatin1String("month")) {
        auto *month = qobject_cast<MonthCard *>(view.section(QStringLiteral("MonthCard")));
        QVERIFY(month);
        named << focusRingDay(month->cells(), month->cellDays(), now.date());
    } else {
        auto *strip = qobject_cast<WeekStrip *>(view.section(QStringLiteral("WeekStrip")));
        QVERIFY(strip);
        named << focusRingDay(strip->cells(), strip->cellDays(), picked)
              << focusRingDay(strip->cells(), strip->cellDays(), now.date());
        if (signedIn && pickedDay == now.date().day()) {
            auto *row = qobject_cast<NextRow *>(view.section(QStringLiteral("NextRow")));
            QVERIFY(row && row->joinButton());
            named << row->joinButton();
        }
    }
    if (signedIn) named << view.footer()->button(QStringLiteral("Turn on"));
    for (QWidget *control : std::as_const(named)) {
        QVERIFY(control);
        QVERIFY2(order.contains(control), qPrintable(control->accessibleName()));
    }

    // Clearly changed: two thirds of the way from the panel's ground to the ring's accent, along at least
    // a quarter of the control's outline (the ring runs all round it; where it meets an outline of the
    // accent around the control, a meeting's block around its Join, it shows less).
    const Theme::Scheme scheme(view);
    const qreal clear = focusRingDistance(Theme::accent(), Theme::ground()) * 2 / 3;
    // As the panel opens: the view itself has the keyboard, and no control its ring.
    view.setFocus(Qt::PopupFocusReason);
    QCOMPARE(QApplication::focusWidget(), &view);
    const QImage off = view.grab().toImage();
    QTest::keyClick(&view, Qt::Key_Tab);
    for (QWidget *expected : order) {
        QWidget *focused = QApplication::focusWidget();
        QCOMPARE(focused, expected);
        const QImage on = view.grab().toImage();
        const QRect area(focused->mapTo(&view, QPoint(0, 0)), focused->size());
        const int changed = focusRingChanged(off, on, area, clear);
        const QString name =
            focused->accessibleName().isEmpty() ? focused->objectName() : focused->accessibleName();
        const int outline = 2 * (area.width() + area.height());
        QVERIFY2(changed >= outline / 4,
                 qPrintable(QStringLiteral("%1: the focus changed %2 pixels clearly, fewer than %3")
                                .arg(name)
                                .arg(changed)
                                .arg(outline / 4)));
        QTest::keyClick(focused, Qt::Key_Tab);
    }
}

QTEST_MAIN(tst_PanelFocusRing)
#include "tst_PanelFocusRing.moc"
