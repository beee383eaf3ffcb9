/*
 * Checks the rules that sort a calendar entry into an attendance layer, together with the reason
 * text, the sureness flag and the online or in-person mode that go with it. The small text helpers
 * are tested first, then read() on one entry at a time, then readAll() on lists in which one entry
 * can change the reading of another. Most entries start out as the neutral one from timed() and
 * get a field or two changed, so a failing row points at the rule for that field. The expected
 * reason texts are compared word for word, so rewording one in the rules means changing it here
 * too.
 */
#include "calendar/rules/AttendanceLayers.h"

#include <QTest>

using namespace tessel::calendar;
using namespace tessel::calendar::AttendanceLayers;

namespace {
// A time in March 2025, fixed to UTC so that day lengths do not depend on the time zone of the
// machine. A day outside 1 to 31 or an hour outside 0 to 23 would give an invalid date or time.
QDateTime dayAt(int day, int hour = 9)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, 0), QTimeZone::utc());
}

// A neutral entry from 9:00 to 10:00 on 10 March with no answer, place, notes or link set. With
// nothing telling in its title or calendar it reads as going, "on your calendar", not sure. Both
// ids are built from the title, so two entries with the same title also share their ids; tests
// that need distinct occurrences set the ids themselves.
Input timed(const QString &title, const QString &calendar = QStringLiteral("Work"))
{
    Input in;
    in.id = QStringLiteral("evt|w/") + title;
    in.seriesID = QStringLiteral("series-") + title;
    in.title = title;
    in.calendarTitle = calendar;
    in.start = dayAt(10);
    in.end = dayAt(10, 10);
    return in;
}

// No e-mail addresses are set, so whether something belongs to this owner is decided by name.
Owner annLee()
{
    Owner o;
    o.name = QStringLiteral("Ann Lee");
    return o;
}
} // namespace

// Several slots have the same name as the function they test, and a class member hides a name
// brought in by a using directive. Calls to mode(), trip(), read() and the like therefore need the
// AttendanceLayers:: prefix, while patterns(), first() or readAll() do without it.
class tst_AttendanceLayers : public QObject
{
    Q_OBJECT
private slots:
    void patternsCompile();
    void mode_data();
    void mode();
    void meetingLink_data();
    void meetingLink();
    void words();
    void travelers();
    void trip();
    void whoseTrip_data();
    void whoseTrip();
    void emailCalendar_data();
    void emailCalendar();
    void namesOwner();
    void read_data();
    void read();
    void overrides();
    void emailCalendarAlsoMine();
    void tripTable();
};

// A QRegularExpression with a syntax error does not throw, it merely never matches, so a broken
// pattern would switch its rule off without a sign. This test turns that into a failure that names
// the pattern.
void tst_AttendanceLayers::patternsCompile()
{
    const auto all = patterns();
    // The count is fixed, so adding or removing a listed pattern has to be matched here.
    QCOMPARE(all.size(), 16);
    for (const auto &[name, re] : all) {
        QVERIFY2(re->isValid(), qPrintable(name + QStringLiteral(": ") + re->errorString()));
        // Without this option \w, \b and \d know ASCII only, and a name with an accented letter
        // would be split in the middle.
        QVERIFY2(re->patternOptions() & QRegularExpression::UseUnicodePropertiesOption, qPrintable(name));
    }
}

// The rows fix which source wins: the link field first, then a non-blank location, and with a
// blank location the title or the notes. A location decides either way, online if it names a
// meeting service or holds its address, in person otherwise.
void tst_AttendanceLayers::mode_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<bool>("link");
    QTest::addColumn<Mode>("expected");
    QTest::addRow("location Zoom") << "Sync"
                                   << "ZOOM"
                                   << "" << false << Mode::online;
    QTest::addRow("location Online via Teams") << "Sync"
                                               << "Online via Teams"
                                               << "" << false << Mode::online;
    // "Room 4" is not blank and names no meeting service, so the link in the notes has no effect.
    QTest::addRow("place beats a link in the notes")
        << "Sync"
        << "Room 4"
        << "join https://meet.google.com/abc-defg-hij" << false << Mode::inPerson;
    QTest::addRow("link field beats the place") << "Sync"
                                                << "Room 4"
                                                << "" << true << Mode::online;
    QTest::addRow("host in the location beats nothing else") << "Sync"
                                                             << "https://zoom.us/j/123"
                                                             << "" << false << Mode::online;
    QTest::addRow("webinar title") << "Webinar: pricing"
                                   << ""
                                   << "" << false << Mode::online;
    QTest::addRow("link in notes only") << "Sync"
                                        << ""
                                        << "https://teams.microsoft.com/l/x" << false << Mode::online;
    // A location of spaces counts as empty. Taken as a place it would give inPerson instead of
    // unknown.
    QTest::addRow("spaces only location") << "Sync"
                                          << "   "
                                          << "" << false << Mode::unknown;
    QTest::addRow("nothing") << "Sync"
                             << ""
                             << "" << false << Mode::unknown;
}

void tst_AttendanceLayers::mode()
{
    QFETCH(QString, title);
    QFETCH(QString, location);
    QFETCH(QString, notes);
    QFETCH(bool, link);
    QFETCH(Mode, expected);
    Input in = timed(title);
    in.location = location;
    in.notes = notes;
    in.hasMeetingLink = link;
    QCOMPARE(AttendanceLayers::mode(in), expected);
}

// For some hosts the path matters as well: a YouTube address counts under /live/ but not under
// /watch.
void tst_AttendanceLayers::meetingLink_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::addRow("empty") << "" << false;
    QTest::addRow("google meet") << "https://meet.google.com/abc-defg-hij" << true;
    QTest::addRow("teams personal") << "https://teams.live.com/meet/123" << true;
    QTest::addRow("youtube live") << "https://www.youtube.com/live/xyz" << true;
    QTest::addRow("youtube video") << "https://www.youtube.com/watch?v=1" << false;
    QTest::addRow("linkedin events") << "https://www.linkedin.com/events/123" << true;
    QTest::addRow("other page") << "https://example.com/agenda" << false;
}

void tst_AttendanceLayers::meetingLink()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(isMeetingLink(text), expected);
}

// Both helpers fold to lower case and split at any run of white space, tabs and line breaks
// included. The results can therefore be compared directly with other folded names.
void tst_AttendanceLayers::words()
{
    QCOMPARE(first(QStringLiteral("  Ann  Lee\t")), QStringLiteral("ann"));
    QCOMPARE(first(QStringLiteral(" \n ")), QString());
    // A single word has no last name. Returning "ann" here would make a first name pass for a
    // surname in the owner check.
    QCOMPARE(last(QStringLiteral("Ann")), QString());
    // Words in the middle are skipped: of "Ann van Lee" only "lee" is the last name.
    QCOMPARE(last(QStringLiteral("Ann van Lee")), QStringLiteral("lee"));
    QCOMPARE(last(QStringLiteral("Ann\nLee")), QStringLiteral("lee"));
}

void tst_AttendanceLayers::travelers()
{
    // Comma, semicolon, ampersand and the word "and" all separate names. The list ends with its
    // line, so "Seat 4" does not become a sixth traveller.
    const auto five =
        AttendanceLayers::travelers(QStringLiteral("Flight\nTravelers: Ann Lee, Bo and Cy & Di; Ed\nSeat 4"));
    QCOMPARE(five, std::optional<QStringList>(QStringList{"Ann Lee", "Bo", "Cy", "Di", "Ed"}));
    // The singular label works too. The separating word is matched in lower case only, so "Ann AND
    // Bo" stays one name.
    QCOMPARE(AttendanceLayers::travelers(QStringLiteral("Traveler: Ann AND Bo")),
             std::optional<QStringList>(QStringList{"Ann AND Bo"}));
    // Thirteen names, P0 to P12, are one more than the limit. The first twelve are kept, so the
    // last one left is P11.
    QStringList thirteen;
    for (int i = 0; i < 13; ++i)
        thirteen.append(QStringLiteral("P%1").arg(i));
    const auto twelve =
        AttendanceLayers::travelers(QStringLiteral("Travelers: ") + thirteen.join(QStringLiteral(", ")));
    QVERIFY(twelve);
    QCOMPARE(twelve->size(), 12);
    QCOMPARE(twelve->last(), QStringLiteral("P11"));
    // No label at all gives nullopt, while a label followed by nothing but separators gives an
    // empty list. Callers can tell "not stated" from "stated without names".
    QCOMPARE(AttendanceLayers::travelers(QStringLiteral("no line here")), std::nullopt);
    QCOMPARE(AttendanceLayers::travelers(QStringLiteral("Travelers: , ;")),
             std::optional<QStringList>(QStringList{}));
}

void tst_AttendanceLayers::trip()
{
    // A "Trip:" line wins even when a line with the "via" mark comes before it, and the spaces
    // around its text are trimmed.
    QCOMPARE(AttendanceLayers::trip(QStringLiteral("Rome 2025 · via Roveline\nTrip:  Ann to Rome \n")),
             QStringLiteral("Ann to Rome"));
    // Without a "Trip:" line, the text in front of the "via" mark serves as the trip.
    QCOMPARE(AttendanceLayers::trip(QStringLiteral("Lisbon week · via Roveline\nseat 3")),
             QStringLiteral("Lisbon week"));
    // The label is case-sensitive, so ordinary notes with a lower-case "trip:" give an empty
    // result.
    QCOMPARE(AttendanceLayers::trip(QStringLiteral("trip: lower case")), QString());
    // The limit of 120 applies to the text after the label: 130 letters go in and 120 come out.
    QCOMPARE(AttendanceLayers::trip(QStringLiteral("Trip: ") + QString(130, QLatin1Char('x'))).size(), 120);
}

// The phrase is built from first names only, each with a capital first letter.
void tst_AttendanceLayers::whoseTrip_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("expected");
    // "ann lee" and "Ann Smith" both reduce to "ann", so they are named once although their
    // surnames differ.
    QTest::addRow("duplicates folded") << QStringList{"ann lee", "Ann Smith", "bo"} << "Ann and Bo's trip";
    QTest::addRow("three") << QStringList{"Ann", "Bo", "Cy"} << "Ann, Bo and Cy's trip";
    QTest::addRow("one") << QStringList{"bo"} << "Bo's trip";
    QTest::addRow("none") << QStringList{} << "someone else's trip";
    // Blank names are dropped before the list is checked for being empty, so this row ends like
    // the one without names.
    QTest::addRow("blank names only") << QStringList{" ", ""} << "someone else's trip";
    // The full phrase would be 66 characters long. The names with their separators take 59, so a
    // cut at 60 leaves the apostrophe and loses "s trip".
    QTest::addRow("cut at 60")
        << QStringList{"Alexandria", "Bartholomew", "Cornelius", "Dorothea", "Evangeline"}
        << QStringLiteral("Alexandria, Bartholomew, Cornelius, Dorothea and Evangeline'").left(60);
}

void tst_AttendanceLayers::whoseTrip()
{
    QFETCH(QStringList, names);
    QFETCH(QString, expected);
    QCOMPARE(AttendanceLayers::whoseTrip(names), expected);
}

// The title is that of a calendar. An empty result means that it is not known to be someone
// else's, and a non-empty one is the name to show for its owner.
void tst_AttendanceLayers::emailCalendar_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("ownerName");
    QTest::addColumn<QStringList>("emails");
    QTest::addColumn<QString>("expected");
    const QStringList none;
    QTest::addRow("first piece is the first name") << "ann@corp.com"
                                                   << "Ann Lee" << none << "";
    // "alee" is the initial of the first name followed by the last name.
    QTest::addRow("initial and last name") << "alee@corp.com"
                                           << "Ann Lee" << none << "";
    // The next two rows look for the name anywhere in the part before the @: "ann.lee" inside
    // "work.ann.lee" and "annlee" inside "xannlee".
    QTest::addRow("first.last inside") << "work.ann.lee@corp.com"
                                       << "Ann Lee" << none << "";
    QTest::addRow("firstlast inside") << "xannlee@corp.com"
                                      << "Ann Lee" << none << "";
    // The first piece of "bo.t" becomes the name, with a capital letter.
    QTest::addRow("someone named") << "bo.t@corp.com"
                                   << "Ann Lee" << none << "Bo";
    // A single letter or bare digits make no usable name. The calendar still counts as another
    // person's, under a general wording.
    QTest::addRow("one letter") << "j@corp.com"
                                << "Ann Lee" << none << "someone else";
    QTest::addRow("digits") << "42@corp.com"
                            << "Ann Lee" << none << "someone else";
    // With no owner name there is nothing to compare against, so no calendar is declared foreign.
    QTest::addRow("no owner name") << "bo@corp.com"
                                   << "" << none << "";
    // The same address in lower case gives "Bo" two groups above; listed among the owner's
    // addresses it gives nothing, and the comparison ignores case.
    QTest::addRow("own address any case") << "Bo.T@Corp.com"
                                          << "Ann Lee" << QStringList{"bo.t@corp.com"} << "";
    QTest::addRow("not an address") << "Work"
                                    << "Ann Lee" << none << "";
}

void tst_AttendanceLayers::emailCalendar()
{
    QFETCH(QString, title);
    QFETCH(QString, ownerName);
    QFETCH(QStringList, emails);
    QFETCH(QString, expected);
    Owner owner;
    owner.name = ownerName;
    owner.emails = emails;
    QCOMPARE(otherPersonsEmailCalendar(title, owner), expected);
}

// The arguments are the person's full name, the owner's first names and the owner's last name, the
// latter two in lower case as first() and last() return them. A first name has to match; last
// names can only rule a match out, and only when both sides have one.
void tst_AttendanceLayers::namesOwner()
{
    const QSet<QString> ann{QStringLiteral("ann")};
    QVERIFY(AttendanceLayers::namesOwner(QStringLiteral("Ann Smith"), ann, QString()));
    QVERIFY(!AttendanceLayers::namesOwner(QStringLiteral("Ann Smith"), ann, QStringLiteral("lee")));
    QVERIFY(AttendanceLayers::namesOwner(QStringLiteral("Ann"), ann, QStringLiteral("lee")));
    QVERIFY(!AttendanceLayers::namesOwner(QStringLiteral("Bo"), ann, QString()));
}

// In these rows the reading is unsure where it rests on weak signs: "on your calendar", "a stay
// away", "all-day note" and "has a place". Everything else is a sure reading.
void tst_AttendanceLayers::read_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<QString>("ownerName");
    QTest::addColumn<AttendanceLayer>("layer");
    QTest::addColumn<QString>("why");
    QTest::addColumn<bool>("sure");

    QTest::addRow("reminders calendar")
        << timed("Pay rent", "Reminders") << "Ann Lee" << AttendanceLayer::todo << "task calendar" << true;
    QTest::addRow("to-do calendar") << timed("Pay rent", "To-do") << "Ann Lee" << AttendanceLayer::todo
                                    << "task calendar" << true;
    // The calendar title holds a word for each of two rules, and the task rule wins over the
    // birthday one.
    QTest::addRow("birthday reminders is a task calendar")
        << timed("Ann", "Birthday reminders") << "Ann Lee" << AttendanceLayer::todo << "task calendar"
        << true;
    QTest::addRow("US Holidays") << timed("Memorial Day", "US Holidays") << "Ann Lee"
                                 << AttendanceLayer::dates << "dates calendar" << true;
    QTest::addRow("Observances") << timed("Earth Day", "Observances") << "Ann Lee" << AttendanceLayer::dates
                                 << "dates calendar" << true;
    // The title alone is not enough for the birthday rule. The timed entry with the same title, in
    // the second row below, stays an ordinary one.
    Input bday = timed("Bday: Ann");
    bday.isAllDay = true;
    bday.end = dayAt(10, 23);
    QTest::addRow("all-day bday") << bday << "Ann Lee" << AttendanceLayer::dates << "birthday or anniversary"
                                  << true;
    QTest::addRow("timed bday") << timed("Bday: Ann") << "Ann Lee" << AttendanceLayer::going
                                << "on your calendar" << false;
    QTest::addRow("Bo's Calendar") << timed("Lunch", "Bo's Calendar") << "Ann Lee" << AttendanceLayer::others
                                   << "Bo's calendar" << true;
    // The first name in the calendar title is the owner's, so the possessive rule does not apply
    // and the entry falls through to the default.
    QTest::addRow("Ann's Calendar is mine") << timed("Lunch", "Ann's Calendar") << "Ann Lee"
                                            << AttendanceLayer::going << "on your calendar" << false;
    // Without an owner name nobody can tell whether "Bo" is the owner, so the possessive rule
    // stays off.
    QTest::addRow("no name set, no possessive rule")
        << timed("Lunch", "Bo's Calendar") << "" << AttendanceLayer::going << "on your calendar" << false;
    // The name comes from the address in the same way as in otherPersonsEmailCalendar(): "bo.t"
    // gives "Bo".
    QTest::addRow("colleague's address calendar") << timed("Review", "bo.t@corp.com") << "Ann Lee"
                                                  << AttendanceLayer::others << "Bo's calendar" << true;
    Input declined = timed("Party");
    declined.answer = Answer::declined;
    QTest::addRow("declined") << declined << "Ann Lee" << AttendanceLayer::no << "you declined" << true;
    // One entry is read for two owners. "Bo Smith" is not Bo Lee, since both have a last name and
    // these differ, but he is the owner in the second row.
    Input travel = timed("Flight");
    travel.notes = QStringLiteral("Travelers: Bo Smith");
    QTest::addRow("traveller same first name, other last")
        << travel << "Bo Lee" << AttendanceLayer::others << "Bo's trip" << true;
    QTest::addRow("traveller is the owner")
        << travel << "Bo Smith" << AttendanceLayer::going << "on your calendar" << false;
    // The trip text opens with a traveller, "Bo to ...". It gives no last name, so an owner called
    // Bo Lee matches by first name alone.
    Input tripFor = timed("Hotel");
    tripFor.notes = QStringLiteral("Trip: Bo to Rome");
    QTest::addRow("trip line for Bo")
        << tripFor << "Ann Lee" << AttendanceLayer::others << "trip: Bo to Rome" << true;
    QTest::addRow("trip line for the owner")
        << tripFor << "Bo Lee" << AttendanceLayer::going << "on your calendar" << false;
    // The name comes after "with" and not at the front, so the text says nothing about whose trip
    // it is.
    Input tripWith = timed("Hotel");
    tripWith.notes = QStringLiteral("Trip: Rome with Bo");
    QTest::addRow("trip text without traveller first")
        << tripWith << "Ann Lee" << AttendanceLayer::going << "on your calendar" << false;
    QTest::addRow("Optional tag") << timed("Launch (Optional)") << "Ann Lee" << AttendanceLayer::maybe
                                  << "marked optional" << true;
    QTest::addRow("Not registered tag")
        << timed("Gala (Not registered)") << "Ann Lee" << AttendanceLayer::maybe << "marked optional" << true;
    QTest::addRow("Tentative title") << timed("(Tentative) Sync") << "Ann Lee" << AttendanceLayer::maybe
                                     << "marked optional" << true;
    Input pending = timed("Sync");
    pending.answer = Answer::pending;
    QTest::addRow("pending") << pending << "Ann Lee" << AttendanceLayer::maybe << "invitation not answered"
                             << true;
    Input tentative = timed("Sync");
    tentative.answer = Answer::tentative;
    QTest::addRow("tentative") << tentative << "Ann Lee" << AttendanceLayer::maybe << "you said maybe"
                               << true;
    QTest::addRow("Registered tag") << timed("Gala (Registered)") << "Ann Lee" << AttendanceLayer::going
                                    << "you're going" << true;
    // The link moves the entry from going to online, while the reason stays that of the
    // registration.
    Input registeredOnline = timed("Gala (Registered)");
    registeredOnline.hasMeetingLink = true;
    QTest::addRow("Registered tag with link")
        << registeredOnline << "Ann Lee" << AttendanceLayer::online << "you're going" << true;
    Input accepted = timed("Sync");
    accepted.answer = Answer::accepted;
    QTest::addRow("accepted") << accepted << "Ann Lee" << AttendanceLayer::going << "you're going" << true;
    // Organising counts as a yes when there are guests. Without them, as in the row after this
    // one, it says no more than that the entry is there.
    Input organised = timed("Sync");
    organised.organizerIsMe = true;
    organised.guests = 2;
    QTest::addRow("organiser with guests")
        << organised << "Ann Lee" << AttendanceLayer::going << "you're going" << true;
    Input alone = timed("Focus");
    alone.organizerIsMe = true;
    QTest::addRow("organiser alone") << alone << "Ann Lee" << AttendanceLayer::going << "on your calendar"
                                     << false;
    Input linked = timed("Sync");
    linked.hasMeetingLink = true;
    QTest::addRow("meeting link") << linked << "Ann Lee" << AttendanceLayer::online << "has a meeting link"
                                  << true;
    // The end is 23:00 plus 3599 seconds, so the stay runs from 10 March 0:00 to 12 March
    // 23:59:59. All-day, with a place and over several days, it reads as being away.
    Input stay = timed("Conference");
    stay.isAllDay = true;
    stay.location = QStringLiteral("Lisbon");
    stay.start = dayAt(10, 0);
    stay.end = dayAt(12, 23).addSecs(3599);
    QTest::addRow("three-day stay") << stay << "Ann Lee" << AttendanceLayer::going << "a stay away" << false;
    // The same place and flags, but ending on 10 March at 23:59:59. Only the length differs, and
    // it turns the stay into a mere note.
    Input oneDay = stay;
    oneDay.end = dayAt(10, 23).addSecs(3599);
    QTest::addRow("one-day all-day") << oneDay << "Ann Lee" << AttendanceLayer::dates << "all-day note"
                                     << false;
    // A meeting link outweighs the all-day note and makes the reading sure.
    Input allDayLink = oneDay;
    allDayLink.hasMeetingLink = true;
    QTest::addRow("all-day with link")
        << allDayLink << "Ann Lee" << AttendanceLayer::online << "has a meeting link" << true;
    Input place = timed("Dentist");
    place.location = QStringLiteral("Main St 4");
    QTest::addRow("place") << place << "Ann Lee" << AttendanceLayer::going << "has a place" << false;
}

// A failed QCOMPARE leaves the function at once, so the reason is compared first: it tells best
// which rule was applied.
void tst_AttendanceLayers::read()
{
    QFETCH(Input, input);
    QFETCH(QString, ownerName);
    QFETCH(AttendanceLayer, layer);
    QFETCH(QString, why);
    QFETCH(bool, sure);
    Owner owner;
    owner.name = ownerName;
    const Reading r = AttendanceLayers::read(input, owner);
    QCOMPARE(r.why, why);
    QCOMPARE(r.layer, layer);
    QCOMPARE(r.sure, sure);
    // The mode does not depend on the layer; it has to be the one mode() gives for the same entry.
    QCOMPARE(r.mode, AttendanceLayers::mode(input));
}

void tst_AttendanceLayers::overrides()
{
    // Both entries belong to one series and differ in their occurrence id, as two dates of a
    // repeating event do.
    Input a = timed("Standup", "Tasks");
    a.id = QStringLiteral("evt|w/standup@1");
    a.seriesID = QStringLiteral("standup-uid");
    Input b = a;
    b.id = QStringLiteral("evt|w/standup@2");
    // A pin may be keyed by series or by occurrence. The second entry matches both keys, and the
    // occurrence pin wins: it reads as no, while the first follows the series and reads as going.
    const QHash<QString, AttendanceLayer> pins{{QStringLiteral("standup-uid"), AttendanceLayer::going},
                                               {QStringLiteral("evt|w/standup@2"), AttendanceLayer::no}};
    const QList<Reading> r = readAll({a, b}, annLee(), pins);
    // A pin sets layer, reason and sureness. The mode is still worked out from the entry.
    QCOMPARE(r[0], (Reading{AttendanceLayer::going, Mode::unknown, QStringLiteral("you"), true}));
    QCOMPARE(r[1], (Reading{AttendanceLayer::no, Mode::unknown, QStringLiteral("you"), true}));
    // Without a series id the occurrence id stands for the series.
    Input c = timed("Lunch");
    c.seriesID.clear();
    QCOMPARE(AttendanceLayers::read(c, annLee(), {{c.id, AttendanceLayer::maybe}}).layer,
             AttendanceLayer::maybe);
}

// An entry found on a colleague's calendar and also on one of the owner's counts as the owner's.
// The answer on such a copy is not used: even declined, which otherwise gives no, ends in going.
void tst_AttendanceLayers::emailCalendarAlsoMine()
{
    for (Answer answer : {Answer::declined, Answer::tentative, Answer::pending, Answer::accepted}) {
        Input copy = timed("Review", "bo.t@corp.com");
        copy.alsoOn = {QStringLiteral("Work")};
        copy.answer = answer;
        const Reading r = AttendanceLayers::read(copy, annLee());
        QCOMPARE(r.layer, AttendanceLayer::going);
        QCOMPARE(r.why, QStringLiteral("on your calendar"));
    }
    // Shown only on other people's calendars: still theirs.
    Input theirs = timed("Review", "bo.t@corp.com");
    theirs.alsoOn = {QStringLiteral("cy@corp.com"), QStringLiteral("Ann's Calendar")};
    QCOMPARE(AttendanceLayers::read(theirs, annLee()).why, QStringLiteral("Bo's calendar"));
}

// readAll() collects travellers by trip text before it settles the readings, so an entry without a
// traveller line can take them from another with the same trip.
void tst_AttendanceLayers::tripTable()
{
    Input flight = timed("Flight to Rome");
    flight.notes = QStringLiteral("Trip: Rome 2025");
    Input hotel = timed("Hotel Roma");
    hotel.notes = QStringLiteral("Trip: Rome 2025\nTravelers: Bo");
    // The flight names nobody, but the hotel with the same "Rome 2025" lists Bo, so both become
    // his trip.
    const QList<Reading> theirs = readAll({flight, hotel}, annLee());
    QCOMPARE(theirs[0].layer, AttendanceLayer::others);
    QCOMPARE(theirs[0].why, QStringLiteral("Bo's trip"));
    QCOMPARE(theirs[1].why, QStringLiteral("Bo's trip"));

    Input mine = timed("Dinner");
    mine.notes = QStringLiteral("Trip: Rome 2025\nTravelers: Ann Lee");
    // A third entry puts the owner on the same trip. The flight is then no longer someone else's
    // and falls back to the default.
    const QList<Reading> shared = readAll({flight, hotel, mine}, annLee());
    QCOMPARE(shared[0].why, QStringLiteral("on your calendar"));

    // An override is never replaced by the trip table.
    const QList<Reading> pinned = readAll({flight, hotel}, annLee(), {{flight.id, AttendanceLayer::maybe}});
    QCOMPARE(pinned[0].layer, AttendanceLayer::maybe);
    // Without a name set there is no table.
    QCOMPARE(readAll({flight, hotel}, Owner{})[0].why, QStringLiteral("on your calendar"));
}

// Runs without a GUI application. The class is declared in a .cpp file, so its moc output has to
// be included below, or the meta-object would be missing when linking.
QTEST_GUILESS_MAIN(tst_AttendanceLayers)
#include "tst_AttendanceLayers.moc"
