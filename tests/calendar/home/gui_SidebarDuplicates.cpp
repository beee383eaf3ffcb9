#include "calendar/home/DupeWorld.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/WideLayout.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/MonthHeader.h"
#include "calendar/shell/SidebarDayHeader.h"
#include "calendar/shell/SidebarRow.h"
#include "calendar/shell/UpNextList.h"
#include "calendar/shell/WideSidebar.h"
#include "calendar/understanding/DuplicateRow.h"
#include "calendar/understanding/Duplicates.h"
#include "calendar/understanding/DuplicatesButton.h"
#include "calendar/understanding/DuplicatesCard.h"
#include "calendar/understanding/DuplicatesHeader.h"
#include "calendar/understanding/MorningBriefButton.h"
#include "calendar/understanding/MorningBriefCard.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel;
using namespace tessel::calendar;
using test::cutBy;
using test::dupeClick;
using test::dupeKey;
using test::dupePairs;
using test::DupeWindow;
using test::dupeXdo;
using test::HomeWorld;
using test::openDupeCard;
using test::waitForDupeCard;
using test::writeDupes;

namespace {
// Today's list keeps at least its header and this many of today's rows in view.
constexpr int todayRowsKept = 3;

// What today's list fails to show: its header and its first rows, whole. Empty when all shows.
QString todayCut(const WideSidebar &side)
{
    const UpNextList *list = side.upNext();
    if (list->headers().isEmpty()) return QStringLiteral("no day headers");
    if (QString cut = cutBy(list->headers().first()); !cut.isEmpty()) return QStringLiteral("today: ") + cut;
    const QDate today = side.now().toLocalTime().date();
    int kept = 0;
    for (const SidebarRow *row : list->rows()) {
        if (kept == todayRowsKept) break;
        if (row->occurrence().start.toLocalTime().date() != today) break;
        if (QString cut = cutBy(row); !cut.isEmpty())
            return QStringLiteral("today's row %1: ").arg(kept + 1) + cut;
        ++kept;
    }
    return kept == todayRowsKept ? QString() : QStringLiteral("today lists %1 rows").arg(kept);
}

// The card's controls now: the header, each pair's Show once and Keep both, the more-or-fewer button.
QList<QWidget *> cardControls(const DuplicatesCard &card)
{
    QList<QWidget *> out{card.foldingHeader()};
    for (const DuplicateRow *row : card.rows())
        out << row->showOnceButton() << row->keepBothButton();
    if (card.moreButton()) out << card.moreButton();
    return out;
}

QString controlName(const DuplicatesCard &card, const QWidget *control)
{
    if (control == card.foldingHeader()) return QStringLiteral("the header");
    if (control == card.moreButton()) return static_cast<const DuplicatesButton *>(control)->text();
    for (int i = 0; i < card.rows().size(); ++i) {
        if (control == card.rows()[i]->showOnceButton())
            return QStringLiteral("Show once of pair %1").arg(i + 1);
        if (control == card.rows()[i]->keepBothButton())
            return QStringLiteral("Keep both of pair %1").arg(i + 1);
    }
    return QStringLiteral("a control outside the card");
}

// The control that has the focus as a person would hear it: its name in the card, its type, its
// accessible name.
QString focusName(const DuplicatesCard &card, const QWidget *focused)
{
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(controlName(card, focused),
             QString::fromLatin1(focused ? focused->metaObject()->className() : "nothing"),
             focused ? focused->accessibleName() : QString());
}
} // namespace

// The sidebar's duplicates card opened on many look-alike pairs, in the calendar window on screens of
// the sizes people have: the keyboard walks every pair's Show once and Keep both and the more-or-fewer
// button, each shown whole where it stands when the keyboard reaches it; the mouse wheel brings
// "Show fewer" into view and a click folds the list again; and today's list keeps its first rows in
// view all along.
class gui_SidebarDuplicates : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void openedCardIsReachable_data();
    void openedCardIsReachable();
    void answerFromTheKeyboardKeepsItsPlace_data();
    void answerFromTheKeyboardKeepsItsPlace();
    void focusElsewhereStaysWhenThePairsChange_data();
    void focusElsewhereStaysWhenThePairsChange();
};

void gui_SidebarDuplicates::openedCardIsReachable_data()
{
    test::addDupeScreens();
}

void gui_SidebarDuplicates::openedCardIsReachable()
{
    QFETCH(QSize, screen);
    const QString size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
    test::ShotFolder shots(QStringLiteral("gui_SidebarDuplicates-") + size);
    HomeWorld world;
    writeDupes(world);
    DupeWindow w(world.makeStore(), screen);
    waitForDupeCard(w);
    if (QTest::currentTestFailed()) return;
    WideSidebar &side = *w.sidebar();
    DuplicatesCard &card = *side.duplicatesCard();
    QTRY_VERIFY(!side.upNext()->building() && todayCut(side).isEmpty());
    QVERIFY(w.window.grab().save(shots.file(QStringLiteral("1-closed.png"))));

    // Opened with the mouse: two pairs and "Show 17 more".
    dupeClick(card.foldingHeader());
    QTRY_COMPARE(card.rows().size(), 2);
    QTRY_VERIFY(!card.moving());
    QCOMPARE(cutBy(card.foldingHeader()), QString());
    QVERIFY(card.moreButton());
    QCOMPARE(card.moreButton()->text(), DuplicatesCard::moreTitle(dupePairs, false));
    QTRY_COMPARE(todayCut(side), QString());
    QVERIFY(w.window.grab().save(shots.file(QStringLiteral("2-open.png"))));

    // Tab from the month header's plus comes, past the morning brief's two buttons, to the card's
    // header, then walks the two pairs to "Show 17 more", each control whole in view.
    side.header()->addButton()->setFocus(Qt::TabFocusReason);
    QVERIFY(side.briefCard());
    for (QWidget *control : {static_cast<QWidget *>(side.briefCard()->foldButton()),
                             static_cast<QWidget *>(side.briefCard()->dismissButton())}) {
        dupeKey(QStringLiteral("Tab"));
        QTRY_COMPARE(QApplication::focusWidget(), control);
    }
    dupeKey(QStringLiteral("Tab"));
    QTRY_VERIFY(card.foldingHeader()->hasFocus());
    QSet<const QWidget *> reached{card.foldingHeader()};
    for (int step = 0; QApplication::focusWidget() != card.moreButton(); ++step) {
        QVERIFY2(step < 8, "Tab does not reach the more button");
        const QWidget *before = QApplication::focusWidget();
        dupeKey(QStringLiteral("Tab"));
        QTRY_VERIFY(QApplication::focusWidget() != before);
        QWidget *control = QApplication::focusWidget();
        QVERIFY2(cardControls(card).contains(control), qPrintable(controlName(card, control)));
        QTRY_COMPARE(cutBy(control), QString());
        reached.insert(control);
    }
    QVERIFY(w.window.grab().save(shots.file(QStringLiteral("3-more-focused.png"))));

    // Space lists every pair; the focus stays on the button, now "Show fewer", in view.
    dupeKey(QStringLiteral("space"));
    QTRY_COMPARE(card.rows().size(), dupePairs);
    QTRY_VERIFY(!card.moving());
    QTRY_VERIFY(card.moreButton() && card.moreButton()->hasFocus());
    QCOMPARE(card.moreButton()->text(), QLatin1String(DuplicatesCard::showFewer));
    QTRY_COMPARE(cutBy(card.moreButton()), QString());
    QTRY_COMPARE(todayCut(side), QString());
    reached.insert(card.moreButton());
    QVERIFY(w.window.grab().save(shots.file(QStringLiteral("4-fewer-focused.png"))));

    // Shift+Tab walks back through every pair to the header, each control whole in view when reached.
    for (int step = 0; QApplication::focusWidget() != card.foldingHeader(); ++step) {
        QVERIFY2(step < 2 * dupePairs + 4, "Shift+Tab does not come back to the header");
        const QWidget *before = QApplication::focusWidget();
        dupeKey(QStringLiteral("shift+Tab"));
        QTRY_VERIFY(QApplication::focusWidget() != before);
        QWidget *control = QApplication::focusWidget();
        QVERIFY2(cardControls(card).contains(control), qPrintable(controlName(card, control)));
        QTRY_VERIFY2(cutBy(control).isEmpty(),
                     qPrintable(controlName(card, control) + QStringLiteral(": ") + cutBy(control)));
        QCOMPARE(todayCut(side), QString());
        reached.insert(control);
        if (control == card.rows()[dupePairs / 2]->keepBothButton())
            QVERIFY(w.window.grab().save(shots.file(QStringLiteral("5-middle-focused.png"))));
    }
    for (QWidget *control : cardControls(card))
        QVERIFY2(reached.contains(control),
                 qPrintable(controlName(card, control) + QStringLiteral(" never reached")));

    // The mouse wheel over the pairs brings "Show fewer" into view; a click folds the list to two pairs.
    DuplicatesButton *fewer = card.moreButton();
    const QPoint over = card.rows().first()->mapToGlobal(card.rows().first()->rect().center());
    dupeXdo({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())});
    for (int turns = 0; !cutBy(fewer).isEmpty(); ++turns) {
        QVERIFY2(turns < 100,
                 qPrintable(QStringLiteral("the wheel never shows Show fewer: ") + cutBy(fewer)));
        const QPoint before = fewer->mapTo(&w.window, QPoint(0, 0));
        dupeXdo({QStringLiteral("click"), QStringLiteral("5")});
        QTRY_VERIFY2(fewer->mapTo(&w.window, QPoint(0, 0)) != before,
                     qPrintable(QStringLiteral("the wheel does not move Show fewer: ") + cutBy(fewer)));
    }
    QVERIFY(w.window.grab().save(shots.file(QStringLiteral("6-fewer-by-wheel.png"))));
    dupeClick(fewer);
    QTRY_COMPARE(card.rows().size(), 2);
    QTRY_VERIFY(!card.moving());
    QCOMPARE(card.moreButton()->text(), DuplicatesCard::moreTitle(dupePairs, false));
    QTRY_COMPARE(todayCut(side), QString());
    QVERIFY(w.window.grab().save(shots.file(QStringLiteral("7-folded-again.png"))));
}

void gui_SidebarDuplicates::answerFromTheKeyboardKeepsItsPlace_data()
{
    QTest::addColumn<bool>("keepBoth");
    QTest::addColumn<int>("pair");
    QTest::addRow("Show once on the third pair") << false << 2;
    QTest::addRow("Keep both on the third pair") << true << 2;
    QTest::addRow("Show once on the last pair") << false << dupePairs - 1;
    QTest::addRow("Keep both on the last pair") << true << dupePairs - 1;
}

// A pair answered from the keyboard goes from the opened card, and the focus stays where the person
// was: on the same button of the pair that takes its place (of the pair before it, for the last),
// in view with its ring, so Tab goes on through the card from there.
void gui_SidebarDuplicates::answerFromTheKeyboardKeepsItsPlace()
{
    QFETCH(bool, keepBoth);
    QFETCH(int, pair);
    test::DupeScene scene(QSize(1366, 768));
    openDupeCard(scene.w);
    if (QTest::currentTestFailed()) return;
    WideSidebar &side = *scene.w.sidebar();
    DuplicatesCard &card = *side.duplicatesCard();
    card.moreButton()->setFocus(Qt::TabFocusReason);
    dupeKey(QStringLiteral("space"));
    QTRY_COMPARE(card.rows().size(), dupePairs);
    QTRY_VERIFY(!card.moving());

    const auto button = [keepBoth](const DuplicateRow *row) -> QWidget * {
        return keepBoth ? static_cast<QWidget *>(row->keepBothButton()) : row->showOnceButton();
    };
    QWidget *answer = button(card.rows()[pair]);
    for (int step = 0; QApplication::focusWidget() != answer; ++step) {
        QVERIFY2(step < 2 * dupePairs + 4, "Shift+Tab does not come to the answer");
        const QWidget *before = QApplication::focusWidget();
        dupeKey(QStringLiteral("shift+Tab"));
        QTRY_VERIFY(QApplication::focusWidget() != before);
    }
    const QString answered = card.rows()[pair]->pair().id;
    // Every control the focus comes to on its way, by name.
    QStringList passed;
    const QMetaObject::Connection watch =
        connect(qApp, &QApplication::focusChanged, this, [&card, &passed](QWidget *, QWidget *to) {
            if (to && to != &card) passed << controlName(card, to);
        });
    dupeKey(QStringLiteral("space"));
    QTRY_COMPARE(card.rows().size(), dupePairs - 1);
    QTRY_VERIFY(!card.moving());
    for (const DuplicateRow *row : card.rows())
        QVERIFY(row->pair().id != answered);

    const DuplicateRow *inPlace = card.rows()[std::min<int>(pair, int(card.rows().size()) - 1)];
    QTRY_VERIFY(QApplication::focusWidget() == button(inPlace));
    disconnect(watch);
    // Straight there: the focus passed by no other control (whose name a screen reader would say),
    // neither of the card nor of the list beside it.
    QCOMPARE(passed, QStringList{controlName(card, button(inPlace))});
    QWidget *focused = QApplication::focusWidget();
    QVERIFY2(focused == button(inPlace),
             qPrintable(QStringLiteral("the focus is on ") + focusName(card, focused)));
    QVERIFY(static_cast<DuplicatesButton *>(focused)->keyboardFocused());
    QTRY_COMPARE(cutBy(focused), QString());
    QCOMPARE(todayCut(side), QString());
}

void gui_SidebarDuplicates::focusElsewhereStaysWhenThePairsChange_data()
{
    QTest::addColumn<QString>("lastInCard");
    QTest::addRow("the header") << QStringLiteral("header");
    QTest::addRow("a pair's Show once") << QStringLiteral("pair");
    QTest::addRow("the more button") << QStringLiteral("more");
}

// The keyboard walks through the opened card and on into today's list; then the pairs change (one is
// answered with the mouse, which takes no focus). The focus stays on today's row: the card gives the
// focus back to its new controls only when one of its own had it.
void gui_SidebarDuplicates::focusElsewhereStaysWhenThePairsChange()
{
    QFETCH(QString, lastInCard);
    test::DupeScene scene(QSize(1600, 1000));
    openDupeCard(scene.w);
    if (QTest::currentTestFailed()) return;
    WideSidebar &side = *scene.w.sidebar();
    DuplicatesCard &card = *side.duplicatesCard();
    QTRY_VERIFY(!side.upNext()->building() && !side.upNext()->rows().isEmpty());

    QWidget *last = lastInCard == QLatin1String("header") ? static_cast<QWidget *>(card.foldingHeader())
                    : lastInCard == QLatin1String("pair")
                        ? static_cast<QWidget *>(card.rows()[1]->showOnceButton())
                        : static_cast<QWidget *>(card.moreButton());
    last->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(last->hasFocus());
    SidebarRow *row = side.upNext()->rows().first();
    for (int step = 0; QApplication::focusWidget() != row; ++step) {
        QVERIFY2(step < 12, "Tab does not come from the card to today's first row");
        const QWidget *before = QApplication::focusWidget();
        dupeKey(QStringLiteral("Tab"));
        QTRY_VERIFY(QApplication::focusWidget() != before);
    }

    card.rows().first()->keepBothButton()->click();
    QTRY_COMPARE(
        card.headerText(),
        DuplicatesCard::title(
            Duplicates::Shown{.events = dupePairs - 1, .times = 2 * (dupePairs - 1), .each = 2}, false));
    QTRY_VERIFY(!card.moving());
    QWidget *focused = QApplication::focusWidget();
    QVERIFY2(focused == row, qPrintable(QStringLiteral("the focus went to ") + focusName(card, focused)));
}

QTEST_MAIN(gui_SidebarDuplicates)
#include "gui_SidebarDuplicates.moc"
