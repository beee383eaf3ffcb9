#include "calendar/home/AgendaList.h"
#include "calendar/home/BannerButton.h"
#include "calendar/home/BannerStrip.h"
#include "calendar/home/EmptyDay.h"
#include "calendar/home/EventRow.h"
#include "calendar/home/HomeButton.h"
#include "calendar/home/HomeState.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/rules/CombineIdentical.h"
#include "calendar/shell/MoreButton.h"
#include "platform/Defaults.h"

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeEvent;
using test::HomeWorld;

namespace {
// An event at 9:00 on each of `days` days from `first`, every third day with an all-day banner too.
void writeDays(const HomeWorld &world, const QDate &first, int days)
{
    for (int i = 0; i < days; ++i) {
        const QDate day = first.addDays(i);
        const QDateTime nine(day, QTime(9, 0), QTimeZone("Europe/Berlin"));
        world.write(
            {QStringLiteral("e%1").arg(i), QStringLiteral("Meeting %1").arg(i), nine, nine.addSecs(3600)});
        if (i % 3 == 0)
            world.write({QStringLiteral("b%1").arg(i), QStringLiteral("Banner %1").arg(i), nine,
                         nine.addDays(1), true});
    }
}

// Today (11 March) crowded: `allDay` all-day events of distinct titles, `copies` copies of one meeting
// at 10:00 (the switch that folds identical copies turned off, as a sync loop's copies escape it), and
// with `ticks` 96 one-second events every day from 1 March; around them an ordinary meeting at 9:00
// each day from 9 to 20 March.
void writeCrowd(const HomeWorld &world, int allDay, int copies, bool ticks)
{
    for (int d = 9; d <= 20; ++d)
        world.write({QStringLiteral("standup%1").arg(d), QStringLiteral("Standup"), berlin(2026, 3, d, 9),
                     berlin(2026, 3, d, 9, 15)});
    for (int i = 0; i < allDay; ++i)
        world.write({QStringLiteral("holiday%1").arg(i),
                     QStringLiteral("Holiday %1").arg(i, 4, 10, QLatin1Char('0')), berlin(2026, 3, 11),
                     berlin(2026, 3, 12), true});
    if (copies > 0) Defaults::standard().setValue(CombineIdentical::key(), false);
    for (int i = 0; i < copies; ++i)
        world.write({QStringLiteral("copy%1").arg(i), QStringLiteral("Weekly sync"), berlin(2026, 3, 11, 10),
                     berlin(2026, 3, 11, 11)});
    for (int i = 0; ticks && i < 96; ++i) {
        const QDateTime start = berlin(2026, 3, 1).addSecs(i * 900);
        world.write({QStringLiteral("tick%1").arg(i), QStringLiteral("Tick"), start, start.addSecs(1), false,
                     QStringLiteral("RRULE:FREQ=DAILY\n")});
    }
}

// The widgets of a kind the list holds now.
template <typename T> int made(const AgendaList &list)
{
    return int(list.viewport()->findChildren<T *>().size());
}

// A list shown at a phone's size over its own state.
struct ShownList
{
    ShownList(HomeWorld &world, int width = 420, int height = 800) : state(world.makeStore(), &world.invites)
    {
        list.resize(width, height);
        list.show();
        exposed = QTest::qWaitForWindowExposed(&list, tessel::test::mustComeMs);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Where a row's top sits in the view now.
    int screenTop(const QString &id) const { return list.rowTop(id).value_or(-100000) - list.offset(); }

    HomeState state;
    AgendaList list{state};
    bool exposed = false;
};

// A wheel turned over the list, as the person's hand gives it to the list's view.
void wheel(AgendaList &list, QPoint pixels, QPoint angle, Qt::ScrollPhase phase = Qt::NoScrollPhase)
{
    QWidget *target = list.viewport();
    QWheelEvent event(QPointF(100, 100), target->mapToGlobal(QPointF(100, 100)), pixels, angle, Qt::NoButton,
                      Qt::NoModifier, phase, false);
    QCoreApplication::sendEvent(target, &event);
}
} // namespace

class tst_AgendaList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void rowsInOrder();
    void centresOnNowAndMakesRowsLazily();
    void daysInsertedAboveDoNotMove();
    void handScrollFollowsAndWidens();
    void nowVisibilityFollowsTheLine();
    void landsOnAPickedDay();
    void tapsOpenAndAdd();
    void pullToRefresh();
    void crowdedDaysMakeWidgetsNearTheViewOnly_data();
    void crowdedDaysMakeWidgetsNearTheViewOnly();
    void moreShowsTheDaysOtherBanners();
};

void tst_AgendaList::rowsInOrder()
{
    HomeWorld world;
    world.write({"standup", "Standup", berlin(2026, 3, 11, 9), berlin(2026, 3, 11, 9, 15)});
    world.write({"trip", "Trip", berlin(2026, 3, 13), berlin(2026, 3, 15), true});
    HomeState state(world.makeStore(), &world.invites);
    QStringList ids;
    for (const AgendaList::Item &item : AgendaList::items(state.days()))
        ids << (item.kind == AgendaList::Item::Kind::event
                    ? QStringLiteral("event:") + item.occurrence().title
                    : item.id);
    QCOMPARE(ids, (QStringList{"day|20260311", "offer|20260311", "dupes|20260311", "event:Standup", "now",
                               "day|20260313", "ban|20260313", "day|20260314", "ban|20260314", "spacer"}));
    QVERIFY(AgendaList::items({}).isEmpty());
}

void tst_AgendaList::centresOnNowAndMakesRowsLazily()
{
    HomeWorld world;
    writeDays(world, QDate(2026, 2, 26), 60);
    ShownList shown(world);
    QVERIFY(shown.exposed);
    QTRY_VERIFY(shown.list.rowWidget(QStringLiteral("now")));
    // The now row's 40% point meets the view's 40% point.
    QWidget *now = shown.list.rowWidget(QStringLiteral("now"));
    const qreal nowPoint = shown.screenTop(QStringLiteral("now")) + 0.4 * now->height();
    QTRY_VERIFY(qAbs(nowPoint - 0.4 * shown.list.viewport()->height()) <= 1);
    QVERIFY(now->isVisible());
    // Far rows are not made.
    QVERIFY(!shown.list.rowWidget(QStringLiteral("day|20260426")));
    QVERIFY(!shown.list.rowWidget(QStringLiteral("day|20260226")));
    int made = 0;
    for (const AgendaList::Item &item : shown.list.rows())
        made += shown.list.rowWidget(item.id) != nullptr;
    QVERIFY(made < shown.list.rows().size() / 3);
    // The visible targets are listed in order, the now row among them.
    QVERIFY(shown.list.visibleIDs().contains(QStringLiteral("now")));
    QVERIFY(!shown.list.visibleIDs().contains(QStringLiteral("offer|20260311")));
}

void tst_AgendaList::daysInsertedAboveDoNotMove()
{
    HomeWorld world;
    writeDays(world, QDate(2026, 3, 9), 20);
    ShownList shown(world);
    QTRY_VERIFY(shown.list.rowWidget(QStringLiteral("now")));
    shown.list.scrollTo(QStringLiteral("day|20260316"), HomeState::topAnchor, false);
    QCOMPARE(shown.screenTop(QStringLiteral("day|20260316")), 0);
    const int before = shown.list.rowTop(QStringLiteral("day|20260316")).value();
    // Three busy days appear above what is shown.
    for (int d : {1, 2, 3})
        world.write({QStringLiteral("early%1").arg(d), QStringLiteral("Early"), berlin(2026, 3, d, 8),
                     berlin(2026, 3, d, 9)});
    const qint64 count = world.store->loadCount();
    world.store->ensureWindow(berlin(2026, 3, 1));
    QVERIFY(world.waitForLoad(count));
    QTRY_VERIFY(shown.list.rowTop(QStringLiteral("day|20260301")).has_value());
    QVERIFY(shown.list.rowTop(QStringLiteral("day|20260316")).value() > before);
    QCOMPARE(shown.screenTop(QStringLiteral("day|20260316")), 0);
}

void tst_AgendaList::handScrollFollowsAndWidens()
{
    HomeWorld world;
    // Three listed days only: all three headers are on screen at once.
    world.write({"a", "A", berlin(2026, 3, 12, 9), berlin(2026, 3, 12, 10)});
    world.write({"b", "B", berlin(2026, 3, 13, 9), berlin(2026, 3, 13, 10)});
    ShownList shown(world);
    const QDateTime start = berlin(2026, 3, 11).addDays(-14);
    const QDateTime end = berlin(2026, 3, 11).addDays(75);
    // The last header asks at once for the day before the window's end; the first waits for a hand scroll.
    QTRY_COMPARE(world.store->windowEnd(), end.addDays(74));
    QCOMPARE(world.store->windowStart(), start);
    QVERIFY(!shown.state.userScrolled());

    wheel(shown.list, {}, {0, -120});
    QVERIFY(shown.state.userScrolled());
    QVERIFY(shown.state.following());
    // The first header is still in view, but it already came into view: it asks only when it comes
    // into view again.
    shown.list.verticalScrollBar()->setValue(shown.list.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    shown.list.verticalScrollBar()->setValue(0);
    QTRY_COMPARE(world.store->windowStart(), start.addDays(-45));
}

void tst_AgendaList::nowVisibilityFollowsTheLine()
{
    HomeWorld world;
    writeDays(world, QDate(2026, 3, 9), 30);
    ShownList shown(world);
    QTRY_VERIFY(shown.state.nowVisible());
    QTRY_VERIFY(shown.list.rowWidget(QStringLiteral("now")));
    const int nowHeight = shown.list.rowWidget(QStringLiteral("now"))->height();
    const int nowTop = shown.list.rowTop(QStringLiteral("now")).value();
    // Scrolled until less than half of the line shows at the top: out of view.
    shown.list.verticalScrollBar()->setValue(nowTop + nowHeight / 2 + 2);
    QTRY_VERIFY(!shown.state.nowVisible());
    QCOMPARE(shown.state.toastInset(), HomeState::toastInsetNowHidden);
    shown.list.verticalScrollBar()->setValue(nowTop + nowHeight / 2 - 2);
    QTRY_VERIFY(shown.state.nowVisible());
    QCOMPARE(shown.state.toastInset(), HomeState::toastInsetNowVisible);
}

void tst_AgendaList::landsOnAPickedDay()
{
    HomeWorld world;
    writeDays(world, QDate(2026, 3, 9), 40);
    ShownList shown(world);
    shown.state.pick(berlin(2026, 4, 2, 12));
    // With the spring (no stepping here: it runs on its own clock) the day's header reaches the top.
    QTRY_COMPARE(shown.screenTop(QStringLiteral("day|20260402")), 0);
    // A hand scroll after it makes the top day the focus.
    wheel(shown.list, {}, {0, -240});
    QTRY_COMPARE(shown.state.focus().date(), QDate(2026, 4, 3));
}

void tst_AgendaList::tapsOpenAndAdd()
{
    HomeWorld world;
    world.write({"trip", "Trip", berlin(2026, 3, 11), berlin(2026, 3, 12), true});
    world.write({"review", "Review", berlin(2026, 3, 11, 15), berlin(2026, 3, 11, 16)});
    ShownList shown(world);
    QTRY_VERIFY(shown.list.rowWidget(QStringLiteral("ban|20260311")));
    auto *strip = qobject_cast<BannerStrip *>(shown.list.rowWidget(QStringLiteral("ban|20260311")));
    QVERIFY(strip);
    QTest::mouseClick(strip->banners().first(), Qt::LeftButton);
    QCOMPARE(shown.state.selected()->title, QStringLiteral("Trip"));
    EventRow *review = nullptr;
    for (const AgendaList::Item &item : shown.list.rows()) {
        if (item.kind == AgendaList::Item::Kind::event)
            review = qobject_cast<EventRow *>(shown.list.rowWidget(item.id));
    }
    QVERIFY(review);
    QTest::mouseClick(review, Qt::LeftButton, {}, QPoint(200, 10));
    QCOMPARE(shown.state.selected()->title, QStringLiteral("Review"));
    QCOMPARE(world.counted(), (QStringList{"event.open", "event.open"}));

    // A picked bare day shows its card; its Add asks for an event on that day with no text.
    shown.state.pick(berlin(2026, 3, 20, 16));
    QTRY_VERIFY(qobject_cast<EmptyDay *>(shown.list.rowWidget(QStringLiteral("empty|20260320"))));
    auto *card = qobject_cast<EmptyDay *>(shown.list.rowWidget(QStringLiteral("empty|20260320")));
    QTRY_VERIFY(card->isVisible());
    QTest::mouseClick(card->addButton(), Qt::LeftButton);
    QCOMPARE(shown.state.adding()->day, berlin(2026, 3, 20));
    QCOMPARE(shown.state.adding()->text, QString());
}

void tst_AgendaList::pullToRefresh()
{
    HomeWorld world;
    world.write({"a", "A", berlin(2026, 3, 12, 9), berlin(2026, 3, 12, 10)});
    ShownList shown(world);
    shown.list.verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    // Wheel notches past the top never refresh.
    for (int i = 0; i < 5; ++i)
        wheel(shown.list, {}, {0, 120});
    QVERIFY(!world.counted().contains(QStringLiteral("agenda.refresh")));
    // A touchpad pull past the top does, once.
    const qint64 count = world.store->loadCount();
    wheel(shown.list, {0, 40}, {0, 40}, Qt::ScrollBegin);
    wheel(shown.list, {0, 40}, {0, 40}, Qt::ScrollUpdate);
    QVERIFY(shown.list.refreshing());
    wheel(shown.list, {0, 40}, {0, 40}, Qt::ScrollUpdate);
    QTRY_VERIFY(!shown.list.refreshing());
    QVERIFY(world.store->loadCount() > count);
    QCOMPARE(world.counted().count(QStringLiteral("agenda.refresh")), 1);
}

void tst_AgendaList::crowdedDaysMakeWidgetsNearTheViewOnly_data()
{
    QTest::addColumn<int>("allDay");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("ticks");
    QTest::addColumn<QStringList>("todayBanners"); // today's banner rows: their ids and banner counts
    QTest::addColumn<int>("todayRows");            // today's event rows
    QTest::addRow("2,000 all-day events today")
        << 2000 << 0 << false << QStringList{"ban|20260311 3", "more|20260311 1997"} << 1;
    QTest::addRow("2,000 copies of one meeting at 10:00 today")
        << 0 << 2000 << false << QStringList() << 2001;
    QTest::addRow("96 one-second events every day") << 0 << 0 << true << QStringList() << 97;
    QTest::addRow("all three at once")
        << 2000 << 2000 << true << QStringList{"ban|20260311 3", "more|20260311 1997"} << 2097;
    QTest::addRow("an ordinary day: four banners all show")
        << 4 << 0 << false << QStringList{"ban|20260311 4"} << 1;
}

void tst_AgendaList::crowdedDaysMakeWidgetsNearTheViewOnly()
{
    QFETCH(int, allDay);
    QFETCH(int, copies);
    QFETCH(bool, ticks);
    QFETCH(QStringList, todayBanners);
    QFETCH(int, todayRows);
    HomeWorld world;
    writeCrowd(world, allDay, copies, ticks);
    ShownList shown(world);
    QVERIFY(shown.exposed);
    QTRY_VERIFY(shown.list.rowWidget(QStringLiteral("now")));

    // Every event of the day is listed, each banner strip or "more" row says what it holds.
    QStringList banners;
    int rows = 0;
    QMap<QString, QStringList> listed; // today's rows by title: their starts
    for (const AgendaList::Item &item : shown.list.rows()) {
        if (!item.id.endsWith(QStringLiteral("20260311")) && item.kind != AgendaList::Item::Kind::event)
            continue;
        if (item.kind == AgendaList::Item::Kind::banners)
            banners << item.id + QLatin1Char(' ') + QString::number(item.banners.size());
        if (item.kind == AgendaList::Item::Kind::more)
            banners << item.id + QLatin1Char(' ') + QString::number(item.more);
        if (item.kind == AgendaList::Item::Kind::event &&
            item.occurrence().start.toTimeZone(QTimeZone("Europe/Berlin")).date() == QDate(2026, 3, 11)) {
            ++rows;
            listed[item.occurrence().title] << item.occurrence()
                                                   .start.toTimeZone(QTimeZone("Europe/Berlin"))
                                                   .time()
                                                   .toString(QStringLiteral("HH:mm"));
        }
    }
    QCOMPARE(banners, todayBanners);
    QString told;
    for (auto it = listed.cbegin(); it != listed.cend(); ++it)
        told += QStringLiteral("%1 x%2 (%3) ").arg(it.key()).arg(it->size()).arg(it->mid(0, 100).join(u','));
    QVERIFY2(rows == todayRows, qPrintable(QStringLiteral("%1 rows: ").arg(rows) + told));

    // Widgets stand for the rows near the view only: what an 800-point view and its margins hold, at
    // half an event row's height each.
    const int bound = (800 + 2 * 400) / (AgendaList::eventEstimate / 2);
    QVERIFY2(made<BannerButton>(shown.list) <= 4,
             qPrintable(QString::number(made<BannerButton>(shown.list))));
    QVERIFY2(made<EventRow>(shown.list) <= bound, qPrintable(QString::number(made<EventRow>(shown.list))));
    // So they do at the end of the list and back at its top, the keys taking the list there.
    shown.list.setFocus();
    QTest::keyClick(&shown.list, Qt::Key_End);
    QCOMPARE(shown.list.offset(), shown.list.verticalScrollBar()->maximum());
    QVERIFY(made<BannerButton>(shown.list) <= 4);
    QVERIFY(made<EventRow>(shown.list) <= bound);
    QTest::keyClick(&shown.list, Qt::Key_Home);
    QCOMPARE(shown.list.offset(), 0);
    QVERIFY(made<BannerButton>(shown.list) <= 4);
    QVERIFY(made<EventRow>(shown.list) <= bound);
    // Paging down from today's header passes each of its rows on the way.
    shown.list.scrollTo(HomeState::dayID(QStringLiteral("20260311")), HomeState::topAnchor, false);
    for (int page = 0; page < 4; ++page) {
        QTest::keyClick(&shown.list, Qt::Key_PageDown);
        QVERIFY(made<EventRow>(shown.list) <= bound);
        QVERIFY(made<BannerButton>(shown.list) <= 4);
    }
}

void tst_AgendaList::moreShowsTheDaysOtherBanners()
{
    HomeWorld world;
    writeCrowd(world, 30, 0, false);
    ShownList shown(world);
    QVERIFY(shown.exposed);
    shown.list.scrollTo(QStringLiteral("ban|20260311"), HomeState::topAnchor, false);
    QTRY_VERIFY(shown.list.rowWidget(QStringLiteral("more|20260311")));
    auto *more = shown.list.rowWidget(QStringLiteral("more|20260311"))->findChild<MoreButton *>();
    QVERIFY(more);
    QCOMPARE(more->face().text, QStringLiteral("+27 more"));
    QTRY_VERIFY(more->isVisible());
    more->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(more->hasFocus());
    QTest::keyClick(more, Qt::Key_Return);

    // The day shows all thirty, twelve to a strip, and the keyboard goes on at the fourth.
    QTRY_VERIFY(!shown.list.rowTop(QStringLiteral("more|20260311")));
    QStringList strips;
    for (const AgendaList::Item &item : shown.list.rows()) {
        if (item.kind == AgendaList::Item::Kind::banners)
            strips << item.id + QLatin1Char(' ') + item.banners.first().title + QLatin1Char(' ') +
                          QString::number(item.banners.size());
    }
    QCOMPARE(strips, (QStringList{"ban|20260311 Holiday 0000 12", "ban|20260311|12 Holiday 0012 12",
                                  "ban|20260311|24 Holiday 0024 6"}));
    auto *strip = qobject_cast<BannerStrip *>(shown.list.rowWidget(QStringLiteral("ban|20260311")));
    QVERIFY(strip);
    BannerButton *fourth = strip->banners().at(3);
    QTRY_VERIFY(fourth->hasFocus());
    QTest::keyClick(fourth, Qt::Key_Space);
    QCOMPARE(shown.state.selected()->title, QStringLiteral("Holiday 0003"));

    // A new load of the same days keeps the day open.
    const qint64 count = world.store->loadCount();
    world.store->reload(false);
    QVERIFY(world.waitForLoad(count));
    QTRY_VERIFY(shown.list.rowTop(QStringLiteral("ban|20260311|24")));
    QVERIFY(!shown.list.rowTop(QStringLiteral("more|20260311")));
}

QTEST_MAIN(tst_AgendaList)
#include "tst_AgendaList.moc"
