/*
 * Renders the calendar window, and a few views on their own, once for each entry in homeLooks, and
 * saves the results as PNG pictures; a few checks on position, colour and state run beside them.
 * Every pass builds a HomeWorld first, then writes the defaults or overrides a test needs, and
 * then a ShotWindow, which stores the look and shows the window. Loading and layout finish on the
 * event loop, so the tests poll with the QTRY macros before they touch a view. Locals die in
 * reverse order, so the window goes before its world.
 */
#include "calendar/detail/EventDetailView.h"
#include "calendar/home/AgendaList.h"
#include "calendar/home/DayHeader.h"
#include "calendar/home/DayStrip.h"
#include "calendar/home/EventRow.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/SignInCard.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/RootView.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/understanding/DuplicatesCard.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeWorld;

namespace {
// `theme` and `appearance` go into the defaults as they stand, while `name` only ends up in
// picture names. Two entries with the same name would therefore ask for the same file.
struct HomeLook
{
    const char *name;
    const char *theme;
    const char *appearance;
};
const QList<HomeLook> homeLooks{{"classic-light", "classic", "light"}, {"midnight-dark", "midnight", "dark"}};

// `%1` is left open for the first attendee's PARTSTAT and filled with QString::arg. The text ends
// in a line break and may follow a LOCATION line, so the pieces join without running two
// properties together.
const QString user = QStringLiteral("ATTENDEE;CN=Ann Lee;PARTSTAT=%1:mailto:ann.lee@example.com\n"
                                    "ORGANIZER;CN=Bo Smith:mailto:bo@example.com\n"
                                    "ATTENDEE;CN=Bo Smith;PARTSTAT=ACCEPTED:mailto:bo@example.com\n");

// One event of every look a row can take, around a Wednesday at 10:30.
void writeEveryRow(const HomeWorld &world)
{
    // Over at 9:15, so 75 minutes past at 10:30.
    world.write(
        {"ended", "Standup", berlin(2026, 3, 11, 9), berlin(2026, 3, 11, 9, 15), false, "LOCATION:Room 2\n"});
    // 10:00 to 11:00 spans 10:30, which makes this the one event under way. The long title and
    // place also put the row's text under pressure at a width of 420.
    world.write({"running", "Design review with the whole product team", berlin(2026, 3, 11, 10),
                 berlin(2026, 3, 11, 11), false, "LOCATION:Room 4, second floor\n" + user.arg("ACCEPTED")});
    world.write({"maybe", "Side meeting", berlin(2026, 3, 11, 12), berlin(2026, 3, 11, 12, 30), false,
                 user.arg("TENTATIVE")});
    // The reason everyRowState turns on agenda.showDeclined before it opens the window.
    world.write({"declined", "Pitch rehearsal", berlin(2026, 3, 11, 14), berlin(2026, 3, 11, 15), false,
                 user.arg("DECLINED")});
    // The status belongs to the event itself rather than to an attendee's answer, so no attendee
    // lines are needed.
    world.write({"canceled", "Budget sync", berlin(2026, 3, 11, 15), berlin(2026, 3, 11, 16), false,
                 "STATUS:CANCELLED\n"});
    // Carries no extra properties: only the wording of the title sets it apart from a plain event.
    world.write({"optional", "Optional: brown bag talk", berlin(2026, 3, 11, 16), berlin(2026, 3, 11, 17)});
    world.write({"pending", "Quarterly planning", berlin(2026, 3, 12, 9), berlin(2026, 3, 12, 11), false,
                 "LOCATION:Hall A\n" + user.arg("NEEDS-ACTION")});
    world.write({"trip", "Conference in Lisbon", berlin(2026, 3, 12), berlin(2026, 3, 14), true});
    // Eight hours across midnight, so it touches both the 12th and the 13th.
    world.write({"overnight", "Night shift", berlin(2026, 3, 12, 22), berlin(2026, 3, 13, 6)});
}

// The calendar window at `size` in a look, its home view shown.
struct ShotWindow
{
    // The `window` member already exists when this body runs; both defaults are in place before it
    // is resized and shown. Each construction writes both keys, so nothing of the previous look
    // carries over.
    ShotWindow(const HomeLook &look, QSize size)
    {
        Defaults::standard().setValue(QStringLiteral("theme.id"), QString::fromLatin1(look.theme));
        Defaults::standard().setValue(QStringLiteral("appearance"), QString::fromLatin1(look.appearance));
        window.resize(size);
        window.show();
    }
    // Null while the root shows some other kind of content, which is why the tests wait for home()
    // before they use it.
    HomeView *home() const { return qobject_cast<HomeView *>(window.root()->content()); }
    // A column over the window's ground, in the window's colours, for views pictured on their own.
    std::unique_ptr<QWidget> column()
    {
        // The column has two owners, the window as its parent and the returned pointer. That works
        // as long as the pointer goes first, since a dying child takes itself off its parent's
        // list; a column kept longer than the window would be deleted twice. Callers declare it
        // after their ShotWindow for this reason.
        auto column = std::make_unique<QWidget>(&window);
        column->setPalette(window.palette());
        // A child widget lets its parent show through by default; filling it hides the home view
        // behind the column.
        column->setAutoFillBackground(true);
        (new QVBoxLayout(column.get()))->setContentsMargins(0, 0, 0, 0);
        return column;
    }
    TesselCalendarWindow window;
};

// Matches are exact, so the blended pixels at a smooth edge don't count and the result is a lower
// bound for a drawn shape. QColor's equality also compares the colour spec, so `colour` has to be
// RGB, as pixelColor returns.
int countPixels(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}
} // namespace

class tst_HomeShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Qt Test calls this slot once before all the others, so the process-wide setup precedes
        // the first window.
        HomeWorld::setUpProcess();
        HomeView::install();
        // The walkthrough stays closed: these pictures are of the window beneath it.
        HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
    }
    void agendaOnTheFixtureCalendar();
    void everyRowState();
    void dayStrip();
    void headerWidths();
    void signInCards();
    void sidewaysPhone();
    void anOpenedEventShowsItsCard();

private:
    // Shared by all the tests, so each picture needs its own prefix, followed by the look's name.
    test::ShotFolder m_shots{QStringLiteral("tst_HomeShots")};
};

// Two waits in a row: first for the duplicates card to come to rest, then for the now line to
// reach its place. The card lies above the line, so a change in its height would shift the line
// after the jump.
void tst_HomeShots::agendaOnTheFixtureCalendar()
{
    for (const HomeLook &look : homeLooks) {
        HomeWorld world;
        FixtureCalendar::overrideOn(true);
        ShotWindow shot(look, QSize(420, 800));
        QTRY_VERIFY(shot.home() && shot.home()->agenda());
        AgendaList *agenda = shot.home()->agenda();
        // The fixture calendar writes one meeting twice: the list opens on today's card of look-alikes,
        // whole, with the now line below it. Today (as the bar's "Now" and the header's day do) puts the
        // line 40% down the list.
        const auto card = [agenda]() -> const DuplicatesCard * {
            // Looked up afresh on every poll, so no pointer to a replaced row is kept. The result
            // is null until such a row has its widget, and the && chain below stops there.
            for (const AgendaList::Item &item : agenda->rows())
                if (item.kind == AgendaList::Item::Kind::duplicates)
                    return qobject_cast<const DuplicatesCard *>(agenda->rowWidget(item.id));
            return nullptr;
        };
        QTRY_VERIFY(card() && card()->isVisible() && !card()->moving() && card()->height() > 0);
        shot.home()->state().goToday(true);
        const auto nowAt = [agenda] {
            const QWidget *row = agenda->rowWidget(QStringLiteral("now"));
            if (!row || !row->isVisible()) return false;
            const qreal unit = HomeView::nowAnchor.y();
            // The point 40% down the row must meet the point 40% down the viewport. With a
            // viewport 600 high and a row of 20, that is 240 - 8, so y should be 232, give or take
            // the one pixel that whole-number positions can cost.
            return std::abs(row->y() + unit * row->height() - unit * agenda->viewport()->height()) <= 1;
        };
        QTRY_VERIFY(nowAt());
        QTest::qWait(50);
        const QImage picture = shot.window.grab().toImage();
        QVERIFY(picture.save(m_shots.file(QStringLiteral("agenda-fixture-%1.png").arg(look.name))));
        // The now line is drawn in the theme's now colour, 40% down the list.
        QWidget *now = agenda->rowWidget(QStringLiteral("now"));
        // mapTo gives window coordinates, which are used directly as picture pixels; the two agree
        // at a device pixel ratio of 1.
        const QPoint dot = now->mapTo(&shot.window, QPoint(98, now->height() / 2));
        QCOMPARE(picture.pixelColor(dot), Theme::now().resolve(shot.window.palette()));
    }
}

void tst_HomeShots::everyRowState()
{
    for (const HomeLook &look : homeLooks) {
        HomeWorld world;
        Defaults::standard().setValue(QStringLiteral("agenda.showDeclined"), true);
        writeEveryRow(world);
        ShotWindow shot(look, QSize(420, 800));
        QTRY_VERIFY(shot.home() && shot.home()->agenda());
        // The now row shows that the agenda has been built, so there is something to scroll.
        QTRY_VERIFY(shot.home()->agenda()->rowWidget(QStringLiteral("now")));
        shot.home()->agenda()->scrollTo(HomeView::dayID(QStringLiteral("20260311")), HomeState::topAnchor,
                                        false);
        QTest::qWait(50);
        QVERIFY(shot.window.grab().save(m_shots.file(QStringLiteral("agenda-rows-%1.png").arg(look.name))));
        int tagged = 0;
        for (EventRow *row : shot.home()->findChildren<EventRow *>())
            tagged += !row->look().tags.isEmpty();
        // Nine events are written, but findChildren sees only the row widgets that exist at this
        // moment, so this is a floor and not an exact count.
        QVERIFY(tagged >= 4);
        // The bare picked day and its card.
        shot.home()->state().pick(berlin(2026, 3, 17, 12));
        QTRY_VERIFY(shot.home()->agenda()->rowWidget(QStringLiteral("empty|20260317")));
        // The row's existence says nothing about whether the list has stopped moving, hence a
        // longer wait than the 50 ms above.
        QTest::qWait(900);
        QVERIFY(shot.window.grab().save(m_shots.file(QStringLiteral("agenda-bare-%1.png").arg(look.name))));
    }
}

void tst_HomeShots::dayStrip()
{
    for (const HomeLook &look : homeLooks) {
        HomeWorld world;
        FixtureCalendar::overrideOn(true);
        // Stored before the window is built; the wait for strip() below fails if the strip doesn't
        // come up.
        Defaults::standard().setValue(QStringLiteral("home.view"), QStringLiteral("duzeradez"));
        ShotWindow shot(look, QSize(420, 800));
        QTRY_VERIFY(shot.home() && shot.home()->strip());
        QTRY_VERIFY(shot.home()->strip()->cell(QStringLiteral("20260311")));
        QTest::qWait(600);
        const QImage picture = shot.window.grab().toImage();
        QVERIFY(picture.save(m_shots.file(QStringLiteral("strip-%1.png").arg(look.name))));
        // Today's number sits on today's blue disc.
        QVERIFY(countPixels(picture, Theme::today().resolve(false)) > 200);
        shot.home()->state().pick(berlin(2026, 3, 13, 12));
        QTest::qWait(900);
        QVERIFY(shot.window.grab().save(m_shots.file(QStringLiteral("strip-picked-%1.png").arg(look.name))));
    }
}

void tst_HomeShots::headerWidths()
{
    for (const HomeLook &look : homeLooks) {
        HomeWorld world;
        ShotWindow shot(look, QSize(420, 800));
        QTRY_VERIFY(shot.home());
        const std::unique_ptr<QWidget> column = shot.column();
        AgendaDay day;
        day.day = berlin(2026, 3, 12);
        day.key = QStringLiteral("20260312");
        QList<int> shown;
        // From widest to narrowest. findChildren returns the headers in the order they were added,
        // so `shown` lines up with these widths: 420 gives 0, 325 gives 1, 310 gives 2 and 240
        // gives 3.
        for (int width : {420, 325, 310, 240}) {
            auto *header = new DayHeader(day, {}, column.get());
            // The fixed size keeps the layout from stretching every header to the column's 420,
            // which would make all four the same case.
            header->setFixedSize(width, header->heightForWidth(width));
            column->layout()->addWidget(header);
        }
        column->resize(420, 360);
        column->show();
        // shown() is read once, without polling, so pending layout and resize events have to be
        // delivered first.
        QCoreApplication::processEvents();
        for (DayHeader *header : column->findChildren<DayHeader *>())
            shown << header->shown();
        QVERIFY(column->grab().save(m_shots.file(QStringLiteral("headers-%1.png").arg(look.name))));
        QCOMPARE(shown, (QList<int>{0, 1, 2, 3}));
    }
}

void tst_HomeShots::signInCards()
{
    for (const HomeLook &look : homeLooks) {
        HomeWorld world;
        ShotWindow shot(look, QSize(420, 800));
        QTRY_VERIFY(shot.home());
        const std::unique_ptr<QWidget> column = shot.column();
        auto *one =
            new SignInCard({SyncProblem{QStringLiteral("ann.lee@work.example.com")}}, {}, column.get());
        auto *three = new SignInCard({SyncProblem{QStringLiteral("ann.lee@work.example.com")},
                                      SyncProblem{QStringLiteral("family calendar")},
                                      SyncProblem{QStringLiteral("old-university-account@example.edu")}},
                                     {}, column.get());
        // The cast holds because column() always installs a QVBoxLayout.
        auto *layout = static_cast<QVBoxLayout *>(column->layout());
        layout->addWidget(one);
        layout->addWidget(three);
        // Takes up the spare height, so the cards aren't stretched to fill the column.
        layout->addStretch(1);
        column->resize(420, 420);
        column->show();
        QCoreApplication::processEvents();
        QVERIFY(one->isVisible() && three->isVisible());
        QVERIFY(column->grab().save(m_shots.file(QStringLiteral("signin-%1.png").arg(look.name))));
    }
}

void tst_HomeShots::sidewaysPhone()
{
    // Not a mac, a phone, no size class, top inset 0. With no class given the layout has to follow
    // from the 844 by 390 size. The override is set before the first window and lifted after the
    // last.
    HomeState::overridePlatformForTests(
        HomeState::PlatformOverride{HomeLayout::Platform{false, true, std::nullopt}, 0});
    for (const HomeLook &look : homeLooks) {
        HomeWorld world;
        FixtureCalendar::overrideOn(true);
        ShotWindow shot(look, QSize(844, 390));
        QTRY_VERIFY(shot.home() && shot.home()->shownLayout() == HomeLayout::Kind::sidewaysPhone);
        QVERIFY(shot.window.grab().save(m_shots.file(QStringLiteral("sideways-%1.png").arg(look.name))));
    }
    HomeState::overridePlatformForTests(std::nullopt);
}

void tst_HomeShots::anOpenedEventShowsItsCard()
{
    for (const HomeLook &look : homeLooks) {
        HomeWorld world;
        FixtureCalendar::overrideOn(true);
        ShotWindow shot(look, QSize(1366, 768));
        QTRY_VERIFY(shot.home());
        // The store fills after the window opens, and constFirst() on an empty list is not
        // allowed.
        QTRY_VERIFY(!shot.home()->state().store().occurrences().isEmpty());
        // A copy, so the id can still be compared after the event loop has run and the store's
        // list may have changed.
        const Occurrence opened = shot.home()->state().store().occurrences().constFirst();
        shot.home()->state().openEvent(opened);
        SheetHost *host = shot.window.sheets();
        QTRY_COMPARE(host->count(), 1);
        // Null if the top sheet is anything but an event card, which the next check catches.
        auto *card = qobject_cast<EventDetailView *>(host->top());
        QVERIFY(card);
        QCOMPARE(card->occurrence().id, opened.id);
        QVERIFY(!card->compact());
        QTest::qWait(50);
        QVERIFY(shot.window.grab().save(m_shots.file(QStringLiteral("event-card-%1.png").arg(look.name))));
        // "Done" closes it and the choice goes with it.
        auto *done = card->findChild<QPushButton *>(QStringLiteral("done"));
        QVERIFY(done);
        done->click();
        // click() returns at once but the sheet may take some turns of the event loop to leave, so
        // the count is polled; the selection is checked only after that.
        QTRY_COMPARE(host->count(), 0);
        QVERIFY(!shot.home()->state().selected());
    }
}

// Supplies main(). The moc include after it is needed because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_MAIN(tst_HomeShots)
#include "tst_HomeShots.moc"
