/*
 * Checks the tray face drawn for square slots, from its text down to its pixels. Most tests fill
 * in a face by hand and call the drawing or text functions directly; one goes through the whole
 * clock with a button that asks for square images. Legibility is judged without reading
 * characters: pixels near the ink colour are grouped into rows and runs, and their sizes are
 * compared with limits that grow with the pixel ratio. The ratio and the appearance must be set
 * before an image is drawn, because the drawing takes its size and colours from them.
 */
#include "menubar/clock/BarFont.h"
#include "menubar/clock/ClockFace.h"
#include "menubar/clock/ClockFormat.h"
#include "menubar/clock/MenuBarClock.h"
#include "menubar/clock/SquareFace.h"
#include "menubar/feed/CalendarFeed.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "support/ClockWorld.h"
#include "support/RecordingStatusButton.h"
#include "support/TempHome.h"

#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

namespace {

// Unlike the minutes, the day is fixed; the hour is free so that midnight and noon can be tested.
QDateTime squareAt(int hour, int minute)
{
    return test::clockWorldAt(2026, 11, 28, hour, minute);
}

// Builds a face with no meeting set. A test that wants a countdown adds the meeting, the minutes
// and the tint itself.
ClockFace squareFace(const QDateTime &now, const QString &shown)
{
    ClockFace face;
    face.now = now;
    face.zone = QTimeZone::systemTimeZone();
    face.mode = shown;
    face.shown = shown;
    return face;
}

// Whether a pixel carries ink: opaque enough and near the ink colour rather than the ground.
bool squareInk(const QImage &image, int x, int y, const QColor &ink)
{
    // Opacity comes first, because a see-through pixel still has colour values and transparent
    // black would pass for dark ink. The distance adds up the three channel differences, from 0 to
    // 765, so a limit of 200 also takes in softened glyph edges that are mostly ink.
    const QColor c = image.pixelColor(x, y);
    if (c.alphaF() < 0.5) return false;
    const int distance =
        std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue());
    return distance < 200;
}

// The rows (top to bottom) that hold ink, grouped into bands of consecutive rows.
QList<QPair<int, int>> squareBands(const QImage &image, const QColor &ink)
{
    QList<QPair<int, int>> bands;
    int start = -1;
    // The loop runs one row past the bottom. That extra row never has ink, so it closes a band
    // that reaches the last row. Both ends of a band are inclusive: ink in rows 3 to 9 gives {3,
    // 9}, which is 7 rows high.
    for (int y = 0; y <= image.height(); ++y) {
        bool any = false;
        for (int x = 0; y < image.height() && x < image.width() && !any; ++x)
            any = squareInk(image, x, y, ink);
        if (any && start < 0) start = y;
        if (!any && start >= 0) {
            bands.append({start, y - 1});
            start = -1;
        }
    }
    return bands;
}

// Separate runs of ink along row `y`: each glyph gives at least one.
int squareRuns(const QImage &image, int y, const QColor &ink)
{
    // Counts the steps from no ink to ink, so a row such as 0110010 gives 2.
    int runs = 0;
    bool inRun = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool on = squareInk(image, x, y, ink);
        if (on && !inRun) ++runs;
        inRun = on;
    }
    return runs;
}
} // namespace

// The square tray face: what it shows, and that its digits come out as digits at 22 pixels.
class tst_SquareFace : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::pinClockWorld(); }
    void init()
    {
        // The events and the appearance are shared by the whole process and are set back here
        // before each row, as a leftover meeting would turn the clock face into a countdown.
        m_home = std::make_unique<test::TempHome>();
        CalendarFeed::shared().setEvents({});
        Appearance::shared().setOverride(false);
    }
    void cleanup()
    {
        Appearance::shared().setOverride(std::nullopt);
        m_home.reset();
    }
    void clockLines_data();
    void clockLines();
    void countdownText_data();
    void countdownText();
    void squareSlot_data();
    void squareSlot();
    void stackedDigitsAreLegible_data();
    void stackedDigitsAreLegible();
    void countdownTakesThePillColours_data();
    void countdownTakesThePillColours();
    void otherModesKeepTheirTile();
    void squareHostGetsEverySizeLabelAndFullToolTip();
    void labelText_data();
    void labelText();

private:
    std::unique_ptr<test::TempHome> m_home;
};

// The hour has no leading zero and the minute has two digits: 19:05 gives "7" over "05" on a
// 12-hour clock. Hour 0 is the edge case, "12" with 12 hours and "0" with 24.
void tst_SquareFace::clockLines_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<bool>("twentyFour");
    QTest::addColumn<QStringList>("lines");
    QTest::addRow("evening, 12-hour")
        << 19 << 5 << false << QStringList{QStringLiteral("7"), QStringLiteral("05")};
    QTest::addRow("evening, 24-hour")
        << 19 << 5 << true << QStringList{QStringLiteral("19"), QStringLiteral("05")};
    QTest::addRow("midnight, 12-hour")
        << 0 << 30 << false << QStringList{QStringLiteral("12"), QStringLiteral("30")};
    QTest::addRow("midnight, 24-hour")
        << 0 << 0 << true << QStringList{QStringLiteral("0"), QStringLiteral("00")};
    QTest::addRow("noon, 12-hour") << 12 << 59 << false
                                   << QStringList{QStringLiteral("12"), QStringLiteral("59")};
}

void tst_SquareFace::clockLines()
{
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(bool, twentyFour);
    QFETCH(QStringList, lines);
    // The format's hour token decides between 12 and 24 hours. The colon is there to show that
    // literals do not reach the two lines.
    ClockFormat format;
    format.tokens = {twentyFour ? ClockToken(ClockToken::Kind::hour24) : ClockToken(ClockToken::Kind::hour12),
                     ClockToken::literal(QStringLiteral(":")), ClockToken(ClockToken::Kind::minute)};
    QCOMPARE(SquareFace::clockLines(squareFace(squareAt(hour, minute), QStringLiteral("clock")), format),
             lines);
}

// Below one minute the number gives way to "now", and a negative count, a meeting already under
// way, is treated the same.
void tst_SquareFace::countdownText_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    QTest::addRow("fifteen out") << 15 << QStringLiteral("15");
    QTest::addRow("one out") << 1 << QStringLiteral("1");
    QTest::addRow("at the start") << 0 << QStringLiteral("now");
    QTest::addRow("after the start") << -3 << QStringLiteral("now");
}

void tst_SquareFace::countdownText()
{
    QFETCH(int, minutes);
    QFETCH(QString, text);
    QCOMPARE(SquareFace::countdownText(minutes), text);
}

// Two things make a slot wide: it must be clearly wider than high, and high enough for the wide
// face. 30 by 24 fails the first, and 22 by 11 fails the second although it is twice as wide as
// high. An unset QSize is invalid and counts as square, so the square face is used until the real
// size is known.
void tst_SquareFace::squareSlot_data()
{
    QTest::addColumn<QSize>("slot");
    QTest::addColumn<bool>("square");
    QTest::addRow("XEmbed slot") << QSize(22, 22) << true;
    QTest::addRow("not docked yet") << QSize() << true;
    QTest::addRow("slightly wide") << QSize(30, 24) << true;
    QTest::addRow("wide slot") << QSize(120, 24) << false;
    QTest::addRow("wide but too low for the wide face's text (a 44x22 pixel slot at twice the scale)")
        << QSize(22, 11) << true;
    QTest::addRow("wide and as high as the wide face") << QSize(90, 22) << false;
}

void tst_SquareFace::squareSlot()
{
    QFETCH(QSize, slot);
    QFETCH(bool, square);
    QCOMPARE(SquareFace::squareSlot(slot), square);
}

void tst_SquareFace::stackedDigitsAreLegible_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("dark");
    QTest::addRow("1x light") << 1.0 << false;
    QTest::addRow("1x dark") << 1.0 << true;
    QTest::addRow("2x light") << 2.0 << false;
}

void tst_SquareFace::stackedDigitsAreLegible()
{
    QFETCH(qreal, ratio);
    QFETCH(bool, dark);
    Appearance::shared().setOverride(dark);
    // The ratio applies for as long as this object lives, so it must be in place before the image
    // is drawn and stay in scope.
    const BarFont::RatioScope scope(ratio);
    ClockFormat format;
    format.tokens = {ClockToken(ClockToken::Kind::hour24), ClockToken(ClockToken::Kind::minute)};
    const QImage image = SquareFace::image(squareFace(squareAt(19, 5), QStringLiteral("clock")), format);
    QCOMPARE(image.size(), QSize(22, 22) * ratio);
    // Read after the override is set, since the label colour differs between light and dark.
    const QColor ink = Appearance::shared().labelColor();

    // Two bands of ink, "19" over "05", each tall enough to read and apart from each other.
    const QList<QPair<int, int>> bands = squareBands(image, ink);
    QCOMPARE(bands.size(), 2);
    // The limit grows with the ratio: 7 rows at 1x and 14 at 2x. The 1 is added because both ends
    // of a band hold ink.
    for (const auto &band : bands)
        QVERIFY2(band.second - band.first + 1 >= 7 * ratio,
                 qPrintable(QString::number(band.second - band.first)));
    // The difference between the two rows is one more than the blank rows between them. At 2x it
    // must be at least 3, which means two blank rows.
    QVERIFY(bands.at(1).first - bands.at(0).second >= 2 * ratio - 1);
    // Each line's two digits stand apart: two runs of ink across the middle of each band (a "0"
    // gives two on its own, so at least two).
    for (const auto &band : bands)
        QVERIFY(squareRuns(image, (band.first + band.second) / 2, ink) >= 2);
    // The digits fill the square's width, not a sliver of it.
    int left = image.width();
    // The starting values are reversed on purpose. With no ink at all the width comes out as minus
    // the image's width, so the check below fails instead of passing by accident.
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (squareInk(image, x, y, ink)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    QVERIFY2(right - left + 1 >= 12 * ratio, qPrintable(QString::number(right - left + 1)));
}

// The warm tint moves from gold through amber to red as the start comes nearer, and stays red
// after it. The gold tint ignores the time left, so at 2 minutes it gives gold where warm gives
// red.
void tst_SquareFace::countdownTakesThePillColours_data()
{
    QTest::addColumn<QString>("tint");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QColor>("fill");
    QTest::addRow("warm, 12 out: gold") << QStringLiteral("warm") << 12 << QColor(201, 164, 104);
    QTest::addRow("warm, 5 out: amber") << QStringLiteral("warm") << 5 << QColor(232, 135, 58);
    QTest::addRow("warm, 2 out: red") << QStringLiteral("warm") << 2 << QColor(217, 58, 43);
    QTest::addRow("warm, started: red") << QStringLiteral("warm") << -1 << QColor(217, 58, 43);
    QTest::addRow("gold, 2 out: gold") << QStringLiteral("gold") << 2 << QColor(201, 164, 104);
}

void tst_SquareFace::countdownTakesThePillColours()
{
    QFETCH(QString, tint);
    QFETCH(int, minutes);
    QFETCH(QColor, fill);
    // The tint has to be stored before MeetingPill::tint() reads it back for the face.
    Defaults::standard().setValue(QString::fromLatin1(MeetingPill::tintKey), tint);
    const BarFont::RatioScope scope(1);
    ClockFace face = squareFace(squareAt(19, 5), QStringLiteral("clock"));
    face.meeting = test::clockWorldMeeting(QStringLiteral("Design review"), face.now.addSecs(minutes * 60));
    // The count is set by hand and has to agree with the start given above: -1 goes with a meeting
    // that began a minute ago.
    face.minutes = minutes;
    face.tint = MeetingPill::tint();
    const QImage image = SquareFace::image(face, ClockFormat());
    QCOMPARE(image.size(), QSize(22, 22));
    // The ground at the edge's middle is the fill; the ink makes the digits in the middle.
    QCOMPARE(image.pixelColor(1, 11).rgb(), fill.rgb());
    const QColor ink = MeetingPill::colors(face.tint, minutes).ink;
    const QList<QPair<int, int>> bands = squareBands(image, ink);
    // One band shows that the countdown stands alone: the clock would give two, hour over minute.
    QCOMPARE(bands.size(), 1);
    // From one minute up the square shows digits, which must be 10 rows high. Below that it shows
    // the word "now", whose lower-case letters need only 5.
    QVERIFY(bands.at(0).second - bands.at(0).first + 1 >= (minutes < 1 ? 5 : 10));
    // Only a count of 10 or more has two digits to tell apart, so of these rows just the 12 is
    // checked.
    if (minutes >= 10) QVERIFY(squareRuns(image, (bands.at(0).first + bands.at(0).second) / 2, ink) >= 2);
}

// With no meeting set, the date and the mark fill the same square, 22 times 2 pixels a side. The
// description stored in the image tells which one was drawn.
void tst_SquareFace::otherModesKeepTheirTile()
{
    const BarFont::RatioScope scope(2);
    const QImage date = SquareFace::image(squareFace(squareAt(19, 5), QStringLiteral("date")), ClockFormat());
    QCOMPARE(date.size(), QSize(44, 44));
    QCOMPARE(date.text(QStringLiteral("Description")), QStringLiteral("SAT 28"));
    const QImage mark = SquareFace::image(squareFace(squareAt(19, 5), QStringLiteral("mark")), ClockFormat());
    QCOMPARE(mark.size(), QSize(44, 44));
    QCOMPARE(mark.text(QStringLiteral("Description")), QStringLiteral("Tessel Calendar"));
}

void tst_SquareFace::squareHostGetsEverySizeLabelAndFullToolTip()
{
    CalendarFeed::shared().setEvents(
        {test::clockWorldMeeting(QStringLiteral("Design review"), squareAt(19, 8))});
    MenuBarClock clock;
    // The argument makes this button a square host. It then receives a list of images in several
    // sizes, and its single image stays null.
    test::RecordingStatusButton button(true);
    clock.attach(&button);
    clock.render(true, squareAt(19, 5));
    QVERIFY(button.image.isNull());
    QList<int> sides;
    for (const QImage &image : button.images)
        sides.append(image.width());
    QCOMPARE(sides, (QList<int>{16, 22, 32, 44, 64}));
    QVERIFY(clock.lastKey().endsWith(QLatin1String("|light|square")));
    QCOMPARE(button.label, QStringLiteral("7:05\u202FPM Sat Nov 28 \u00B7 Design review in 3 min"));
    // The guide is the label with its digits turned to 0, so "7:05" becomes "0:00" and "28"
    // becomes "00". It therefore stays the same from 7:05 to 7:06 while the label changes.
    QCOMPARE(button.guide, QStringLiteral("0:00\u202FPM Sat Nov 00 \u00B7 Design review in 0 min"));
    QCOMPARE(
        button.toolTip,
        QStringLiteral("Saturday, November 28, 2026 at 7:05\u202FPM\nNext: Design review, in 3 minutes"));
    QVERIFY(button.accessibleText().contains(QLatin1String("next: Design review, in 3 minutes")));

    // The meeting gone, the clock's own face and a plain tool tip.
    CalendarFeed::shared().setEvents({});
    clock.render(false, squareAt(19, 5));
    QCOMPARE(button.label, QStringLiteral("7:05\u202FPM Sat Nov 28"));
    QCOMPARE(button.toolTip, QStringLiteral("Saturday, November 28, 2026 at 7:05\u202FPM"));
    // Index 1 is the 22-pixel image, by the order of sizes checked above.
    QCOMPARE(button.images.at(1).text(QStringLiteral("Description")), QStringLiteral("7:05"));
}

// In these rows -1 stands for no meeting, while 0 is one starting now. A long title is cut after a
// whole word and given an ellipsis, and an empty title becomes "Meeting". The date alone gives an
// empty label.
void tst_SquareFace::labelText_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("minutesOut");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label");
    const QString line = QStringLiteral("line");
    const QString stacked = QStringLiteral("stacked");
    QTest::addRow("one-line clock") << QStringLiteral("clock") << line << -1 << QString()
                                    << QStringLiteral("7:05 PM || Nov 28");
    QTest::addRow("stacked clock") << QStringLiteral("clock") << stacked << -1 << QString()
                                   << QStringLiteral("7:05\u202FPM Sat Nov 28");
    QTest::addRow("date alone") << QStringLiteral("date") << line << -1 << QString() << QString();
    QTest::addRow("mark with a meeting now") << QStringLiteral("mark") << stacked << 0
                                             << QStringLiteral("Standup") << QStringLiteral("Standup now");
    QTest::addRow("long title cut") << QStringLiteral("date") << line << 4
                                    << QStringLiteral("Quarterly planning with finance")
                                    << QStringLiteral("Quarterly planning \u2026 in 4 min");
    QTest::addRow("untitled") << QStringLiteral("clock") << line << 9 << QString()
                              << QStringLiteral("7:05 PM || Nov 28 \u00B7 Meeting in 9 min");
}

void tst_SquareFace::labelText()
{
    QFETCH(QString, shown);
    QFETCH(QString, layout);
    QFETCH(int, minutesOut);
    QFETCH(QString, title);
    QFETCH(QString, label);
    ClockFace face = squareFace(squareAt(19, 5), shown);
    face.layout = layout;
    // Set in each row, but only the one-line clock repeats it. The stacked clock's label has a
    // weekday and a narrow space instead, so it is built from the face's time.
    face.time = QStringLiteral("7:05 PM || Nov 28");
    if (minutesOut >= 0) {
        face.meeting = test::clockWorldMeeting(title, face.now.addSecs(minutesOut * 60));
        face.minutes = minutesOut;
    }
    QCOMPARE(MenuBarClock::labelText(face), label);
}

QTEST_MAIN(tst_SquareFace)
#include "tst_SquareFace.moc"
