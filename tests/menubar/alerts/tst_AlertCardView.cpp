/*
 * Checks how AlertCardView turns a model into texts, buttons and pixels, and how its clicks reach
 * the callbacks. Most tests build a view from an AlertCardModel, an AlertActions and a flag (true
 * for the centred form, false for the full one), then read shown(), find child buttons by their
 * style class, or grab the picture. The table tests run once for each row of the matching _data
 * slot. No state passes between tests: each makes its own models and views, many starting from
 * fullModel().
 */
#include "menubar/alerts/AlertCardView.h"
#include "menubar/kit/ChipStyle.h"
#include "menubar/kit/PressStyle.h"
#include "menubar/kit/QuietStyle.h"
#include "menubar/kit/Theme.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace tessel::menubar;

namespace {
// The same spacing and dot stand written out in the expected key hints, so a change of separator
// has to be made there too.
const QString sep = QStringLiteral("  \u00b7  ");

// Fills the optional parts, so the join button, calendar row, snooze chips and more line all
// appear. keysLive and snoozeMinutes keep their defaults, which the key hint tests override.
AlertCardModel fullModel()
{
    AlertCardModel m;
    m.countdown = QStringLiteral("in 2:30");
    m.title = QStringLiteral("Design review with the platform team");
    m.span = QStringLiteral("10:00 \u2013 10:30 AM");
    m.who = QStringLiteral("Ana Ruiz, Ben Ode and 3 others");
    m.place = QStringLiteral("Room 4");
    m.calendarName = QStringLiteral("Work");
    m.calendarColor = QStringLiteral("#3B82F6");
    m.joinLabel = QStringLiteral("Join Zoom");
    // The three times differ so that a click shows which chip was hit: 5000 can come only from "5
    // min".
    m.snoozes = {
        {QStringLiteral("1 min"), 1000}, {QStringLiteral("5 min"), 5000}, {QStringLiteral("At start"), 9000}};
    m.more = 2;
    return m;
}

// Saves a render when TESSEL_SHOT_DIR names a folder, for looking at it.
void saveShot(QWidget &w, const QString &name)
{
    // An unset and an empty variable both read as empty, and then nothing is grabbed. The result
    // of save() is dropped, so a folder that can't be written fails no test.
    const QString dir = qEnvironmentVariable("TESSEL_SHOT_DIR");
    if (!dir.isEmpty()) w.grab().save(QDir(dir).filePath(name));
}
} // namespace

class tst_AlertCardView : public QObject
{
    Q_OBJECT
private slots:
    void defaultModelShowsItsEmptyLooks();
    void keyHint_data();
    void keyHint();
    void details_data();
    void details();
    void moreLine_data();
    void moreLine();
    void calendarRow_data();
    void calendarRow();
    void eachButtonCallsOnlyItsAction();
    void widths();
    void reduceMotionStopsTheRing();
    void takesEveryNewModel();
    void equalityIgnoresColourMinutesAndChipTimes();
    void rendersBothForms();
};

void tst_AlertCardView::defaultModelShowsItsEmptyLooks()
{
    // An empty model must still give a usable card: the title falls back to "Meeting", and the
    // hint shows that the keys are live and the snooze is 5 minutes by default.
    AlertCardView view(AlertCardModel(), AlertActions(), true);
    const auto s = view.shown();
    QCOMPARE(s.kicker, QStringLiteral("MEETING ALERT"));
    QCOMPARE(s.countdown, QString());
    QCOMPARE(s.title, QStringLiteral("Meeting"));
    QCOMPARE(s.subline, QString());
    QVERIFY(!s.calendarRow);
    QVERIFY(!s.joinButton);
    QVERIFY(view.findChildren<PressStyle *>().isEmpty());
    QCOMPARE(s.chips, QStringList());
    QCOMPARE(s.more, QString());
    QCOMPARE(s.hint, QStringLiteral("S snoozes 5 min  \u00b7  Esc dismisses"));
    QCOMPARE(view.findChildren<QuietStyle *>().size(), 1);
    QCOMPARE(view.findChildren<QuietStyle *>().first()->text(), QStringLiteral("Open event"));
    // Dismiss is a ChipStyle as well, yet shown().chips above is empty: that list holds the snooze
    // chips and leaves Dismiss out.
    QCOMPARE(view.findChildren<ChipStyle *>().size(), 1);
    QCOMPARE(view.findChildren<ChipStyle *>().first()->text(), QStringLiteral("Dismiss"));
    // The spoken name doesn't take the "Meeting" fallback of the visible title; with an empty
    // model its punctuation stands alone.
    QCOMPARE(view.accessibleName(), QStringLiteral("Meeting alert: , "));
}

void tst_AlertCardView::keyHint_data()
{
    QTest::addColumn<bool>("join");
    QTest::addColumn<bool>("keysLive");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("hint");
    QTest::addRow("join, keys live") << true << true << 5
                                     << "Return joins  \u00b7  S snoozes 5 min  \u00b7  Esc dismisses";
    QTest::addRow("no join") << false << true << 10 << "S snoozes 10 min  \u00b7  Esc dismisses";
    // Keys that aren't live yet replace the whole hint, whatever the join label and the minutes
    // say.
    QTest::addRow("keys not live yet") << true << false << 5 << "Keys wake up in a moment";
    QTest::addRow("keys not live, no join") << false << false << 1 << "Keys wake up in a moment";
}

void tst_AlertCardView::keyHint()
{
    QFETCH(bool, join);
    QFETCH(bool, keysLive);
    QFETCH(int, minutes);
    QFETCH(QString, hint);
    AlertCardModel m = fullModel();
    // The absence of the optional label is what removes the join button, and with it the "Return
    // joins" part.
    if (!join) m.joinLabel.reset();
    m.keysLive = keysLive;
    m.snoozeMinutes = minutes;
    AlertCardView view(m, AlertActions(), true);
    QCOMPARE(view.shown().hint, hint);
}

// The subline is the span, then "with" and the names, then the place; empty names or an empty
// place drop out along with their separator, and a join label drops the place.
void tst_AlertCardView::details_data()
{
    QTest::addColumn<QString>("span");
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("join");
    QTest::addColumn<QString>("subline");
    QTest::addRow("who and place, no join")
        << "10:00"
        << "Ana"
        << "Room 4" << false << "10:00" + sep + "with Ana" + sep + "Room 4";
    QTest::addRow("a joinable meeting hides its place") << "10:00"
                                                        << "Ana"
                                                        << "Room 4" << true << "10:00" + sep + "with Ana";
    // The span counts as the first part even when empty, so the separator before "with Ana" stays.
    QTest::addRow("no span begins with the separator") << ""
                                                       << "Ana"
                                                       << "" << false << sep + "with Ana";
    QTest::addRow("place alone") << "10:00"
                                 << ""
                                 << "Room 4" << false << "10:00" + sep + "Room 4";
    QTest::addRow("no details") << "10:00"
                                << ""
                                << "Room 4" << true << "10:00";
}

void tst_AlertCardView::details()
{
    QFETCH(QString, span);
    QFETCH(QString, who);
    QFETCH(QString, place);
    QFETCH(bool, join);
    QFETCH(QString, subline);
    AlertCardModel m;
    m.span = span;
    m.who = who;
    m.place = place;
    if (join) m.joinLabel = QStringLiteral("Join Zoom");
    AlertCardView view(m, AlertActions(), false);
    QCOMPARE(view.shown().subline, subline);
}

void tst_AlertCardView::moreLine_data()
{
    QTest::addColumn<int>("more");
    QTest::addColumn<QString>("line");
    QTest::addRow("one") << 1 << "1 more meeting is starting soon";
    QTest::addRow("three") << 3 << "3 more meetings are starting soon";
    QTest::addRow("none") << 0 << "";
    // A count below zero reads like zero: the line is empty rather than "-2 more meetings".
    QTest::addRow("negative") << -2 << "";
}

void tst_AlertCardView::moreLine()
{
    QFETCH(int, more);
    QFETCH(QString, line);
    AlertCardModel m;
    m.more = more;
    AlertCardView view(m, AlertActions(), true);
    QCOMPARE(view.shown().more, line);
}

// The name alone decides whether the row shows; the colour decides only the swatch.
void tst_AlertCardView::calendarRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QColor>("swatch");
    QTest::addRow("a colour") << "Work"
                              << "#3B82F6" << true << QColor(0x3b, 0x82, 0xf6);
    // Each digit is doubled: #abc becomes aa, bb, cc.
    QTest::addRow("three digits") << "Work"
                                  << "#abc" << true << QColor(0xaa, 0xbb, 0xcc);
    // QColor itself would accept the name "blue", so passing the text straight to it would break
    // this row: only the # forms count as a colour here.
    QTest::addRow("no colour gives gold") << "Work"
                                          << "blue" << true << Theme::Alert::gold();
    QTest::addRow("empty colour gives gold") << "Work"
                                             << "" << true << Theme::Alert::gold();
    QTest::addRow("no name hides the row") << ""
                                           << "#3B82F6" << false << QColor();
}

void tst_AlertCardView::calendarRow()
{
    QFETCH(QString, name);
    QFETCH(QString, colour);
    QFETCH(bool, shown);
    QFETCH(QColor, swatch);
    AlertCardModel m;
    m.calendarName = name;
    m.calendarColor = colour;
    AlertCardView view(m, AlertActions(), true);
    QCOMPARE(view.shown().calendarRow, shown);
    if (shown) {
        // rgb() leaves alpha out and compares 8-bit channels, so two QColor values stored
        // differently still match.
        QCOMPARE(view.shown().swatch.rgb(), swatch.rgb());
        QCOMPARE(view.shown().calendarName, name);
    }
}

void tst_AlertCardView::eachButtonCallsOnlyItsAction()
{
    QStringList calls;
    AlertActions act;
    act.join = [&] { calls << QStringLiteral("join"); };
    act.snooze = [&](double until) { calls << QStringLiteral("snooze %1").arg(until); };
    act.open = [&] { calls << QStringLiteral("open"); };
    act.dismiss = [&] { calls << QStringLiteral("dismiss"); };
    AlertCardView view(fullModel(), act, true);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));

    const auto chips = view.findChildren<ChipStyle *>();
    QStringList chipTexts;
    for (auto *chip : chips)
        chipTexts << chip->text();
    // Fixes the order that the indexes below rely on: 0 to 2 are the snoozes, 3 is Dismiss.
    QCOMPARE(chipTexts, (QStringList{"1 min", "5 min", "At start", "Dismiss"}));
    // A focused button would take key presses such as Space for itself.
    for (QWidget *b : view.findChildren<QAbstractButton *>())
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);

    // Clearing first makes each comparison exact: a second callback fired by the same click would
    // show up as an extra entry.
    auto click = [&](QWidget *w) {
        calls.clear();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        return calls;
    };
    QCOMPARE(click(view.findChild<PressStyle *>()), QStringList{"join"});
    QCOMPARE(click(chips.at(0)), QStringList{"snooze 1000"});
    QCOMPARE(click(chips.at(1)), QStringList{"snooze 5000"});
    QCOMPARE(click(chips.at(2)), QStringList{"snooze 9000"});
    QCOMPARE(click(view.findChild<QuietStyle *>()), QStringList{"open"});
    QCOMPARE(click(chips.at(3)), QStringList{"dismiss"});
    // The chip's corner lies outside its capsule and takes no click.
    calls.clear();
    QTest::mouseClick(chips.at(0), Qt::LeftButton, {}, QPoint(1, 1));
    QCOMPARE(calls, QStringList());
}

void tst_AlertCardView::widths()
{
    AlertCardView centred(fullModel(), AlertActions(), true);
    // 728 is the 632 of the ground plus a margin of 48 on either side; the ground in turn is 72
    // wider than the 560 column.
    QCOMPARE(centred.sizeHint().width(), 728);
    QCOMPARE(centred.width(), 728);
    QCOMPARE(centred.columnRect().width(), 560.0);
    QCOMPARE(centred.groundRect().width(), 632.0);
    QCOMPARE(centred.groundRect().left(), 48.0);

    AlertCardView full(fullModel(), AlertActions(), false);
    full.resize(1920, 1080);
    QCOMPARE(full.columnRect().width(), 680.0);
    // The column stops growing at 680 and is centred: (1920 - 680) / 2 puts its left edge at 620.
    QCOMPARE(full.columnRect().left(), (1920 - 680) / 2.0);
    QVERIFY(full.groundRect().isNull());
    full.resize(700, 900);
    // Below the 680 limit the column gives way and leaves 64 free: 700 - 64 = 636.
    QCOMPARE(full.columnRect().width(), 700.0 - 64);
}

void tst_AlertCardView::reduceMotionStopsTheRing()
{
    AlertCardView still(fullModel(), AlertActions(), true);
    still.setReduceMotion(true);
    still.show();
    QVERIFY(QTest::qWaitForWindowExposed(&still, tessel::test::mustComeMs));
    QVERIFY(!still.pulsing());
    const QImage a = still.grab().toImage();
    // Gives a ring that still moved time to change the picture before the second grab.
    QTest::qWait(300);
    QCOMPARE(still.grab().toImage(), a);

    AlertCardView moving(fullModel(), AlertActions(), true);
    moving.setReduceMotion(false);
    moving.show();
    QVERIFY(QTest::qWaitForWindowExposed(&moving, tessel::test::mustComeMs));
    QVERIFY(moving.pulsing());
    // Switching the setting on must stop a running ring at once, with no turn of the event loop in
    // between.
    moving.setReduceMotion(true);
    QVERIFY(!moving.pulsing());
}

// Guards against setModel skipping a model that equals the current one: equality ignores colours
// and chip times, so such a shortcut would leave the old swatch and a chip that still snoozes
// until 1000.
void tst_AlertCardView::takesEveryNewModel()
{
    AlertCardModel m = fullModel();
    AlertCardView view(m, AlertActions(), true);
    m.calendarColor = QStringLiteral("#FF0000");
    m.snoozes[0].until = 1234;
    // The premise of the test: the changed model still compares equal to the one in the view.
    QVERIFY(m == view.model());
    QStringList calls;
    AlertActions act;
    act.snooze = [&](double until) { calls << QString::number(until); };
    view.setActions(act);
    view.setModel(m);
    QCOMPARE(view.shown().swatch.rgb(), QColor(Qt::red).rgb());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    // Looked up after setModel, so the test holds whether the chips are kept or built anew.
    auto *chip = view.findChildren<ChipStyle *>().first();
    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    QCOMPARE(calls, QStringList{"1234"});
}

// Equality covers what the card says, such as labels and the countdown. Code that must notice a
// new colour, snooze length or chip time can't rely on it.
void tst_AlertCardView::equalityIgnoresColourMinutesAndChipTimes()
{
    const AlertCardModel a = fullModel();
    AlertCardModel b = a;
    b.calendarColor = QStringLiteral("#000000");
    b.snoozeMinutes = 9;
    b.snoozes[1].until = 1;
    QVERIFY(a == b);
    b.snoozes[1].label = QStringLiteral("6 min");
    QVERIFY(!(a == b));
    AlertCardModel c = a;
    c.joinLabel.reset();
    QVERIFY(!(a == c));
    AlertCardModel d = a;
    d.countdown = QStringLiteral("in 2:29");
    QVERIFY(!(a == d));
}

void tst_AlertCardView::rendersBothForms()
{
    AlertCardView centred(fullModel(), AlertActions(), true);
    centred.setReduceMotion(true);
    const QImage card = centred.grab().toImage();
    // The grabbed image is measured in device pixels, so this width holds at a scale factor of 1.
    QCOMPARE(card.width(), 728);
    // The margin is transparent; the ground's middle is dark; the border is gold.
    QCOMPARE(qAlpha(card.pixel(5, 5)), 0);
    // Six pixels above the ground's lower edge, halfway across.
    const QColor inside = card.pixelColor(728 / 2, int(centred.groundRect().bottom()) - 6);
    QVERIFY(inside.lightness() < 40);
    saveShot(centred, QStringLiteral("alert-card-centred.png"));

    AlertCardView full(fullModel(), AlertActions(), false);
    full.setReduceMotion(true);
    full.resize(1440, 900);
    const QImage shot = full.grab().toImage();
    // Unlike the centred card, the full form paints right into its corners and leaves nothing
    // transparent.
    QCOMPARE(qAlpha(shot.pixel(2, 2)), 255);
    QVERIFY(shot.pixelColor(2, 890).lightness() < 30);
    saveShot(full, QStringLiteral("alert-card-full.png"));

    AlertCardView empty(AlertCardModel(), AlertActions(), true);
    empty.setReduceMotion(true);
    saveShot(empty, QStringLiteral("alert-card-default.png"));
}

// Supplies main() with the QApplication that widgets need; the moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_AlertCardView)
#include "tst_AlertCardView.moc"
