#include "menubar/feed/CalendarFeed.h"
#include "menubar/feed/FeedTestWorld.h"
#include "menubar/kit/FocusRing.h"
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
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "support/ClockWorld.h"
#include "support/PanelTestKit.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QScopeGuard>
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
    void pickedDayAndFocusedDayLookApart_data();
    void pickedDayAndFocusedDayLookApart();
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

// The colour most pixels of `area` carry: a day's fill, around its number and dots.
QColor focusRingFill(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb most = 0;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > best) {
            best = it.value();
            most = it.key();
        }
    return QColor(most);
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

void tst_PanelFocusRing::pickedDayAndFocusedDayLookApart_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("dark");
    QTest::addRow("week strip, light") << "timeline" << false;
    QTest::addRow("week strip, dark") << "timeline" << true;
    QTest::addRow("month card, light") << "month" << false;
    QTest::addRow("month card, dark") << "month" << true;
}

void tst_PanelFocusRing::pickedDayAndFocusedDayLookApart()
{
    // The picked day (the 11th) and the day the keyboard's focus is on (the 12th): the focus draws its
    // ring round a day as round any control, the picked day its soft fill inside its outline, so the
    // two are told apart by their faces and not only by an accent outline each.
    QFETCH(QString, layout);
    QFETCH(bool, dark);
    test::FeedWorld world;
    const QDateTime now = test::at(2026, 12, 10, 9, 0);
    world.now = now;
    Appearance::shared().setOverride(dark);
    const auto restore = qScopeGuard([] { Appearance::shared().setOverride(std::nullopt); });
    Defaults::standard().setValue(QStringLiteral("menubar.panel"), layout);
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("ada@example.com"), 4102444800.0);
    world.feed.setSignIn(SignIn::signedIn(QStringLiteral("ada@example.com")));
    const std::unique_ptr<AppState> state = AppState::makeForTesting();
    PanelView view(world.feed, *state, [] {});
    view.setPicked(MonthGridModel::startOfDay(QDate(2026, 12, 11).startOfDay()));
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view, tessel::test::mustComeMs));

    QWidget *picked = nullptr;
    QWidget *focused = nullptr;
    if (auto *strip = qobject_cast<WeekStrip *>(view.section(QStringLiteral("WeekStrip")))) {
        picked = focusRingDay(strip->cells(), strip->cellDays(), QDate(2026, 12, 11));
        focused = focusRingDay(strip->cells(), strip->cellDays(), QDate(2026, 12, 12));
    } else if (auto *month = qobject_cast<MonthCard *>(view.section(QStringLiteral("MonthCard")))) {
        picked = focusRingDay(month->cells(), month->cellDays(), QDate(2026, 12, 11));
        focused = focusRingDay(month->cells(), month->cellDays(), QDate(2026, 12, 12));
    }
    QVERIFY(picked && focused);
    // Tab walks to the 12th, as a person would from the panel's opening.
    view.setFocus(Qt::PopupFocusReason);
    for (qsizetype tabs = 0; QApplication::focusWidget() != focused; ++tabs) {
        QVERIFY(tabs <= view.focusOrder().size());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    const QImage image = view.grab().toImage();
    // The faces inside the ring's room (its width and gap) on every side.
    const int inset = int(std::ceil(FocusRing::width + FocusRing::gap)) + 2;
    const auto face = [&view, inset](QWidget *day) {
        return QRect(day->mapTo(&view, QPoint(0, 0)), day->size()).adjusted(inset, inset, -inset, -inset);
    };
    const Theme::Scheme scheme(view);
    const QColor pickedFill = focusRingFill(image, face(picked));
    const QColor focusedFill = focusRingFill(image, face(focused));
    const QColor soft = Theme::accentSoft();
    QVERIFY2(focusRingDistance(pickedFill, soft) < 6,
             qPrintable(QStringLiteral("the picked day is %1, not the soft accent %2")
                            .arg(pickedFill.name(), soft.name())));
    QVERIFY2(focusRingDistance(focusedFill, soft) > 20,
             qPrintable(QStringLiteral("the focused day is %1, as the picked day").arg(focusedFill.name())));
    // The focused day shows the ring, the picked day only its thinner outline: the ring's accent runs
    // along the focused day's whole edge.
    const QRect edge(focused->mapTo(&view, QPoint(0, 0)), focused->size());
    const QColor ring = QColor(image.pixel(edge.center().x(), edge.top() + 1));
    QVERIFY2(focusRingDistance(ring, Theme::accent()) < 40, qPrintable(ring.name()));
}

QTEST_MAIN(tst_PanelFocusRing)
#include "tst_PanelFocusRing.moc"
