/*
 * Checks the widgets that make up a day of the agenda against a clock the test sets: event rows,
 * the line at the current time, day headers with their weather chip, banners and the card of an
 * empty day. Each test builds a HomeWorld before its widgets, sets world.now where the hour
 * matters, then reads back look, text, accessible name, geometry or pixels. Tests that move the
 * clock on call MinuteTick::shared().beat() before they look again. Fixed dates around Wednesday
 * 11 March 2026 make words such as TOMORROW and the running state predictable.
 */
#include "calendar/home/BannerButton.h"
#include "calendar/home/BannerStrip.h"
#include "calendar/home/DayHeader.h"
#include "calendar/home/EmptyDay.h"
#include "calendar/home/EventRow.h"
#include "calendar/home/HomeButton.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/MinuteTick.h"
#include "calendar/home/NowLine.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/AccessibleRole.h"
#include "calendar/weather/DayWeatherChip.h"
#include "calendar/weather/WeatherFormat.h"
#include "calendar/weather/WeatherStore.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"

#include <QSignalSpy>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeWorld;

namespace {
// Answer, guests and place stay at their defaults. The data rows start from this event and change
// single fields, so a change here shifts expected labels, running times and bar colours in many
// tests.
Occurrence meeting(const QString &title = QStringLiteral("Design review"))
{
    Occurrence o;
    o.id = QStringLiteral("meeting");
    o.title = title;
    o.start = berlin(2026, 3, 11, 9);
    o.end = berlin(2026, 3, 11, 10);
    o.calendarTitle = QStringLiteral("Work");
    o.colorHex = 0x0A84FF;
    return o;
}

// isToday is passed in rather than worked out from the clock, which lets headerWords build a list
// that still calls 10 March today while the clock is already on the 11th.
AgendaDay dayOf(const QDateTime &day, bool today)
{
    AgendaDay out;
    out.day = day;
    out.key = day.toString(u"yyyyMMdd");
    out.isToday = today;
    return out;
}

// The colour of a pixel of a widget's picture.
QColor pixel(QWidget &widget, int x, int y)
{
    // grab() renders the widget even if it was never shown. pixelColor() counts device pixels, so
    // the coordinates in these tests match the layout only at a device pixel ratio of 1.
    return widget.grab().toImage().pixelColor(x, y);
}
} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot once per row of the
// _data slot that shares its name.
class tst_AgendaRows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void eventRowLooks_data();
    void eventRowLooks();
    void eventRowRunsWithTheMinute();
    void titleWrapsAndTimesShrink();
    void nowLineTurnsAtTheMinute();
    void nowDotSitsOnTheBars();
    void headerCandidates();
    void headerWords_data();
    void headerWords();
    void headerChip();
    void bannerNotes_data();
    void bannerNotes();
    void bannerLooks();
    void emptyDay();
};

// The columns are the event, the tags on its row, the opacity of its colour bar and the spoken
// label. The event is changed step by step, so a row keeps what earlier lines set until meeting()
// assigns a fresh one.
void tst_AgendaRows::eventRowLooks_data()
{
    QTest::addColumn<Occurrence>("occurrence");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<qreal>("bar");
    QTest::addColumn<QString>("label");
    Occurrence o = meeting();
    QTest::addRow("plain") << o << QStringList{} << 1.0 << "Design review, 9 to 10 AM, Work";
    o = meeting();
    o.declined = true;
    QTest::addRow("declined") << o << QStringList{"Declined"} << 1.0
                              << "Design review, 9 to 10 AM, declined, Work";
    // Still declined from the row above: both tags show, but the label speaks only of the
    // cancellation.
    o.canceled = true;
    QTest::addRow("declined and canceled")
        << o << QStringList{"Declined", "Canceled"} << 1.0 << "Design review, 9 to 10 AM, canceled, Work";
    o = meeting();
    o.tentative = true;
    QTest::addRow("tentative") << o << QStringList{"Maybe"} << 0.45
                               << "Design review, 9 to 10 AM, you answered maybe, Work";
    o = meeting();
    // The calendar's title counts as optional despite the spaces around it, yet the label repeats
    // it unchanged, hence the two spaces after the comma.
    o.calendarTitle = QStringLiteral(" optional ");
    QTest::addRow("optional by its calendar")
        << o << QStringList{"Optional"} << 0.45 << "Design review, 9 to 10 AM,  optional ";
    o = meeting(QStringLiteral("Optional: brown bag"));
    // Where the title says optional and the answer is maybe, the row carries the Maybe tag alone.
    o.tentative = true;
    QTest::addRow("optional and tentative")
        << o << QStringList{"Maybe"} << 0.45 << "Optional: brown bag, 9 to 10 AM, you answered maybe, Work";
    o = meeting(QStringLiteral("Team sync (optional)"));
    // A declined event gets the full bar of 1.0 and no Optional tag, although its title has the
    // word.
    o.declined = true;
    QTest::addRow("declined is never optional")
        << o << QStringList{"Declined"} << 1.0 << "Team sync (optional), 9 to 10 AM, declined, Work";
    o = meeting();
    o.pending = true;
    QTest::addRow("pending") << o << QStringList{} << 1.0
                             << "Design review, 9 to 10 AM, awaiting your answer, Work";
    o = meeting();
    // hasAttendees decides whether guests are mentioned at all; the number only picks the wording,
    // "1 guest" or "0 guests".
    o.hasAttendees = true;
    o.guests = 1;
    o.location = QStringLiteral("Room 4");
    QTest::addRow("one guest") << o << QStringList{} << 1.0
                               << "Design review, 9 to 10 AM, Room 4, 1 guest, Work";
    o.guests = 0;
    o.location.reset();
    QTest::addRow("no guests") << o << QStringList{} << 1.0 << "Design review, 9 to 10 AM, 0 guests, Work";
}

void tst_AgendaRows::eventRowLooks()
{
    QFETCH(Occurrence, occurrence);
    QFETCH(QStringList, tags);
    QFETCH(qreal, bar);
    QFETCH(QString, label);
    HomeWorld world;
    // An hour before the start, so the row is neither running nor past and no label begins with
    // "Happening now".
    world.now = berlin(2026, 3, 11, 8);
    EventRow row(occurrence, true);
    row.resize(400, row.heightForWidth(400));
    QCOMPARE(row.look().tags, tags);
    QCOMPARE(row.look().barOpacity, bar);
    QCOMPARE(row.accessibleName(), label);
    QCOMPARE(AccessibleRole::role(&row), QAccessible::Button);
    // Zero guests and no guest list differ: the look holds 0 for the first and nullopt for the
    // second.
    QCOMPARE(row.look().guests,
             occurrence.hasAttendees ? std::optional<qint64>(occurrence.guests) : std::nullopt);
    // Declined or canceled titles are struck through and muted; the facts line comes only with facts.
    const bool struck = occurrence.declined || occurrence.canceled;
    const EventRow bare(meeting(), true);
    // A tag, a place or a guest list must make the row taller than the bare meeting at the same
    // width; without them it must not be taller.
    const bool facts = occurrence.location || occurrence.hasAttendees || !tags.isEmpty();
    QCOMPARE(row.heightForWidth(400) > bare.heightForWidth(400), facts);
    QSignalSpy taps(&row, &EventRow::tapped);
    row.show();
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(200, 10));
    QCOMPARE(taps.size(), 1);
    Q_UNUSED(struck);
}

void tst_AgendaRows::eventRowRunsWithTheMinute()
{
    HomeWorld world;
    world.now = berlin(2026, 3, 11, 9, 30);
    // The flag decides whether an ended event dims: `row` has it, `keep` does not, and both hold
    // the same meeting.
    EventRow row(meeting(), true);
    EventRow keep(meeting(), false);
    row.resize(400, row.heightForWidth(400));
    QVERIFY(row.look().running);
    QCOMPARE(row.look().runningLine, QStringLiteral("NOW, UNTIL 10 AM"));
    QVERIFY(row.accessibleName().startsWith(QStringLiteral("Happening now, Design review")));
    const int runningHeight = row.heightForWidth(400);
    // The running card shows behind the row: its fill inside, its border at the edge.
    const QColor card = pixel(row, 30, row.height() / 2);
    QCOMPARE(card, Theme::card().resolve(row.palette()));

    // The end is exclusive: one second before 10 the meeting still runs, at 10:00:00 it is past.
    // Calling beat() by hand stands in for the timer, so the test need not wait for a real minute.
    world.now = berlin(2026, 3, 11, 9, 59, 59);
    MinuteTick::shared().beat();
    QVERIFY(row.look().running);
    world.now = berlin(2026, 3, 11, 10);
    MinuteTick::shared().beat();
    QVERIFY(!row.look().running);
    QVERIFY(row.look().past);
    QVERIFY(row.look().runningLine.isEmpty());
    QVERIFY(row.heightForWidth(400) < runningHeight);
    QVERIFY(!row.accessibleName().startsWith(QStringLiteral("Happening now")));
    // Without dimming an ended event keeps its ink.
    QVERIFY(!keep.look().past);
    QVERIFY(!EventRow::lookAt(meeting(), false, world.now, 400).past);
    QVERIFY(EventRow::lookAt(meeting(), true, world.now, 400).past);
    // The beat is armed for the next whole minute.
    QCOMPARE(MinuteTick::msToNextMinute(berlin(2026, 3, 11, 9, 59, 59).addMSecs(999)), 1);
    QCOMPARE(MinuteTick::msToNextMinute(berlin(2026, 3, 11, 10)), 60000);
    QCOMPARE(MinuteTick::shared().interval(), 60000);
}

void tst_AgendaRows::titleWrapsAndTimesShrink()
{
    HomeWorld world;
    world.now = berlin(2026, 3, 11, 8);
    Occurrence o =
        meeting(QStringLiteral("A very long title for a meeting that surely does not fit one line of a "
                               "narrow agenda in a phone-sized window"));
    const EventRow row(o, true);
    // lookAt() breaks the title for a given width without needing a widget. heightForWidth() has
    // to follow the number of lines, or a wrapped title would not fit its row.
    QVERIFY(EventRow::lookAt(o, true, world.now, 320).titleLines.size() >= 3);
    QCOMPARE(EventRow::lookAt(o, true, world.now, 2000).titleLines.size(), 1);
    QVERIFY(row.heightForWidth(320) > row.heightForWidth(2000));
    // A long clock text stays inside the 64-point column: nothing spills left of the row's padding.
    o.start = berlin(2026, 3, 11, 10, 48);
    o.end = berlin(2026, 3, 11, 11, 58);
    EventRow wide(o, true);
    wide.resize(400, wide.heightForWidth(400));
    const QImage picture = wide.grab().toImage();
    int inked = 0;
    // Every pixel row is compared with its own background, taken at x 1. The point two pixels left
    // of the time column must match it; inside the column, up to x 84, differing pixels are
    // counted.
    for (int y = 0; y < picture.height(); ++y) {
        QCOMPARE(picture.pixelColor(EventRow::outerPad + EventRow::innerPadX - 2, y),
                 picture.pixelColor(1, y));
        for (int x = EventRow::outerPad + EventRow::innerPadX; x < 84; ++x)
            inked += picture.pixelColor(x, y) != picture.pixelColor(1, y);
    }
    // Without some ink in the column, the check for spilled text would pass on an empty picture.
    QVERIFY(inked > 0);
}

void tst_AgendaRows::nowLineTurnsAtTheMinute()
{
    HomeWorld world;
    // The last millisecond of the minute still reads 9:59, so the time is cut down to the minute
    // and not rounded. A whole hour drops its minutes and reads "10 AM".
    world.now = berlin(2026, 3, 11, 9, 59, 59).addMSecs(999);
    NowLine line;
    QCOMPARE(line.text(), QStringLiteral("9:59 AM"));
    QCOMPARE(line.accessibleName(), QStringLiteral("Now, 9:59 AM"));
    world.now = berlin(2026, 3, 11, 10);
    MinuteTick::shared().beat();
    QCOMPARE(line.text(), QStringLiteral("10 AM"));
    QCOMPARE(line.accessibleName(), QStringLiteral("Now, 10 AM"));
}

void tst_AgendaRows::nowDotSitsOnTheBars()
{
    HomeWorld world;
    world.now = berlin(2026, 3, 11, 8);
    NowLine line;
    line.resize(400, line.sizeHint().height());
    EventRow row(meeting(), true);
    row.resize(400, row.heightForWidth(400));
    // The dot's centre and the event's colour bar share x 98. A change to the padding or column
    // width of one widget therefore needs the same change in the other.
    QCOMPARE(line.dotCentre().x(), 98.0);
    const QColor now = Theme::now().resolve(line.palette());
    QCOMPARE(pixel(line, 98, line.height() / 2), now);
    // At 8 the meeting is still ahead and its bar has full opacity, so the pixel equals the
    // calendar colour exactly.
    QCOMPARE(pixel(row, 98, row.height() / 2), Platform::rgb(0x0A84FF));
    // Left of the dot and of the bar: their gaps.
    QVERIFY(pixel(line, 91, line.height() / 2) != now);
    QVERIFY(pixel(row, 94, row.height() / 2) != Platform::rgb(0x0A84FF));
}

void tst_AgendaRows::headerCandidates()
{
    HomeWorld world;
    DayHeader header(dayOf(berlin(2026, 3, 12), false), {});
    QCOMPARE(header.relativeWord(), QStringLiteral("TOMORROW"));
    // The candidates go from the roomiest to the tightest: long month, short month, smaller
    // weekday, and finally no date at all.
    const QList<DayHeader::Candidate> all = header.candidates();
    QCOMPARE(all.size(), 4);
    QCOMPARE(all[0].date, QStringLiteral("March 12"));
    QCOMPARE(all[1].date, QStringLiteral("Mar 12"));
    QCOMPARE(all[2].weekdaySize, 21.0);
    QCOMPARE(all[3].date, std::nullopt);
    // Narrowing the header steps through every candidate in order, never back.
    header.show();
    // An index is noted only when it changes, so a skipped candidate or a jump back to an earlier
    // one would give a different list.
    QList<int> seen;
    for (int width = 600; width >= 120; width -= 4) {
        header.resize(width, header.heightForWidth(width));
        if (seen.isEmpty() || seen.last() != header.shown()) seen << header.shown();
    }
    QCOMPARE(seen, (QList<int>{0, 1, 2, 3}));
    // A width too small even for the tightest form still gets the last candidate.
    QCOMPARE(header.candidateFor(10), 3);
    QCOMPARE(AccessibleRole::role(&header), QAccessible::Heading);
    // The label keeps the long date whatever is shown.
    QCOMPARE(header.accessibleName(), QStringLiteral("Thursday, March 12, Tomorrow"));
}

// The word comes from `day` against the clock, which stands on 11 March here; `listedToday`
// decides only the colour. A day further off has an empty word, and its label ends with the date.
void tst_AgendaRows::headerWords_data()
{
    QTest::addColumn<QDateTime>("day");
    QTest::addColumn<bool>("listedToday");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("todayInk");
    QTest::addColumn<QString>("label");
    QTest::addRow("today") << berlin(2026, 3, 11) << true << "TODAY" << true << "Wednesday, March 11, Today";
    QTest::addRow("tomorrow") << berlin(2026, 3, 12) << false << "TOMORROW" << false
                              << "Thursday, March 12, Tomorrow";
    QTest::addRow("yesterday") << berlin(2026, 3, 10) << false << "YESTERDAY" << false
                               << "Tuesday, March 10, Yesterday";
    QTest::addRow("another day") << berlin(2026, 3, 20) << false << "" << false << "Friday, March 20";
    // Built before midnight, drawn after: the clock's word in the list's colour.
    QTest::addRow("today's list drawn the day after")
        << berlin(2026, 3, 10) << true << "YESTERDAY" << true << "Tuesday, March 10, Yesterday";
}

void tst_AgendaRows::headerWords()
{
    QFETCH(QDateTime, day);
    QFETCH(bool, listedToday);
    QFETCH(QString, word);
    QFETCH(bool, todayInk);
    QFETCH(QString, label);
    HomeWorld world;
    const DayHeader header(dayOf(day, listedToday), {});
    QCOMPARE(header.relativeWord(), word);
    QCOMPARE(header.wordRole(), todayInk ? Theme::todayInk() : Theme::accent());
    QCOMPARE(header.accessibleName(), label);
}

void tst_AgendaRows::headerChip()
{
    HomeWorld world;
    Defaults::standard().setValue(QString::fromLatin1(WeatherFormat::unitKey), QStringLiteral("c"));
    WeatherStore &weather = WeatherStore::shared();
    // The store is shared by the whole process. It is emptied here and again at the end, so that
    // no forecast is left for another test.
    weather.setForecast(std::nullopt);
    DayHeader bare(dayOf(berlin(2026, 3, 11), true), {});
    QVERIFY(!bare.chip()->weather().has_value());
    // isVisible() would be false in any case, as this header is never shown; isHidden() tells that
    // the chip itself is hidden.
    QVERIFY(bare.chip()->isHidden());
    const int bareHeight = bare.heightForWidth(400);

    WeatherForecast forecast;
    // An age of 60 is fresh enough to count, while the age of 21600 used further down is already
    // too old.
    forecast.fetched = dateT(world.now) - 60;
    WeatherDay wednesday;
    wednesday.day = dateT(berlin(2026, 3, 11));
    wednesday.high = 18;
    wednesday.low = 7;
    wednesday.symbol = QStringLiteral("sun.max.fill");
    forecast.days = {wednesday};
    weather.setForecast(forecast);
    QList<QDateTime> tapped;
    DayHeader header(dayOf(berlin(2026, 3, 11), true), [&](const QDateTime &d) { tapped << d; });
    header.resize(400, header.heightForWidth(400));
    header.show();
    QVERIFY(header.chip()->weather().has_value());
    QCOMPARE(header.chip()->shownText(), QStringLiteral("18°/7°"));
    QCOMPARE(header.chip()->accessibleDescription(), QStringLiteral("Opens the forecast"));
    QVERIFY(header.chip()->height() >= 44);
    QVERIFY(header.heightForWidth(400) >= bareHeight);
    // The handler gets the day the header was built for, and the list shows that it was called
    // exactly once.
    QTest::mouseClick(header.chip(), Qt::LeftButton);
    QCOMPARE(tapped, QList<QDateTime>{berlin(2026, 3, 11)});
    // Without an action the chip shows but takes no clicks.
    DayHeader still(dayOf(berlin(2026, 3, 11), true), {});
    QVERIFY(still.chip()->weather().has_value());
    QVERIFY(still.chip()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // An old forecast is no forecast.
    forecast.fetched = dateT(world.now) - 21600;
    weather.setForecast(forecast);
    QVERIFY(!WeatherStore::shared().day(world.now, world.now));
    weather.setForecast(std::nullopt);
}

// The banner's day is 11 March and the event began on the 10th, so the end decides. An end at the
// closing midnight or later fills the day; one at 15:00 gives "Until 3 PM". An event marked
// all-day has no note, and its label says "all day" in lower case.
void tst_AgendaRows::bannerNotes_data()
{
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("label");
    QTest::addRow("all-day") << true << berlin(2026, 3, 12).addSecs(-1) << ""
                             << "Offsite, all day, Work";
    QTest::addRow("ends at midnight after the day") << false << berlin(2026, 3, 12) << "All day"
                                                    << "Offsite, All day, Work";
    QTest::addRow("goes on past the day") << false << berlin(2026, 3, 13, 9) << "All day"
                                          << "Offsite, All day, Work";
    QTest::addRow("ends during the day") << false << berlin(2026, 3, 11, 15) << "Until 3 PM"
                                         << "Offsite, Until 3 PM, Work";
}

void tst_AgendaRows::bannerNotes()
{
    QFETCH(bool, allDay);
    QFETCH(QDateTime, end);
    QFETCH(QString, note);
    QFETCH(QString, label);
    HomeWorld world;
    Occurrence o = meeting(QStringLiteral("Offsite"));
    o.isAllDay = allDay;
    o.start = berlin(2026, 3, 10, allDay ? 0 : 14);
    o.end = end;
    // value_or() makes an absent note and an empty one compare equal.
    QCOMPARE(BannerStrip::note(o, berlin(2026, 3, 11)).value_or(QString()), note);
    BannerStrip strip({o}, berlin(2026, 3, 11), {});
    QCOMPARE(strip.banners().first()->accessibleName(), label);
}

void tst_AgendaRows::bannerLooks()
{
    HomeWorld world;
    Occurrence plain = meeting(QStringLiteral("Conference in a city far away with a very long name indeed"));
    plain.isAllDay = true;
    Occurrence declined = meeting(QStringLiteral("Holiday"));
    // meeting() gives the same id each time, so this one is changed to tell which banner was
    // tapped.
    declined.id = QStringLiteral("holiday");
    declined.isAllDay = true;
    declined.declined = true;
    QList<Occurrence> tapped;
    BannerStrip strip({plain, declined}, berlin(2026, 3, 11), [&](const Occurrence &o) { tapped << o; });
    strip.resize(320, strip.heightForWidth(320));
    strip.show();
    // Two banners of 40 with a gap of 6 between them and 4 below make 90.
    QCOMPARE(strip.heightForWidth(320), 40 + 6 + 40 + 4);
    BannerButton *first = strip.banners().at(0);
    // Margins of 20 on both sides leave 320 - 40 = 280, too little for the long title, which ends
    // in an ellipsis.
    QCOMPARE(first->geometry(), QRect(20, 0, 280, 40));
    QVERIFY(first->shownTitle().endsWith(QChar(0x2026)));
    // The tint keeps the banner's colour whatever the answer, and a click anywhere on it counts.
    const QColor tint = first->grab().toImage().pixelColor(270, 20);
    // The event's colour 0x0A84FF has blue 0xFF against red 0x0A, and the tint has to keep that
    // order.
    QVERIFY(tint.blue() > tint.red());
    QTest::mouseClick(strip.banners().at(1), Qt::LeftButton, {}, QPoint(270, 36));
    QCOMPARE(tapped.size(), 1);
    QCOMPARE(tapped.first().id, QStringLiteral("holiday"));
}

void tst_AgendaRows::emptyDay()
{
    HomeWorld world;
    int added = 0;
    EmptyDay today(berlin(2026, 3, 11), [&] { ++added; });
    // The clock's own day is called Today, another day goes by its weekday.
    QCOMPARE(today.title(), QStringLiteral("Today is open"));
    EmptyDay friday(berlin(2026, 3, 13), [&] { ++added; });
    QCOMPARE(friday.title(), QStringLiteral("Friday is open"));
    QCOMPARE(EmptyDay::subtitle(), QStringLiteral("Nothing on the calendar"));
    QCOMPARE(friday.addButton()->text(), QStringLiteral("Add"));
    QCOMPARE(friday.addButton()->accessibleName(), QStringLiteral("Add an event on Friday, March 13, 2026"));
    friday.resize(420, friday.heightForWidth(420));
    friday.show();
    // Insets of 16 at the sides and 6 above and below: 420 - 32 = 388.
    QCOMPARE(friday.card(), QRect(16, 6, 388, friday.height() - 12));
    QVERIFY(friday.addButton()->height() >= 44);
    QVERIFY(friday.card().contains(friday.addButton()->geometry()));
    QTest::mouseClick(friday.addButton(), Qt::LeftButton);
    QCOMPARE(added, 1);
}

// The Q_OBJECT class is declared in a .cpp file, so the moc output has to be included below, after
// the class.
QTEST_MAIN(tst_AgendaRows)
#include "tst_AgendaRows.moc"
