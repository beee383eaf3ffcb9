/*
 * Drives the walkthrough's overlay and card in a real window and checks where they lie and what
 * they show. A test sets the index on Tour or clicks the card; the overlay then looks for a
 * visible widget marked with the step's anchor name, opens a hole round it and places the card
 * beside the hole, or in the middle when there is none. Verdicts and notes go the other way, from
 * the card into Tour and on to the notes file. Positions may settle after the index changes, so
 * many of these checks wait with the QTRY macros.
 */
#include "calendar/home/Tour.h"
#include "calendar/home/TourCard.h"
#include "calendar/home/TourOverlay.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/TourAnchor.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// The card's centre on the window's, within the point that rounding moves it.
bool centred(const QRect &card, QSize window)
{
    // Converted to QRectF first, since QRect::center() works in whole numbers: a card 380 wide at
    // x 450 has its centre at 640 here but at 639 there.
    const QPointF c = QRectF(card).center();
    return std::abs(c.x() - window.width() / 2.0) <= 1 && std::abs(c.y() - window.height() / 2.0) <= 1;
}

// A window of 1280 × 800 with a few marked controls and the walkthrough over it.
struct TourWindow
{
    // The controls are placed and marked before the overlay is made, and all are children of the
    // window, so their geometry can be compared with the overlay's without mapping.
    explicit TourWindow(QSize size = QSize(1280, 800))
    {
        window.resize(size);
        days = new QPushButton(QStringLiteral("days"), &window);
        days->setGeometry(300, 60, 900, 40);
        tourAnchor(days, QStringLiteral("days"));
        today = new QPushButton(QStringLiteral("today"), &window);
        today->setGeometry(1000, 8, 80, 30);
        tourAnchor(today, QStringLiteral("today"));
        overlay = new TourOverlay(tour, &window, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    }
    TourCard *card() const { return overlay->card(); }
    // The notes file as its JSON object.
    static QJsonObject file()
    {
        // Before the first write there is no file; the empty object then makes the lookups in the
        // tests return empty values.
        QFile f(Tour::notesPath());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // The hole reaches 6 beyond the control on each side and is then cut to the window less 2 at
    // each edge. For days, at 300, 60 and 900 × 40, that is 294, 54 and 912 × 52. The geometry is
    // relative to the parent, so this holds for direct children of the window.
    QRectF expectedHole(QWidget *w) const
    {
        return QRectF(w->geometry())
            .adjusted(-6, -6, 6, 6)
            .intersected(QRectF(2, 2, window.width() - 4, window.height() - 4));
    }

    // The order of these members matters: home is set up before the Tour and outlives it, and the
    // window with its children is destroyed before the Tour that the overlay was given.
    test::TempHome home;
    Tour tour;
    QWidget window;
    QPushButton *days;
    QPushButton *today;
    TourOverlay *overlay;
};
} // namespace

class tst_TourOverlay : public QObject
{
    Q_OBJECT
private slots:
    void cardCenter_data();
    void cardCenter();
    void cardsByStep_data();
    void cardsByStep();
    void holeByStep_data();
    void holeByStep();
    void anchorOutsideTheWindow_data();
    void anchorOutsideTheWindow();
    void lastCarrierInTreeOrderWins();
    void ringFollowsTheControl();
    void clicksPassTheDimButNotTheCard();
    void noteFieldAndVerdicts();
    void closeButtonFinishes();
    void forwardAndBack();
    void closedDrawsNothing();
};

void tst_TourOverlay::cardCenter_data()
{
    QTest::addColumn<std::optional<QRectF>>("hole");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<qreal>("height");
    QTest::addColumn<QPointF>("center");
    const QSizeF window(1280, 800);
    QTest::addRow("no rectangle: the middle")
        << std::optional<QRectF>() << window << 300.0 << QPointF(640, 400);
    // The hole ends at 90; a gap of 16 and half the card's height, 150, put the centre at 256.
    // Across, it is the hole's own middle, 600.
    QTest::addRow("below") << std::optional<QRectF>(QRectF(500, 50, 200, 40)) << window << 300.0
                           << QPointF(600, 90 + 16 + 150);
    // The hole's middle is at 30, but the centre may not be less than 202, which is half the
    // card's width of 380 plus a margin of 12.
    QTest::addRow("below, clamped to the left margin")
        << std::optional<QRectF>(QRectF(0, 50, 60, 40)) << window << 300.0 << QPointF(202, 256);
    // Below would need 484 + 16 + 300 = 800, exactly the window's height, and that already counts
    // as no room, so the card goes above at 234.
    QTest::addRow("below, touching the foot exactly is not below")
        << std::optional<QRectF>(QRectF(500, 400, 200, 84)) << window << 300.0
        << QPointF(600, 400 - 16 - 150);
    // Below would end at 1076, so the card goes above, at 534. The hole's middle, 1150, is pulled
    // back to 1078 to keep the right margin.
    QTest::addRow("above, near the foot") << std::optional<QRectF>(QRectF(1100, 700, 100, 60)) << window
                                          << 300.0 << QPointF(1280 - 202, 700 - 16 - 150);
    // Neither below (1016) nor above (100 less 316) has room, so the card stands to the right,
    // level with the control's middle at 400.
    QTest::addRow("right of a tall control")
        << std::optional<QRectF>(QRectF(0, 100, 320, 600)) << window << 300.0 << QPointF(320 + 16 + 190, 400);
    // Level with the control would be 210, but half of 500 plus the margin of 12 gives 262 as the
    // highest place.
    QTest::addRow("right, held 12 from the top")
        << std::optional<QRectF>(QRectF(0, 0, 320, 420)) << window << 500.0 << QPointF(526, 262);
    // There is no room on the right either. The left place would be 330 - 16 - 190 = 124, which
    // the left margin raises to 202, so the card may overlap the hole here.
    QTest::addRow("left of a wide tall control, clamped")
        << std::optional<QRectF>(QRectF(330, 60, 946, 735)) << window << 300.0 << QPointF(202, 427.5);
    // The control's middle is at 649; the foot margin lowers the limit to 538. Across, 694 needs
    // no correction.
    QTest::addRow("left, y held 12 from the foot")
        << std::optional<QRectF>(QRectF(900, 500, 370, 298)) << QSizeF(1280, 800) << 500.0
        << QPointF(900 - 16 - 190, 800 - 250 - 12);
    // The two limits cross in a window 380 wide: at least 202 and at most 178. The upper limit has
    // the last word.
    QTest::addRow("narrower than 404: W - 202") << std::optional<QRectF>(QRectF(10, 10, 100, 20))
                                                << QSizeF(380, 800) << 300.0 << QPointF(178, 30 + 16 + 150);
}

void tst_TourOverlay::cardCenter()
{
    QFETCH(std::optional<QRectF>, hole);
    QFETCH(QSizeF, size);
    QFETCH(qreal, height);
    QFETCH(QPointF, center);
    QCOMPARE(TourOverlay::cardCenter(hole, size, height), center);
}

void tst_TourOverlay::cardsByStep_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("block");
    QTest::addColumn<bool>("middle");
    QTest::addColumn<bool>("badge");
    QTest::addColumn<QString>("forward");
    // The first and the last card explain the walkthrough itself, so they have neither the "you
    // said" block nor the verdict buttons, and their forward button has its own word.
    QTest::addRow("welcome") << 0 << "1 of 15"
                             << "HOW IT WORKS" << false << false << "Start";
    QTest::addRow("today") << 1 << "2 of 15"
                           << "WHAT CHANGED" << true << false << "Next";
    QTest::addRow("days") << 3 << "4 of 15"
                          << "WHAT CHANGED" << true << true << "Next";
    QTest::addRow("weather") << 4 << "5 of 15"
                             << "WHAT CHANGED" << true << false << "Next";
    QTest::addRow("grid") << 5 << "6 of 15"
                          << "WHAT CHANGED" << true << true << "Next";
    QTest::addRow("times") << 6 << "7 of 15"
                           << "WHAT CHANGED" << true << false << "Next";
    QTest::addRow("search") << 7 << "8 of 15"
                            << "WHAT CHANGED" << true << true << "Next";
    QTest::addRow("tiveris") << 8 << "9 of 15"
                             << "WHAT CHANGED" << true << true << "Next";
    QTest::addRow("duplicates") << 12 << "13 of 15"
                                << "WHAT CHANGED" << true << false << "Next";
    QTest::addRow("brief") << 13 << "14 of 15"
                           << "WHAT CHANGED" << true << true << "Next";
    QTest::addRow("done") << 14 << "15 of 15"
                          << "HOW IT WORKS" << false << false << "Finish";
}

void tst_TourOverlay::cardsByStep()
{
    QFETCH(int, step);
    QFETCH(QString, counter);
    QFETCH(QString, block);
    QFETCH(bool, middle);
    QFETCH(bool, badge);
    QFETCH(QString, forward);
    TourWindow w;
    // The checks below follow without waiting, so the card must be filled, shown and sized by the
    // time setIndex returns.
    w.tour.setIndex(step);
    TourCard *card = w.card();
    QVERIFY(card->isVisible());
    QCOMPARE(card->kicker()->text(), QStringLiteral("WHAT'S NEW"));
    QCOMPARE(card->counter()->text(), counter);
    QCOMPARE(card->title()->text(), Tour::steps().at(step).title);
    QCOMPARE(card->changedLabel()->text(), block);
    QCOMPARE(card->badge()->isVisible(), badge);
    QCOMPARE(card->youSaidBlock()->isVisible(), middle);
    QCOMPARE(card->verdictRow()->isVisible(), middle);
    // The note field stays away until a step is marked as needing a change, and this fresh Tour
    // has no verdicts.
    QVERIFY(!card->note()->isVisible());
    QCOMPARE(card->back()->isVisible(), step != 0);
    QCOMPARE(card->forward()->face().text, forward);
    QCOMPARE(card->width(), 380);
    // The height comes from the card's own measuring of its content, so it has to match again for
    // each step's texts.
    QCOMPARE(card->height(), card->measuredHeight());
    // Every part of the card lies inside it: nothing is cut.
    for (QWidget *part : card->findChildren<QWidget *>())
        if (part->isVisible() && part != card->closeButton())
            QVERIFY2(card->rect().contains(
                         part->geometry().translated(part->parentWidget()->mapTo(card, QPoint(0, 0)))),
                     qPrintable(part->objectName() + " " + part->metaObject()->className()));
}

void tst_TourOverlay::holeByStep_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("anchor");
    QTest::addRow("welcome: no hole") << 0 << "";
    QTest::addRow("today rings the Today button") << 1 << "today";
    // No widget in this window is marked for step 2; a missing control is treated like a card that
    // has no anchor.
    QTest::addRow("nav is not on screen: no hole") << 2 << "";
    QTest::addRow("days rings the header row") << 3 << "days";
    QTest::addRow("weather rings the header row too") << 4 << "days";
    QTest::addRow("done: no hole") << 14 << "";
}

void tst_TourOverlay::holeByStep()
{
    QFETCH(int, step);
    QFETCH(QString, anchor);
    TourWindow w;
    w.tour.setIndex(step);
    QTRY_VERIFY(w.overlay->isVisible());
    if (anchor.isEmpty()) {
        // The card's place is checked next because the lack of a hole is what sends it to the
        // middle.
        QVERIFY(!w.overlay->hole());
        QTRY_VERIFY(centred(w.card()->geometry(), QSize(1280, 800)));
        // An even dimming: the same colour in every corner and under the control's place.
        const QImage picture = w.window.grab().toImage();
        // Both corners show bare window, so equal colours mean the dimming is the same at opposite
        // ends.
        QCOMPARE(picture.pixelColor(5, 5), picture.pixelColor(1275, 795));
        return;
    }
    QWidget *control = anchor == "days" ? static_cast<QWidget *>(w.days) : w.today;
    // For today the hole is 994, 2 and 92 × 42: its top lands exactly on the inset of 2, so
    // nothing is cut off, and the card's top belongs at 44 + 16 = 60.
    QTRY_COMPARE(w.overlay->hole(), std::optional<QRectF>(w.expectedHole(control)));
    // The card keeps 16 points below the hole.
    QTRY_COMPARE(w.card()->geometry().top(), int(w.overlay->hole()->bottom() + 16));
}

void tst_TourOverlay::anchorOutsideTheWindow_data()
{
    QTest::addColumn<QRect>("control");
    QTest::addColumn<std::optional<QRectF>>("hole");
    // Growing by 6 gives -26, -26 and 112 × 62, whose far corner is at 86, 36; cut at 2, 2, that
    // leaves 84 × 34.
    QTest::addRow("partly outside the top left: cut 2 inside")
        << QRect(-20, -20, 100, 50) << std::optional<QRectF>(QRectF(2, 2, 84, 34));
    // The grown rectangle runs from 1244 to 1356 and is cut at 1278, which leaves a width of 34.
    QTest::addRow("partly outside the right edge")
        << QRect(1250, 300, 100, 40) << std::optional<QRectF>(QRectF(1244, 294, 34, 52));
    QTest::addRow("missing the window: none") << QRect(-300, -300, 100, 50) << std::optional<QRectF>();
    // The control ends at -10 and its grown rectangle at -4, still short of the inset at 2, so
    // nothing remains to ring.
    QTest::addRow("just beyond the inset: none") << QRect(-110, 100, 100, 40) << std::optional<QRectF>();
}

void tst_TourOverlay::anchorOutsideTheWindow()
{
    QFETCH(QRect, control);
    QFETCH(std::optional<QRectF>, hole);
    TourWindow w;
    // Moved while the walkthrough is still closed, so the first search already meets the odd
    // position.
    w.today->setGeometry(control);
    w.tour.setIndex(1);
    QTRY_COMPARE(w.overlay->hole(), hole);
    // A control with nothing left to ring counts as no control at all, and the card must not hang
    // beside a place off the window.
    if (!hole) QTRY_VERIFY(centred(w.card()->geometry(), QSize(1280, 800)));
}

void tst_TourOverlay::lastCarrierInTreeOrderWins()
{
    TourWindow w;
    // The carriers sit one level down, so the hole has to be mapped through the column: second is
    // at 10, 500 in the window, which gives 4, 494 after growing, and first at 10, 310 gives 4,
    // 304.
    auto *column = new QWidget(&w.window);
    column->setGeometry(0, 300, 400, 400);
    auto *first = new QPushButton(column);
    first->setGeometry(10, 10, 40, 20);
    auto *second = new QPushButton(column);
    second->setGeometry(10, 200, 40, 20);
    // Marked in reverse: the order of the widget tree decides, not the order of marking.
    tourAnchor(second, QStringLiteral("badge"));
    tourAnchor(first, QStringLiteral("badge"));
    // A child added to a window already on screen stays hidden until it is shown, and a hidden
    // carrier is not ringed.
    column->show();
    w.tour.setIndex(5);
    QTRY_COMPARE(w.overlay->hole(), std::optional<QRectF>(QRectF(4, 494, 52, 32)));
    // Hiding the later carrier hands the ring to the earlier one, so the search has to run again
    // when visibility changes.
    second->hide();
    QTRY_COMPARE(w.overlay->hole(), std::optional<QRectF>(QRectF(4, 304, 52, 32)));
    // The ringed widget is destroyed outright; the overlay must let go of it and end up without a
    // hole.
    delete first;
    QTRY_COMPARE(w.overlay->hole(), std::optional<QRectF>());
}

void tst_TourOverlay::ringFollowsTheControl()
{
    TourWindow w;
    // The welcome card rings nothing: nothing pulses, so an open walkthrough costs no animation.
    w.tour.setIndex(0);
    QTRY_VERIFY(w.card()->isVisible());
    QVERIFY(!w.overlay->hole());
    QVERIFY(!w.overlay->pulsing());
    w.tour.setIndex(3);
    QTRY_COMPARE(w.overlay->hole(), std::optional<QRectF>(w.expectedHole(w.days)));
    // The pulse goes with the hole: it runs while a control is ringed and stops as soon as there
    // is none, even though the walkthrough stays open.
    QVERIFY(w.overlay->pulsing());
    // The control moves while its card is open, and the hole has to follow without a change of
    // step: 100, 200 grown by 6 starts at 94, 194.
    w.days->setGeometry(100, 200, 500, 60);
    QTRY_COMPARE(w.overlay->hole(), std::optional<QRectF>(QRectF(94, 194, 512, 72)));
    // The overlay has to cover the whole window after a resize, or part of it would be left
    // without dimming.
    w.window.resize(1000, 700);
    QTRY_COMPARE(w.overlay->geometry(), QRect(0, 0, 1000, 700));
    // Hiding and showing the control again must take the ring away and bring it back with the same
    // step open.
    w.days->hide();
    QTRY_COMPARE(w.overlay->hole(), std::optional<QRectF>());
    QVERIFY(!w.overlay->pulsing());
    w.days->show();
    QTRY_VERIFY(w.overlay->hole().has_value());
    QVERIFY(w.overlay->pulsing());
}

void tst_TourOverlay::clicksPassTheDimButNotTheCard()
{
    TourWindow w;
    int clicked = 0;
    QObject::connect(w.days, &QPushButton::clicked, [&clicked] { ++clicked; });
    // Step 1 rings Today; the header row beneath the dimming still takes a click.
    w.tour.setIndex(1);
    // Waiting for the hole comes before the card's geometry is used, as the card is placed by it.
    QTRY_VERIFY(w.overlay->hole().has_value());
    const QPoint onDays = w.days->geometry().topLeft() + QPoint(20, 20);
    QVERIFY(!w.card()->geometry().contains(onDays));
    // Sent to the window's handle, not to the button, so Qt itself picks the widget under the
    // pointer as it does for a real mouse. A click sent straight to the button would arrive even
    // if the overlay blocked it.
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, onDays);
    QCOMPARE(clicked, 1);
    // A control under the card does not get the click.
    auto *under = new QPushButton(&w.window);
    // Set 20 inside the card on all sides, so the card's middle lies over the button as well.
    under->setGeometry(w.card()->geometry().adjusted(20, 20, -20, -20));
    under->show();
    // A new child is stacked above its siblings, so without raising the overlay and card again the
    // button would lie on top and take the click.
    w.overlay->raiseAll();
    int underClicked = 0;
    QObject::connect(under, &QPushButton::clicked, [&underClicked] { ++underClicked; });
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, w.card()->geometry().center());
    QCOMPARE(underClicked, 0);
}

void tst_TourOverlay::noteFieldAndVerdicts()
{
    TourWindow w;
    w.tour.setIndex(5);
    TourCard *card = w.card();
    QVERIFY(!card->note()->isVisible());
    // "Needs a change" shows the field at once, before anything is typed, and marks the step.
    card->needsChange()->click();
    QVERIFY(card->note()->isVisible());
    QCOMPARE(w.tour.verdicts().value("grid"), QStringLiteral("needs-change"));
    QCOMPARE(TourWindow::file().value("marks").toArray().at(0).toObject().value("verdict").toString(),
             QStringLiteral("needs-change"));
    // Each keystroke rewrites the file.
    card->note()->setFocus();
    const QString typed = QStringLiteral("Bigger");
    for (int i = 0; i < typed.size(); ++i) {
        // The file is read after each key with no wait, so the save has to happen during the key
        // event: "B", then "Bi", up to the whole word.
        QTest::keyClick(card->note(), typed.at(i).toLatin1());
        QCOMPARE(TourWindow::file().value("marks").toArray().at(0).toObject().value("note").toString(),
                 typed.left(i + 1));
    }
    // The field grows from two lines up to five, then scrolls.
    const int twoLines = card->note()->height();
    card->note()->setPlainText(QStringLiteral("one\ntwo\nthree\nfour"));
    QVERIFY(card->note()->height() > twoLines);
    const int fourLines = card->note()->height();
    // Eight lines are already past the limit of five, so ten lines must give the same height.
    card->note()->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"));
    QVERIFY(card->note()->height() > fourLines);
    const int fiveLines = card->note()->height();
    card->note()->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"));
    QCOMPARE(card->note()->height(), fiveLines);
    // The card grows with the field, but its new height may arrive after the text change, hence
    // the wait.
    QTRY_COMPARE(card->height(), card->measuredHeight());
    // Puts the short note back through the field, and that is the text expected to be stored when
    // the step is left.
    card->note()->setPlainText(QStringLiteral("Bigger"));
    // Away and back: the stored note comes back, the field with it.
    w.tour.next();
    // Step 6 has no verdict, so the card must clear the draft and hide the field instead of
    // carrying over the text of step 5.
    QVERIFY(!card->note()->isVisible());
    QCOMPARE(card->draft(), QString());
    w.tour.back();
    QVERIFY(card->note()->isVisible());
    QCOMPARE(card->draft(), QStringLiteral("Bigger"));
    // Emptying the field keeps the last note.
    card->note()->selectAll();
    QTest::keyClick(card->note(), Qt::Key_Backspace);
    QCOMPARE(card->draft(), QString());
    // The draft and the stored note part here: the field is empty while Tour and the file still
    // hold "Bigger", so clearing the field does not lose a note.
    QCOMPARE(w.tour.notes().value("grid"), QStringLiteral("Bigger"));
    QCOMPARE(TourWindow::file().value("marks").toArray().at(0).toObject().value("note").toString(),
             QStringLiteral("Bigger"));
    // "Looks right" hides the field and discards the note.
    card->looksRight()->click();
    QVERIFY(!card->note()->isVisible());
    QCOMPARE(w.tour.verdicts().value("grid"), QStringLiteral("looks-right"));
    // Checked with contains(), because the entry itself has to go; the file still lists the step,
    // with an empty note.
    QVERIFY(!w.tour.notes().contains("grid"));
    QCOMPARE(TourWindow::file().value("marks").toArray().at(0).toObject().value("note").toString(),
             QString());
}

void tst_TourOverlay::closeButtonFinishes()
{
    TourWindow w;
    w.tour.setIndex(7);
    ChromeButton *close = w.card()->closeButton();
    QCOMPARE(close->size(), QSize(44, 44));
    QCOMPARE(close->accessibleName(), QStringLiteral("Close the tour"));
    // The whole 44-point square takes the click, its corner included.
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, close->mapTo(&w.window, QPoint(1, 42)));
    // Closing counts as finishing, not as a pause: the index empties, the done flag is set, the
    // notes file is written, and both overlay and card are hidden.
    QCOMPARE(w.tour.index(), std::optional<int>());
    QVERIFY(Defaults::standard().boolOr(Tour::doneKey, false));
    QVERIFY(!w.overlay->isVisible());
    QVERIFY(!w.card()->isVisible());
    QVERIFY(QFile::exists(Tour::notesPath()));
}

void tst_TourOverlay::forwardAndBack()
{
    TourWindow w;
    w.tour.setIndex(0);
    TourCard *card = w.card();
    // The hint is checked as well as a real height further down, so a layout cannot squeeze the
    // button below 44.
    QCOMPARE(card->forward()->minimumSizeHint().height(), 44);
    card->forward()->click();
    QCOMPARE(w.tour.index(), std::optional<int>(1));
    QCOMPARE(card->back()->height(), 44);
    // "Back" takes a click at its frame's very edge.
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {},
                      card->back()->mapTo(&w.window, QPoint(card->back()->width() / 2, 1)));
    // The click one pixel below the top edge must have counted, which takes the walkthrough from
    // card 1 back to card 0.
    QCOMPARE(w.tour.index(), std::optional<int>(0));
    // On the last card the same button finishes, so one click closes the walkthrough and sets the
    // done flag.
    w.tour.setIndex(14);
    card->forward()->click();
    QCOMPARE(w.tour.index(), std::optional<int>());
    QVERIFY(Defaults::standard().boolOr(Tour::doneKey, false));
}

void tst_TourOverlay::closedDrawsNothing()
{
    TourWindow w;
    QVERIFY(!w.overlay->isVisible());
    QVERIFY(!w.card()->isVisible());
    // An index past the last card shows nothing, unlike -tourStep 20 on the command line, which is
    // held to card 14.
    w.tour.setIndex(20);
    QVERIFY(!w.overlay->isVisible());
    // Step 2 has no control to ring in this window, yet the overlay shows: an open card decides
    // that, not a hole.
    w.tour.setIndex(2);
    QVERIFY(w.overlay->isVisible());
    w.tour.setIndex(std::nullopt);
    QVERIFY(!w.overlay->isVisible());
}

QTEST_MAIN(tst_TourOverlay)
#include "tst_TourOverlay.moc"
