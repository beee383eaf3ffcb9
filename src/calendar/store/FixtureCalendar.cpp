/*
 * Builds a fixed set of sample calendars and events, laid out around a given moment. `calendars`
 * turns the entries of `cals` into calendars with fresh ids; `occurrences` takes such a list back,
 * pairs it with `cals` by position, fills a table of rows and converts each row into an
 * `Occurrence`. `repeats` and `readOnly` then recognise the results by event id and by calendar
 * title, so those strings have to agree between the table, `cals` and `repeating`.
 */
#include "calendar/store/FixtureCalendar.h"

#include "calendar/model/FixtureSwitch.h"

#include <QUuid>

#include <algorithm>

namespace tessel::calendar {

namespace {
// Shared by `cals` and `readOnly`, which compares titles: a second spelling would make `readOnly`
// answer false for the travel events.
const QString fixtureTravelTitle = QStringLiteral("TEST Travel");
const QString fixtureTova = QStringLiteral("test tova brenn");
const QString fixtureTovaMail = QStringLiteral("tova.brenn@example.com");
const QString fixtureIda = QStringLiteral("test ida marsh");

// One row of the event table; a non-zero `allDays` marks an all-day row of that many days.
struct FixtureRow
{
    // Without the "TEST " prefix, which is added at conversion; the event id is made from this
    // bare form.
    QString title;
    // An id from `cals`, not one of the fresh ids that `calendars` hands out.
    QString cal;
    // Days from today, negative for the past: -1 is yesterday.
    int day = 0;
    // Hours after the start of the day, with fractions: 19.5 is 19:30. Below 0 or past 24 it runs
    // into the neighbouring day.
    double h = 0;
    double mins = 0;
    std::optional<QString> place;
    int allDays = 0;
    bool pending = false;
    bool tentative = false;
    qint64 guests = 0;
    QStringList people;
    // Keeps the title as written, with no "TEST " prefix.
    bool raw = false;
};

// A row of `title` in calendar `cal` on `day`; the callers fill in its time or length.
FixtureRow fixtureRow(const QString &title, const QString &cal, int day)
{
    FixtureRow r;
    r.title = title;
    r.cal = cal;
    r.day = day;
    return r;
}
} // namespace

bool FixtureCalendar::switchIn(const QStringList &arguments)
{
    return FixtureSwitch::switchIn(arguments);
}

bool FixtureCalendar::on()
{
    return FixtureSwitch::on();
}

void FixtureCalendar::overrideOn(std::optional<bool> value)
{
    FixtureSwitch::overrideOn(value);
}

const QList<FixtureCalendar::Cal> &FixtureCalendar::cals()
{
    // The order counts: `calendars` follows it and `occurrences` pairs by index. The ids are the
    // keys that the table's rows use.
    static const QList<Cal> list{
        {QStringLiteral("fixture-work"), QStringLiteral("TEST Work"), 0x0A84FF},
        {QStringLiteral("fixture-home"), QStringLiteral("TEST Home"), 0x30D158},
        {QStringLiteral("fixture-travel"), fixtureTravelTitle, 0xFF9F0A},
    };
    return list;
}

const QSet<QString> &FixtureCalendar::repeating()
{
    // Each entry is "fixture-" plus a row's bare title. A row renamed in `occurrences` but not
    // here stops counting as repeating.
    static const QSet<QString> set{QStringLiteral("fixture-Weekly check-in"),
                                   QStringLiteral("fixture-Weekly planning"), QStringLiteral("fixture-Gym")};
    return set;
}

QList<CalendarRef> FixtureCalendar::calendars()
{
    QList<CalendarRef> out;
    for (const Cal &c : cals()) {
        CalendarRef info;
        info.id = QStringLiteral("mem-") + QUuid::createUuid().toString(QUuid::Id128);
        info.title = c.title;
        // The colours have no alpha byte; `fromRgb` ignores alpha, so they still come out opaque.
        info.color = QColor::fromRgb(QRgb(c.color));
        out.append(info);
    }
    return out;
}

QList<Occurrence> FixtureCalendar::occurrences(const QList<CalendarRef> &calendars, const QDateTime &now,
                                               const QTimeZone &cal)
{
    // Maps the fixed ids to the caller's calendars by position. With a shorter list the remaining
    // rows keep their fixed id as calendar id.
    QHash<QString, QString> paired;
    for (qsizetype i = 0; i < cals().size() && i < calendars.size(); ++i)
        paired.insert(cals()[i].id, calendars[i].id);

    const QDateTime local = now.toTimeZone(cal);
    const QDate today = local.date();
    // The current whole hour in `cal`, or 9 when `now` has no valid time. Today's rows hang on it:
    // at 14:37 it is 14, so the keynote runs 13:00 to 14:30 and the design review starts at 14:30.
    const double H = local.time().isValid() ? local.time().hour() : 9;
    const QString work = QStringLiteral("fixture-work"), home = QStringLiteral("fixture-home"),
                  travel = QStringLiteral("fixture-travel");
    const auto timed = [](QString title, QString c, int day, double h, double mins,
                          std::optional<QString> place, qint64 guests = 0) {
        FixtureRow r = fixtureRow(title, c, day);
        r.h = h;
        r.mins = mins;
        r.place = place;
        r.guests = guests;
        return r;
    };
    const auto allDay = [](QString title, QString c, int day, int days, bool raw = false) {
        FixtureRow r = fixtureRow(title, c, day);
        r.allDays = days;
        r.raw = raw;
        return r;
    };
    QList<FixtureRow> rows;
    rows << allDay(QStringLiteral("Summit days"), travel, 0, 3);
    // Three hours back but not before 07:00: at 14 it starts at 11:00, at 8 at 07:00.
    rows << timed(QStringLiteral("Breakfast with a member"), home, 0, std::max(H - 3, 7.0), 60,
                  QStringLiteral("Terrace"));
    rows << timed(QStringLiteral("Keynote"), work, 0, H - 1, 90, QStringLiteral("Hall A"), 40);
    FixtureRow review =
        timed(QStringLiteral("Design review"), work, 0, H + 0.5, 45, QStringLiteral("Room 4"), 5);
    review.people = {fixtureTova, fixtureTovaMail};
    rows << review;
    // Starts 15 minutes into the 45-minute design review, so the two overlap at whatever hour
    // `now` falls.
    FixtureRow side = timed(QStringLiteral("Side meeting"), work, 0, H + 0.75, 30, std::nullopt, 2);
    side.tentative = true;
    rows << side;
    rows << timed(QStringLiteral("Coffee with a founder"), work, 0, H + 2, 30, QStringLiteral("Lobby"), 2);
    // Five hours on but not after 21:00: at 14 it starts at 19:00, at 20 at 21:00.
    rows << timed(QStringLiteral("Dinner"), home, 0, std::min(H + 5, 21.0), 120,
                  QStringLiteral("Restaurant"));
    FixtureRow checkIn =
        timed(QStringLiteral("Weekly check-in"), work, 1, 13, 30, QStringLiteral("Room 4"), 6);
    checkIn.pending = true;
    checkIn.people = {fixtureTova, fixtureTovaMail, fixtureIda};
    rows << checkIn;
    rows << timed(QStringLiteral("Gym"), home, 1, 7, 45, std::nullopt);
    rows << timed(QStringLiteral("Weekly planning"), work, 1, 10, 60,
                  QStringLiteral("meet.google.com/tst-test-tst"), 4);
    rows << timed(QStringLiteral("Flight home"), travel, 2, 15, 240, std::nullopt);
    rows << timed(QStringLiteral("Screening (OPTIONAL, NOT REGISTERED)"), home, 2, 7.5, 60,
                  QStringLiteral("Cinema"));
    rows << allDay(QStringLiteral("Gallery opening (OPTIONAL)"), work, 3, 1);
    FixtureRow dinner =
        timed(QStringLiteral("Dinner with a member"), home, 3, 19.5, 120, QStringLiteral("Restaurant"), 3);
    dinner.pending = true;
    rows << dinner;
    rows << timed(QStringLiteral("Quarterly review"), work, 4, 9, 90, std::nullopt, 8);
    rows << allDay(QStringLiteral("Birthday"), home, 6, 1);
    rows << timed(QStringLiteral("Call with the team"), work, -1, 11, 30,
                  QStringLiteral("zoom.us/j/0000000000"), 5);
    rows << timed(QStringLiteral("Lunch"), home, -1, 12.5, 60, std::nullopt);
    rows << timed(QStringLiteral("Offsite planning"), work, 8, 14, 60, std::nullopt, 4);
    // This row and the next fill the same four hours tomorrow, 14:00 to 18:00, in two different
    // calendars.
    rows << timed(QStringLiteral("FORUM MEETING"), home, 1, 14, 240,
                  QStringLiteral("675 Example Ave NE, Suite 100, Testville"));
    rows << timed(QStringLiteral("Forum: Monthly Meeting"), work, 1, 14, 240,
                  QStringLiteral("Market Offices, 675 Example Ave NE, Suite 100, Testville"));
    // Five one-day rows, today through four days on, share one title and so one event id.
    for (int d = 0; d < 5; ++d)
        rows << allDay(QStringLiteral("Home"), work, d, 1, true);

    const QString zoneID = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    QList<Occurrence> out;
    for (const FixtureRow &r : rows) {
        QDate dayDate = today.addDays(r.day);
        if (!dayDate.isValid()) dayDate = today;
        const QDateTime dayStart = dayDate.startOfDay(cal);
        Occurrence o;
        if (r.allDays != 0) {
            o.start = dayStart;
            // The end is exclusive: three days from 10 June end where 13 June starts. Taking the
            // day's start in `cal` again, not adding 24-hour blocks, keeps it right across a clock
            // change.
            const QDateTime end = dayDate.addDays(r.allDays).startOfDay(cal);
            o.end = end.isValid() ? end : o.start;
        } else {
            o.start = dayStart.addMSecs(qint64(r.h * 3600.0 * 1000.0));
            o.end = o.start.addMSecs(qint64(r.mins * 60.0 * 1000.0));
        }
        // A row has to name an id from `cals`, since `record` is read below without a null test.
        const Cal *record = nullptr;
        for (const Cal &c : cals()) {
            if (c.id == r.cal) record = &c;
        }
        // The start is part of the id because rows may share a title, as the "Home" rows do.
        o.id = QStringLiteral("evt|fixture/") + r.title + QLatin1Char('@') + QString::number(wholeT(o.start));
        o.eventID = QStringLiteral("fixture-") + r.title;
        o.title = r.raw ? r.title : QStringLiteral("TEST ") + r.title;
        o.isAllDay = r.allDays != 0;
        o.calendarID = paired.value(r.cal, r.cal);
        o.calendarTitle = record->title;
        o.colorHex = record->color;
        if (r.place) o.location = QStringLiteral("TEST ") + *r.place;
        o.hasAttendees = r.guests != 0;
        o.guests = r.guests;
        o.people = r.people;
        o.tentative = r.tentative;
        o.timeZoneID = zoneID;
        // Lower-cased as a whole, so text looked up in it has to be lower-cased too. A missing
        // place leaves an empty part, hence two spaces in a row.
        o.haystack = (QStringList{o.title, o.location.value_or(QString()), o.calendarTitle} + o.people)
                         .join(QLatin1Char(' '))
                         .toLower();
        o.pending = r.pending;
        out.append(o);
    }
    return out;
}

// The switch is asked first: while it is off the answer is false, even for an event id that is in
// the set.
bool FixtureCalendar::repeats(const Occurrence &occurrence)
{
    return on() && repeating().contains(occurrence.eventID);
}

// Goes by title because the calendar ids are new on each call of `calendars`.
bool FixtureCalendar::readOnly(const Occurrence &occurrence)
{
    return on() && occurrence.calendarTitle == fixtureTravelTitle;
}

} // namespace tessel::calendar
