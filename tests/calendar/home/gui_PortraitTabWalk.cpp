#include "calendar/home/ActionPill.h"
#include "calendar/home/AgendaList.h"
#include "calendar/home/BottomBar.h"
#include "calendar/home/DupeWorld.h"
#include "calendar/home/EventRow.h"
#include "calendar/home/HomeButton.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWindow.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/PillButton.h"
#include "calendar/home/PortraitHeader.h"
#include "calendar/look/Theme.h"
#include "support/ScaledRun.h"
#include "support/ShotFolder.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace tessel;
using namespace tessel::calendar;
using test::HomeWorld;

namespace {
// The most Tab presses a walk round the window takes before it is called endless.
constexpr int walkMostStops = 80;
// How far outside a control its ring may lie.
constexpr int walkRingRoom = 4;

QString walkName(const QWidget *w)
{
    return w->accessibleName().isEmpty()
               ? QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName()
               : w->accessibleName();
}

// Where `w` is not wholly inside one of its ancestors, which clip what it paints: that ancestor, or none.
const QWidget *walkClippedBy(const QWidget *w)
{
    for (const QWidget *up = w->parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget())
        if (!up->rect().contains(QRect(w->mapTo(up, QPoint(0, 0)), w->size()))) return up;
    return nullptr;
}

// The top of the bar's faces (their shadows' room included) in the home view: what lies lower in the
// agenda is under them.
int walkBarTop(const BottomBar &bar, const HomeView &home)
{
    int top = home.height();
    for (const QWidget *face :
         {static_cast<const QWidget *>(bar.viewMenu()), static_cast<const QWidget *>(bar.setPicker()),
          static_cast<const QWidget *>(bar.pill()), static_cast<const QWidget *>(bar.nowCapsule())})
        if (face && face->isVisible()) top = std::min(top, face->mapTo(&home, QPoint(0, 0)).y());
    return top;
}

qreal walkDistance(const QColor &a, const QColor &b)
{
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

// The pixels that differ clearly (further than `clear`) between two pictures of one size.
int walkChanged(const QImage &off, const QImage &on, qreal clear)
{
    int changed = 0;
    for (int y = 0; y < std::min(off.height(), on.height()); ++y)
        for (int x = 0; x < std::min(off.width(), on.width()); ++x)
            if (walkDistance(off.pixelColor(x, y), on.pixelColor(x, y)) > clear) ++changed;
    return changed;
}
} // namespace

// The portrait layout walked with the keyboard, as a person does: the month above the agenda (with its
// card of look-alike events), the floating bar below. Every control Tab reaches shows (wholly inside
// whatever clips it, and, in the agenda, above what the bar covers) and draws the focus ring; every
// control of the bar is reached, in the bar's order; the list's keys bring the rows further down into
// sight, where Tab reaches them; the list itself is no stop; a row under the bar that takes the focus
// comes up. Also at twice the scale, where a 1600 by 1000 screen is 800 by 500.
class gui_PortraitTabWalk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void everyStopShowsWithItsRing_data();
    void everyStopShowsWithItsRing();
    void everyStopShowsWithItsRingAtTwiceTheScale();
};

void gui_PortraitTabWalk::everyStopShowsWithItsRing_data()
{
    QTest::addColumn<QSize>("size");
    // Bounded by the screen's free area under a title bar: at twice the scale, 800 by 470 or so.
    QTest::addRow("860 wide, as tall as the screen lets it") << QSize(860, 10000);
    QTest::addRow("700 by 900") << QSize(700, 900);
}

void gui_PortraitTabWalk::everyStopShowsWithItsRing()
{
    QFETCH(QSize, size);
    HomeWorld world;
    test::writeDupes(world);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    size = size.boundedTo(QSize(area.width(), area.height() - 30));
    test::HomeWindow w(world.makeStore(), size);
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window, 60000));
    HomeView &home = *w.home;
    QCOMPARE(home.shownLayout(), HomeLayout::Kind::portrait);
    AgendaList *agenda = home.agenda();
    BottomBar *bar = home.bottomBar();
    PortraitHeader *header = home.header();
    QVERIFY(agenda && bar && header);
    // The agenda has today's day and the card of look-alikes made.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(agenda->rows().cbegin(), agenda->rows().cend(),
                                         [agenda](const AgendaList::Item &item) {
                                             return item.kind == AgendaList::Item::Kind::duplicates &&
                                                    agenda->rowWidget(item.id) &&
                                                    agenda->rowWidget(item.id)->height() > 0;
                                         }),
                             60000);

    const test::ShotFolder shots(QStringLiteral("gui_PortraitTabWalk"));
    const QString prefix = QStringLiteral("%1x%2-").arg(size.width()).arg(size.height());
    const qreal clear =
        walkDistance(Theme::accent().resolve(home.palette()), Theme::ground().resolve(home.palette())) * 2 /
        3;
    // The control and a little round it, where a card draws the ring of a control of its own.
    const auto picture = [&w](const QWidget *control) {
        const QRect frame(control->mapTo(&w.window, QPoint(0, 0)), control->size());
        return w.window.grab(frame.adjusted(-walkRingRoom, -walkRingRoom, walkRingRoom, walkRingRoom))
            .toImage();
    };
    // The "Now" capsule grows in or shrinks away as the agenda settles on today: the walk starts once it
    // is wholly in or wholly gone.
    QTRY_VERIFY_WITH_TIMEOUT(bar->nowShown() ? bar->nowCapsule()->isVisible() &&
                                                   bar->nowCapsule()->size() == bar->nowCapsule()->sizeHint()
                                             : !bar->nowCapsule()->isVisible(),
                             60000);

    QWidget *first = header->titleButton();
    first->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), first);
    QList<QWidget *> stops;
    QWidget *previous = nullptr;
    QImage previousOn;
    for (int press = 0; press < walkMostStops; ++press) {
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        if (previous) {
            // The ring went with the focus: the control that had it, seen again without it.
            const QImage off = picture(previous);
            const int outline = 2 * (previous->width() + previous->height());
            const int changed = walkChanged(off, previousOn, clear);
            QVERIFY2(changed >= outline / 4,
                     qPrintable(QStringLiteral("%1: the focus changed %2 pixels clearly, fewer than %3")
                                    .arg(walkName(previous))
                                    .arg(changed)
                                    .arg(outline / 4)));
        }
        if (focused == first && !stops.isEmpty()) break;
        stops.append(focused);
        const QString name = walkName(focused);
        QVERIFY2(focused->isVisible(), qPrintable(name));
        const QWidget *clip = walkClippedBy(focused);
        QVERIFY2(!clip, qPrintable(QStringLiteral("stop %1, %2, is cut by %3")
                                       .arg(stops.size())
                                       .arg(name, clip ? walkName(clip) : QString())));
        if (agenda->viewport()->isAncestorOf(focused)) {
            const int bottom = focused->mapTo(&home, QPoint(0, focused->height() - 1)).y();
            QVERIFY2(bottom < walkBarTop(*bar, home),
                     qPrintable(QStringLiteral("stop %1, %2, ends at %3 under the bar at %4")
                                    .arg(stops.size())
                                    .arg(name)
                                    .arg(bottom)
                                    .arg(walkBarTop(*bar, home))));
        }
        QVERIFY(w.window.grab().save(shots.file(prefix + QStringLiteral("stop-%1.png").arg(stops.size()))));
        previous = focused;
        previousOn = picture(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), first);

    // The header's buttons, and the bar's controls as they stand left to right.
    QVERIFY(stops.contains(header->todayButton()));
    QList<QWidget *> barRow{bar->viewMenu(), bar->setPicker()};
    if (bar->nowShown()) barRow << bar->nowCapsule();
    barRow << bar->pill()->button(0) << bar->pill()->button(1) << bar->pill()->button(2);
    qsizetype at = -1;
    for (QWidget *control : std::as_const(barRow)) {
        QVERIFY(control);
        const qsizetype found = stops.indexOf(control);
        QVERIFY2(found >= 0, qPrintable(walkName(control) + QStringLiteral(" is never reached")));
        QVERIFY2(found > at, qPrintable(walkName(control) + QStringLiteral(" comes out of the bar's order")));
        at = found;
    }

    // The list itself is no stop: the walk goes from the header straight to its rows' controls.
    QVERIFY2(!stops.contains(agenda), "the agenda list took a Tab stop of its own");
    const auto inAgenda = [agenda](const QWidget *w) { return agenda->viewport()->isAncestorOf(w); };
    const auto lastRow = std::find_if(stops.crbegin(), stops.crend(), inAgenda);
    QVERIFY2(lastRow != stops.crend(), "no control of the agenda's rows is reached");

    // The rows further down come into sight with the list's keys, pressed on the last row's control in
    // sight, and Tab reaches them there.
    (*lastRow)->setFocus(Qt::TabFocusReason);
    const int offset = agenda->offset();
    QTest::keyClick(*lastRow, Qt::Key_PageDown);
    QTRY_VERIFY(agenda->offset() > offset);
    QCOMPARE(QApplication::focusWidget(), *lastRow);
    QTest::keyClick(*lastRow, Qt::Key_Tab);
    QWidget *row = QApplication::focusWidget();
    QVERIFY(row);
    QVERIFY2(agenda->viewport()->isAncestorOf(row), qPrintable(walkName(row)));
    QVERIFY2(!stops.contains(row), qPrintable(walkName(row)));
    QVERIFY2(!walkClippedBy(row), qPrintable(walkName(row)));
    QVERIFY2(row->mapTo(&home, QPoint(0, row->height() - 1)).y() < walkBarTop(*bar, home),
             qPrintable(walkName(row)));
    QVERIFY(w.window.grab().save(shots.file(prefix + QStringLiteral("after-page-down.png"))));

    // A row under the bar, or made a little below the view, that takes the focus all the same (as a
    // card gives it back after it changed) comes up into sight.
    EventRow *under = nullptr;
    for (EventRow *candidate : agenda->viewport()->findChildren<EventRow *>())
        if (!under && candidate->isVisible() &&
            candidate->mapTo(&home, QPoint(0, 0)).y() >= walkBarTop(*bar, home))
            under = candidate;
    QVERIFY(under);
    under->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), under);
    QVERIFY(!walkClippedBy(under));
    QVERIFY(under->mapTo(&home, QPoint(0, under->height() - 1)).y() < walkBarTop(*bar, home));
    QVERIFY(w.window.grab().save(shots.file(prefix + QStringLiteral("focus-under-the-bar.png"))));
}

void gui_PortraitTabWalk::everyStopShowsWithItsRingAtTwiceTheScale()
{
    if (test::ScaledRun::isChild()) QSKIP("this is the child run");
    QVERIFY(test::ScaledRun::passes(QStringLiteral("everyStopShowsWithItsRing"), 2.0, 240000));
}

QTEST_MAIN(gui_PortraitTabWalk)
#include "gui_PortraitTabWalk.moc"
