#include "calendar/alerts/HandledSync.h"
#include "calendar/grids/MonthGrid.h"
#include "calendar/home/AgendaList.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWindow.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/SignInCard.h"
#include "calendar/shell/WindowTestWorld.h"
#include "support/ScaledRun.h"
#include "support/ShotFolder.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <algorithm>

using namespace tessel;
using namespace tessel::calendar;
using test::HomeWorld;

namespace {
// A widget's frame in the home view's coordinates.
QRect fitInHome(const QWidget *widget, const HomeView &home)
{
    return {widget->mapTo(&home, QPoint(0, 0)), widget->size()};
}
} // namespace

// The portrait layout on a real display, as large as the screen lets a window be: the compact month
// stays whole above the agenda, also when the sign-in card takes room at launch, and also at twice
// the scale, where a 1600 by 1000 screen is 800 by 500.
class gui_PortraitFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void monthStaysWholeAboveTheAgenda_data();
    void monthStaysWholeAboveTheAgenda();
    void monthStaysWholeAboveTheAgendaAtTwiceTheScale();
};

void gui_PortraitFit::monthStaysWholeAboveTheAgenda_data()
{
    QTest::addColumn<bool>("signIn");
    // The card is the shared invitation store's: the row without it runs first.
    QTest::addRow("without the sign-in card") << false;
    QTest::addRow("with the sign-in card") << true;
}

void gui_PortraitFit::monthStaysWholeAboveTheAgenda()
{
    QFETCH(bool, signIn);
    test::WindowWorld web;
    HomeWorld world;
    // An account that needs signing in again puts the sign-in card over the month as the window opens.
    web.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.now.toSecsSinceEpoch() + 3600.0));
    web.web.on("GET", QStringLiteral("/api/calendar/suite"), test::FakeReply::json(R"({"invites":[]})"));
    web.web.on(
        "GET", QStringLiteral("/api/calendar/accounts"),
        test::FakeReply::json(signIn ? R"({"extra":[{"account":"ann.lee@gmail.com","needsReconnect":true}]})"
                                     : R"({"extra":[]})"));
    // The window as tall as the screen's free area under a title bar, and narrower than the wide
    // layout's 900 points.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(std::min(area.width(), 860), area.height() - 30);
    test::HomeWindow w(world.makeStore(), size);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, 60000));
    HomeView &home = *w.home;
    QCOMPARE(home.shownLayout(), HomeLayout::Kind::portrait);
    QVERIFY(home.signInCard());
    QTRY_COMPARE(home.signInCard()->isVisible(), signIn);
    QVERIFY(home.monthGrid() && home.agenda());
    QTRY_VERIFY(home.monthGrid()->cells().size() == MonthGrid::rows);

    const test::ShotFolder shots(QStringLiteral("gui_PortraitFit"));
    QVERIFY(
        w.window.grab().save(shots.file(QStringLiteral("%1-%2x%3.png")
                                            .arg(signIn ? QStringLiteral("sign-in") : QStringLiteral("plain"))
                                            .arg(size.width())
                                            .arg(size.height()))));

    MonthGrid *grid = home.monthGrid();
    const QRect month = fitInHome(grid, home);
    const QRect slot = fitInHome(grid->parentWidget(), home);
    const QRect agenda = fitInHome(home.agenda(), home);
    const QDate lastDay = grid->cells().last().last().day;
    const QRect lastRow(grid->mapTo(&home, grid->cellRect(lastDay).topLeft()),
                        grid->cellRect(lastDay).size());
    const QString where = QStringLiteral("month %1..%2 in a slot %3..%4, last row %5..%6, agenda %7..%8")
                              .arg(month.top())
                              .arg(month.bottom())
                              .arg(slot.top())
                              .arg(slot.bottom())
                              .arg(lastRow.top())
                              .arg(lastRow.bottom())
                              .arg(agenda.top())
                              .arg(agenda.bottom());
    // The month is whole: nothing of it is cut off at its slot's foot, and its last row lies above
    // the agenda, not under it.
    QVERIFY2(slot.contains(month), qPrintable(where));
    QVERIFY2(!lastRow.intersects(agenda), qPrintable(where));
    QVERIFY2(month.bottom() < agenda.top(), qPrintable(where));
    if (signIn) QVERIFY(fitInHome(home.signInCard(), home).bottom() < month.top());
}

void gui_PortraitFit::monthStaysWholeAboveTheAgendaAtTwiceTheScale()
{
    if (test::ScaledRun::isChild()) QSKIP("this is the child run");
    QVERIFY(test::ScaledRun::passes(QStringLiteral("monthStaysWholeAboveTheAgenda"), 2.0, 120000));
}

QTEST_MAIN(gui_PortraitFit)
#include "gui_PortraitFit.moc"
