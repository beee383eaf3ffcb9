// The portrait layout of the calendar window on a laptop's screen at twice the scale (a 1366 by 768
// screen is 683 by 384 points; the window under its title bar and menu bar 683 by 355) while a calendar
// file cannot be shown whole: the line at the window's foot takes its height, and the month's week stays
// whole above the agenda, so a day can still be picked there.

#include "calendar/grids/MonthGrid.h"
#include "calendar/home/AgendaList.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/shell/ChromeText.h"
#include "calendar/shell/LeftOutNote.h"
#include "calendar/shell/RootView.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/shell/WindowTestWorld.h"
#include "calendar/store/IcsReader.h"
#include "support/ScaledRun.h"
#include "support/ShotFolder.h"
#include "support/VdirFixture.h"

#include <QPointer>
#include <QProcess>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using test::HomeWorld;

namespace {
// The window's size on that screen, in points.
constexpr QSize footLaptopWindow(683, 355);

// A file whose one line is longer than the reader takes: it cannot be read at all.
QByteArray footLongLine()
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Foot//EN\r\nBEGIN:VEVENT\r\nUID:long@t\r\n"
           "DTSTAMP:20260101T000000Z\r\nDTSTART:20260310T090000Z\r\nSUMMARY:Long\r\nDESCRIPTION:" +
           QByteArray(IcsReader::maxLineBytes + 16, 'x') + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

QRect footInHome(const QWidget *widget, const QWidget &home)
{
    return {widget->mapTo(&home, QPoint(0, 0)), widget->size()};
}

// A click as a person gives it, through the X server: xdotool counts the display's pixels, the widget
// its points.
void footClick(const QWidget *widget, QPoint at)
{
    const QPoint pixels = (QPointF(widget->mapToGlobal(at)) * widget->devicePixelRatioF()).toPoint();
    QProcess p;
    p.start(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(pixels.x()), QString::number(pixels.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    QVERIFY2(p.waitForFinished(60000), "xdotool did not finish");
}
} // namespace

class gui_PortraitFootLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        HomeWorld::setUpProcess();
        HomeView::install();
        HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
    }
    void cleanupTestCase() { HomeView::setLaunchArgumentsForTests(std::nullopt); }
    void weekStaysWithTheFootLine();
    void weekStaysWithTheFootLineAtTwiceTheScale();
};

void gui_PortraitFootLine::weekStaysWithTheFootLine()
{
    test::WindowWorld web;
    HomeWorld world;
    const QDate today = world.now.date();
    for (int i = 0; i < 3; ++i) {
        const QDateTime start = test::berlin(today.year(), today.month(), today.day(), 11 + 2 * i);
        world.write(test::HomeEvent(QStringLiteral("today-%1").arg(i), QStringLiteral("Meeting %1").arg(i),
                                    start, start.addSecs(3600)));
    }
    QVERIFY(test::VdirFixture::write(HomeWorld::root() + QStringLiteral("ann.lee@example.com/work/long.ics"),
                                     footLongLine()));

    TesselCalendarWindow window;
    window.resize(footLaptopWindow);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, 60000));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<HomeView *>(window.root()->content()), tessel::test::mustComeMs);
    HomeView &home = *qobject_cast<HomeView *>(window.root()->content());
    QCOMPARE(home.shownLayout(), HomeLayout::Kind::portrait);
    LeftOutNote *note = window.leftOutNote();
    QTRY_VERIFY_WITH_TIMEOUT(note->isVisible(), tessel::test::mustComeMs);
    QTRY_COMPARE(note->headlineText()->text(), QStringLiteral("1 calendar file is not shown whole"));
    QTRY_COMPARE(window.root()->geometry().bottom() + 1, note->geometry().top());
    QTRY_VERIFY_WITH_TIMEOUT(home.agenda() && !home.agenda()->rows().isEmpty(), tessel::test::mustComeMs);
    QCOMPARE(home.height(), footLaptopWindow.height() - LeftOutNote::lineHeight);

    // The month folds to the focused week and stays, whole, between the header and the agenda.
    QTRY_VERIFY(home.monthGrid() && home.monthGrid()->isVisible());
    // The grid is made again as the store's marks come: each look below is at the one shown then.
    MonthGrid *grid = home.monthGrid();
    QCOMPARE(grid->cells().size(), 1);
    const QRect week = footInHome(grid, home);
    const QRect slot = footInHome(grid->parentWidget(), home);
    const QRect agenda = footInHome(home.agenda(), home);
    const QString where = QStringLiteral("week %1..%2 in a slot %3..%4, agenda %5..%6")
                              .arg(week.top())
                              .arg(week.bottom())
                              .arg(slot.top())
                              .arg(slot.bottom())
                              .arg(agenda.top())
                              .arg(agenda.bottom());
    QVERIFY2(slot.contains(week), qPrintable(where));
    QVERIFY2(week.top() >= home.header()->geometry().bottom(), qPrintable(where));
    QVERIFY2(week.bottom() < agenda.top(), qPrintable(where));
    const test::ShotFolder shots(QStringLiteral("gui_PortraitFootLine"));
    window.grab().save(
        shots.file(QStringLiteral("week-over-the-foot-line-%1.png")
                       .arg(test::ScaledRun::isChild() ? QStringLiteral("twice") : QStringLiteral("once"))));

    // A day is picked on it with a click. A grid made again (the store's marks came) between the press
    // and the release never sees the release: the click is then given again, on the grid shown now.
    const QDate tomorrow = today.addDays(1);
    for (int click = 0; click < 5 && home.state().focus().date() != tomorrow; ++click) {
        // A grid made anew shows on the next turn of the event loop.
        QTRY_VERIFY(home.monthGrid() && home.monthGrid()->isVisible());
        const QPointer<MonthGrid> clicked = home.monthGrid();
        const QRect cell = clicked->cellRect(tomorrow);
        QVERIFY(!cell.isEmpty());
        footClick(clicked, cell.center());
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(home.state().focus().date() == tomorrow || !clicked,
                                 tessel::test::mustComeMs);
    }
    QCOMPARE(home.state().focus().date(), tomorrow);
    QTRY_VERIFY(home.monthGrid() && home.monthGrid()->isVisible());
}

void gui_PortraitFootLine::weekStaysWithTheFootLineAtTwiceTheScale()
{
    if (test::ScaledRun::isChild()) QSKIP("this is the child run");
    QVERIFY(test::ScaledRun::passes(QStringLiteral("weekStaysWithTheFootLine"), 2.0, 120000));
}

QTEST_MAIN(gui_PortraitFootLine)
#include "gui_PortraitFootLine.moc"
