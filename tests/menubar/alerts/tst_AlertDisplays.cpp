/*
 * Drives an AlertController through an AlertWorld, which supplies the displays, pointer position,
 * events and passage of time, and checks which panels come up and where. Each test builds its own
 * world, then calls the static setters, fills in screens, pointer and events, and runs tick().
 * Results are read back from the controller's panels and window report, from the world's counters
 * and from the Diag lines. Tests change world.screens in place; the controller picks the change up
 * on a later advance() or when told through screensChanged().
 */
#include "menubar/alerts/AlertCardView.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/alerts/AlertPanel.h"
#include "menubar/alerts/AlertWorld.h"
#include "menubar/alerts/BannerView.h"

#include <QTest>

using namespace tessel;
using namespace tessel::menubar;
using tessel::test::AlertWorld;

// Where the pass shows its alerts: the banner's corner, every display for the full style, the card on
// the pointer's display, each fitted to its screen's free area, and displays that come and go.
class tst_AlertDisplays : public QObject
{
    Q_OBJECT

private slots:
    void bannerShowsOnceInTheCornerAndFollowsTheArea();
    void fullStyleCoversEveryDisplay();
    void cardCentresOnThePointersDisplay();
    // Qt Test pairs a slot ending in _data with the slot of the same name without the suffix and
    // runs the test once per row, so the two names must change together.
    void cardFitsTheScreensFreeArea_data();
    void cardFitsTheScreensFreeArea();
    void fullScreenAlertFitsItsScreen_data();
    void fullScreenAlertFitsItsScreen();
    void addedDisplayPresentsAgain();
    void noDisplayShowsNothingUntilOneAppears();
    void styleChangeRendersCardsFromTheNextRepaint();
};

// Solo events take the banner path and call events the panel path, so this test uses solo events
// alone. The earlier one, b1, is shown first and b2 waits until b1 is dismissed.
void tst_AlertDisplays::bannerShowsOnceInTheCornerAndFollowsTheArea()
{
    AlertWorld world;
    AlertController::setMacOn(true);
    world.setEvents({AlertWorld::solo(QStringLiteral("b1"), 1), AlertWorld::solo(QStringLiteral("b2"), 1.5)});
    world.tick();
    // Held in a QPointer because the panel may be destroyed when its alert is dismissed further
    // down; the pointer then reads null instead of dangling.
    const QPointer<AlertPanel> banner = world.controller->banner();
    QVERIFY(banner);
    QVERIFY(banner->isBanner());
    QCOMPARE(banner->windowLevel(), AlertPanel::bannerLevel);
    QVERIFY(banner->isVisible());
    QVERIFY(!banner->isKey());
    QCOMPARE(world.controller->current()->title, QStringLiteral("Meeting b1"));
    // The expected corner is built from the content's own size hint, so the check holds whatever
    // fonts make the banner measure.
    const QSize size = banner->content()->sizeHint();
    // The banner sits 16 in from the right edge and 12 below the top of the free area. That area
    // starts at y 24 here, so the top is 36.
    QCOMPARE(banner->geometry(), QRect(1600 - size.width() - 16, 24 + 12, size.width(), size.height()));
    // A banner is silent and leaves no stored alert state behind; the invalid QVariant means the
    // key was never written.
    QCOMPARE(world.chimes, 0);
    QCOMPARE(Defaults::standard().value(QStringLiteral("tc-alert-state")), QVariant());

    // Later ticks refresh the same panel; the area moves and the banner with it.
    world.screens.first().available = QRect(0, 40, 1500, 960);
    world.advance(1);
    world.advance(1);
    // The controller must keep the same panel object across ticks. With the area now 1500 wide and
    // starting at y 40, the corner moves to 1500 - width - 16 and 40 + 12 = 52, and the refreshes
    // add nothing to the shown count.
    QCOMPARE(world.controller->banner(), banner.data());
    QCOMPARE(banner->geometry().topLeft(), QPoint(1500 - size.width() - 16, 52));
    QCOMPARE(world.recorded(QStringLiteral("banner.shown")), 1);

    // Dismissing the first brings the second into the same banner without a new count.
    world.controller->dismiss(*world.controller->current());
    QVERIFY(!world.controller->banner());
    // Either outcome passes: the panel is already deleted, which nulls the QPointer, or it still
    // exists but is hidden.
    QVERIFY(!banner || !banner->isVisible());
    world.advance(1);
    QCOMPARE(world.controller->current()->title, QStringLiteral("Meeting b2"));
    // The count goes up once for each alert that takes the banner, not per tick: one for b1 and
    // one for b2.
    QCOMPARE(world.recorded(QStringLiteral("banner.shown")), 2);
    auto *view = qobject_cast<BannerView *>(world.controller->banner()->content());
    QCOMPARE(view->shownTitle(), QStringLiteral("Meeting b2"));
}

void tst_AlertDisplays::fullStyleCoversEveryDisplay()
{
    AlertWorld world;
    AlertController::setMacOn(true);
    AlertController::setStyle(QStringLiteral("full"));
    world.screens.append(AlertWorld::rightScreen());
    // x 2000 falls in the right display, which spans 1600 to 2879, so the second panel has to be
    // the primary one.
    world.pointer = QPoint(2000, 300);
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1)});
    world.tick();
    QCOMPARE(world.controller->panelCount(), 2);
    const QList<AlertPanel *> panels = world.controller->panels();
    // Panels come in the order of world.screens. The full style takes the whole display, so the
    // first panel starts at y 0 and not below the strip that the free area leaves out.
    QCOMPARE(panels.at(0)->geometry(), QRect(0, 0, 1600, 1000));
    QCOMPARE(panels.at(1)->geometry(), QRect(1600, 0, 1280, 800));
    QVERIFY(!AlertWorld::card(panels.at(0))->centered());
    QVERIFY(!AlertWorld::card(panels.at(0))->model().primary);
    QVERIFY(AlertWorld::card(panels.at(1))->model().primary);
    QVERIFY(panels.at(0)->autoFillBackground());
    // With this flag an X11 window manager does not manage the window, so it cannot move the panel
    // or keep it out of reserved areas.
    QVERIFY(panels.at(0)->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
    QCOMPARE(Diag::lines().last(), QStringLiteral("alert shown on 2 display(s): full, Zoom"));

    AlertWorld::settle();
    const QList<QVariantMap> report = world.controller->windowReport();
    QCOMPARE(report.size(), 2);
    // Level, behaviour, sharing and visibility must be the same on both displays. The key state
    // checked below is what sets the pointer's display apart.
    for (const QVariantMap &entry : report) {
        QCOMPARE(entry.value(QStringLiteral("level")).toInt(), 1000);
        QCOMPARE(entry.value(QStringLiteral("behavior")).toUInt(), 337u);
        QCOMPARE(entry.value(QStringLiteral("sharing")).toUInt(), 0u);
        QCOMPARE(entry.value(QStringLiteral("visible")).toBool(), true);
    }
    QCOMPARE(report.at(0).value(QStringLiteral("frame")).toString(),
             QStringLiteral("{{0, 0}, {1600, 1000}}"));
    QCOMPARE(report.at(1).value(QStringLiteral("frame")).toString(),
             QStringLiteral("{{1600, 0}, {1280, 800}}"));
    QCOMPARE(report.at(0).value(QStringLiteral("screen")).toString(), QStringLiteral("left"));
    QCOMPARE(report.at(1).value(QStringLiteral("screen")).toString(), QStringLiteral("right"));
    QCOMPARE(report.at(0).value(QStringLiteral("key")).toBool(), false);
    QCOMPARE(report.at(1).value(QStringLiteral("key")).toBool(), true);
}

void tst_AlertDisplays::cardFitsTheScreensFreeArea_data()
{
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("shrinks");
    QTest::addRow("1600x1000") << QRect(0, 0, 1600, 1000) << QRect(0, 24, 1600, 976) << false;
    QTest::addRow("1366x768") << QRect(0, 0, 1366, 768) << QRect(0, 27, 1366, 741) << false;
    // 1366x768 pixels at twice the scale, with a 28-pixel panel along the top.
    QTest::addRow("1366x768 at twice the scale") << QRect(0, 0, 683, 384) << QRect(0, 14, 683, 370) << true;
    QTest::addRow("a short landscape screen") << QRect(0, 0, 1024, 420) << QRect(0, 0, 1024, 420) << true;
}

void tst_AlertDisplays::cardFitsTheScreensFreeArea()
{
    // The centred card is whole on the screen: every control of it within the free area, none cut.
    QFETCH(QRect, geometry);
    QFETCH(QRect, available);
    QFETCH(bool, shrinks);
    AlertWorld world;
    AlertController::setMacOn(true);
    world.screens = {AlertWorld::Screen{QStringLiteral("only"), geometry, available, true}};
    // The pointer is put inside the only display, so the choice of display plays no part in this
    // test.
    world.pointer = available.center();
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1), AlertWorld::call(QStringLiteral("m2"), 2)});
    world.tick();
    QCOMPARE(world.controller->panelCount(), 1);
    AlertPanel *panel = world.controller->panels().first();
    QVERIFY(panel->isCard());
    AlertCardView *card = AlertWorld::card(panel);
    QVERIFY(card);
    // The panel's geometry and the free area are both in desktop coordinates, so they compare
    // directly. The checks on the ground and buttons below use the card's own coordinates.
    QVERIFY2(available.contains(panel->geometry()),
             qPrintable(QStringLiteral("%1x%2 card").arg(panel->width()).arg(panel->height())));
    // fit() is the card's scale: 1 when the card has room at its natural size, below 1 when it had
    // to shrink.
    QCOMPARE(card->fit() < 1, shrinks);
    QVERIFY(QRectF(card->rect()).contains(card->groundRect()));
    // The buttons lie inside the card's ground, one row below the other.
    const QRectF ground = card->groundRect();
    int buttons = 0;
    int lastBottom = -1;
    for (QAbstractButton *button : card->findChildren<QAbstractButton *>()) {
        // isHidden() tells whether the button itself was hidden, whereas isVisible() would also
        // depend on its ancestors being shown. Controls this alert doesn't use are skipped.
        if (button->isHidden()) continue;
        ++buttons;
        // A button's geometry is relative to its parent, so comparing it with the card's ground
        // relies on the buttons being direct children of the card.
        QVERIFY2(ground.contains(QRectF(button->geometry())), qPrintable(button->text()));
        QVERIFY(button->width() > 0 && button->height() > 0);
        lastBottom = std::max(lastBottom, button->geometry().bottom());
    }
    // The exact count stops the loop from passing because a control went missing. With three
    // snooze choices, for example, it expects six buttons. A new control on the card means
    // changing this sum and the one in the full-screen test.
    QCOMPARE(buttons, 2 + int(card->model().snoozes.size()) + 1); // join, chips, open and dismiss
    QVERIFY(lastBottom < ground.bottom());
    const AlertCardView::Shown shown = card->shown();
    QCOMPARE(shown.title, QStringLiteral("Meeting m1"));
    // m1 starts first and owns the card; m2 appears only as the count of further meetings.
    QCOMPARE(shown.more, QStringLiteral("1 more meeting is starting soon"));
    QVERIFY(shown.joinButton);
}

void tst_AlertDisplays::fullScreenAlertFitsItsScreen_data()
{
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("shrinks");
    QTest::addRow("1600x1000") << QRect(0, 0, 1600, 1000) << false;
    QTest::addRow("1366x768") << QRect(0, 0, 1366, 768) << false;
    QTest::addRow("1366x768 at twice the scale") << QRect(0, 0, 683, 384) << true;
}

void tst_AlertDisplays::fullScreenAlertFitsItsScreen()
{
    // Every control of the full-screen alert lies on its screen, none below the bottom edge.
    QFETCH(QRect, geometry);
    QFETCH(bool, shrinks);
    AlertWorld world;
    AlertController::setMacOn(true);
    AlertController::setStyle(QStringLiteral("full"));
    // The free area equals the whole display, so nothing is reserved and any shrinking comes from
    // the display's size alone.
    world.screens = {AlertWorld::Screen{QStringLiteral("only"), geometry, geometry, true}};
    world.pointer = geometry.center();
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1), AlertWorld::call(QStringLiteral("m2"), 2)});
    world.tick();
    QCOMPARE(world.controller->panelCount(), 1);
    AlertPanel *panel = world.controller->panels().first();
    QCOMPARE(panel->geometry(), geometry);
    AlertCardView *card = AlertWorld::card(panel);
    QVERIFY(card && !card->centered());
    // Gives the card the display's full size explicitly before button positions are read, so they
    // are checked against that size.
    card->resize(geometry.size());
    int buttons = 0;
    for (QAbstractButton *button : card->findChildren<QAbstractButton *>()) {
        if (button->isHidden()) continue;
        ++buttons;
        QVERIFY2(card->rect().contains(button->geometry()), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                                           .arg(button->text())
                                                                           .arg(button->x())
                                                                           .arg(button->y())
                                                                           .arg(button->width())
                                                                           .arg(button->height())));
    }
    QCOMPARE(buttons, 2 + int(card->model().snoozes.size()) + 1); // join, chips, open and dismiss
    QCOMPARE(card->fit() < 1, shrinks);
}

void tst_AlertDisplays::cardCentresOnThePointersDisplay()
{
    // No style is set here, although slots run in declaration order and the previous one chose
    // "full". The test therefore relies on a new AlertWorld starting from the default card style.
    AlertWorld world;
    AlertController::setMacOn(true);
    world.screens.append(AlertWorld::Screen{QStringLiteral("right"), QRect(1600, 0, 1280, 800),
                                            QRect(1600, 30, 1280, 740), false});
    world.pointer = QPoint(2000, 300);
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1)});
    world.tick();
    QCOMPARE(world.controller->panelCount(), 1);
    AlertPanel *card = world.controller->panels().first();
    QVERIFY(card->isCard());
    const QSize size = card->content()->sizeHint();
    QCOMPARE(card->geometry().size(), size);
    // The free area's centre is x 1600 + 640 = 2240 and y 30 + 370 = 400. A card 401 wide would
    // start at 2039.5, which lround takes to 2040, so the controller has to round the same way.
    QCOMPARE(card->geometry().x(), int(std::lround(1600 + 640 - size.width() * 0.5)));
    QCOMPARE(card->geometry().y(), int(std::lround(30 + 370 - size.height() * 0.5)));
    AlertWorld::settle();
    const QVariantMap entry = world.controller->windowReport().first();
    QCOMPARE(entry.value(QStringLiteral("screen")).toString(), QStringLiteral("right"));
    QCOMPARE(entry.value(QStringLiteral("key")).toBool(), true);
    QCOMPARE(entry.value(QStringLiteral("level")).toInt(), 1000);

    // Pointer off every display: the main display takes the card.
    AlertWorld other;
    AlertController::setMacOn(true);
    // Prepending puts a display that isn't the main one first in the list, so falling back to the
    // first entry would give "side" and fail.
    other.screens.prepend(AlertWorld::Screen{QStringLiteral("side"), QRect(-800, 0, 800, 600),
                                             QRect(-800, 0, 800, 600), false});
    other.pointer = QPoint(-5000, -5000);
    other.setEvents({AlertWorld::call(QStringLiteral("m1"), 1)});
    other.tick();
    QCOMPARE(other.controller->windowReport().first().value(QStringLiteral("screen")).toString(),
             QStringLiteral("left"));
}

void tst_AlertDisplays::addedDisplayPresentsAgain()
{
    AlertWorld world;
    AlertController::setMacOn(true);
    AlertController::setStyle(QStringLiteral("full"));
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1)});
    world.tick();
    QCOMPARE(world.controller->panelCount(), 1);
    world.screens.append(AlertWorld::rightScreen());
    world.controller->screensChanged();
    // The new presentation is complete only after this wait, so the panels and counts are read
    // after it.
    QVERIFY(world.settleMicrophone());
    QCOMPARE(world.controller->panelCount(), 2);
    // Presenting again for the added display counts as a second showing of the same alert.
    QCOMPARE(world.recorded(QStringLiteral("alert.shown")), 2);

    // With nothing open the observer does nothing.
    world.controller->hideAll();
    // The tick counter shows that screensChanged() returned without running a pass, which the
    // panel count alone could not tell.
    const int ticks = world.controller->ticks();
    world.controller->screensChanged();
    QCOMPARE(world.controller->ticks(), ticks);
}

void tst_AlertDisplays::noDisplayShowsNothingUntilOneAppears()
{
    AlertWorld world;
    AlertController::setMacOn(true);
    const QList<AlertWorld::Screen> display = world.screens;
    world.screens.clear();
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1), AlertWorld::solo(QStringLiteral("b1"), 1.5)});
    world.tick();
    QCOMPARE(world.controller->panelCount(), 0);
    QCOMPARE(world.recorded(QStringLiteral("alert.shown")), 0);
    QCOMPARE(world.chimes, 0);
    QCOMPARE(Diag::lines().last(), QStringLiteral("alert not shown: no display"));
    // The alert counts as open although no panel could be made. The key joins the event's id and a
    // UTC time, and holding it is what lets the alert come up once a display returns.
    QCOMPARE(world.controller->openKey(), std::optional<QString>(QStringLiteral("m1|2026-03-14T11:01:00Z")));
    QVERIFY(world.controller->current());

    world.screens = display;
    world.controller->screensChanged();
    QVERIFY(world.settleMicrophone());
    QCOMPARE(world.controller->panelCount(), 1);
    // The attempt without a display used up neither the count nor the chime; both happen once,
    // when the panel really appears.
    QCOMPARE(world.recorded(QStringLiteral("alert.shown")), 1);
    QCOMPARE(world.chimes, 1);

    // A banner with no main display is neither made nor counted.
    world.controller->dismiss(*world.controller->current());
    world.screens.clear();
    // Marks the end of the log so that only new lines are compared. Two passes without a display
    // must add a single note, not one per pass.
    const qsizetype notes = Diag::lines().size();
    world.advance(1);
    world.advance(1);
    QVERIFY(!world.controller->banner());
    QCOMPARE(world.recorded(QStringLiteral("banner.shown")), 0);
    QCOMPARE(Diag::lines().mid(notes), QStringList{QStringLiteral("alert not shown: no display")});
}

void tst_AlertDisplays::styleChangeRendersCardsFromTheNextRepaint()
{
    AlertWorld world;
    AlertController::setMacOn(true);
    AlertController::setStyle(QStringLiteral("full"));
    world.screens.append(AlertWorld::rightScreen());
    world.setEvents({AlertWorld::call(QStringLiteral("m1"), 1)});
    world.tick();
    // The style changes while the alert is open. The next pass redraws the content of the two
    // existing panels and does not rebuild them for the card style.
    AlertController::setStyle(QStringLiteral("card"));
    world.advance(1);
    QCOMPARE(world.controller->panelCount(), 2);
    for (AlertPanel *panel : world.controller->panels()) {
        QVERIFY(AlertWorld::card(panel)->centered());
        // Under the full style only the pointer's display was primary; once drawn as cards, both
        // panels are.
        QVERIFY(AlertWorld::card(panel)->model().primary);
    }
    // The panel still covers its whole display, so only the content inside it is centred.
    QCOMPARE(world.controller->panels().at(1)->geometry(), QRect(1600, 0, 1280, 800));
}

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_AlertDisplays)
#include "tst_AlertDisplays.moc"
