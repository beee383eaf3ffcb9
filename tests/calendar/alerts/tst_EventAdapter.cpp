/*
 * Follows a meeting from a calendar file to the JSON object the alert rules read. A row's
 * iCalendar lines are written to an .ics file in a temporary home, read back through an EventStore
 * as one EventRecord, and turned by EventAdapter::json into the object whose keys are compared.
 * The last table also gives the rules a hand-written feed object for the same meeting and asks for
 * the same level, join link and share. A TempHome must exist before the file is written, and tests
 * with local times set an AlertsZone first. Reading and writing the date text is tested without a
 * file.
 */
#include "calendar/alerts/AlertsWorld.h"
#include "calendar/alerts/EventAdapter.h"
#include "engine/AlertEngine.h"
#include "platform/TextCut.h"
#include "support/TempHome.h"

#include <QJsonDocument>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::AlertsZone;

namespace {
// iCalendar requires a UID and a DTSTAMP in an event. adapterRecord puts them ahead of the row's
// lines, so the rows leave them out.
const QByteArray adapterStamp = "UID:adapted@example.com\nDTSTAMP:20260101T000000Z\n";
// Half an hour given in UTC, so these are the same instants whatever zone a test sets.
const QByteArray adapterTimes = "DTSTART:20260615T073000Z\nDTEND:20260615T080000Z\n";
// The attendee whose PARTSTAT the rows expect as the user's own answer. The placeholder is filled
// by userAnswering.
const QByteArray adapterUser = "ATTENDEE;CN=Ann Lee;PARTSTAT=%1:mailto:ann.lee@example.com\n";
const QByteArray adapterGuest = "ATTENDEE;CN=Bo Smith;PARTSTAT=ACCEPTED:mailto:bo@example.com\n";
// This guest has given no answer and is still counted among the attendees.
const QByteArray adapterGuest2 = "ATTENDEE;CN=Cy Tan:mailto:cy@example.com\n";

QByteArray userAnswering(const QByteArray &partstat)
{
    // QByteArray::replace changes the array it is called on, so it works on a copy and the
    // constant keeps its placeholder.
    return QByteArray(adapterUser).replace("%1", partstat);
}

// The one record the calendar file gives, read through the event store from a vdir in the home.
std::optional<EventRecord> adapterRecord(const QString &calendarName, const QByteArray &lines)
{
    // The file goes into the current home, so the caller must already hold a TempHome.
    if (!test::writeAlertsEvent(QStringLiteral("cal"), calendarName, QStringLiteral("e.ics"),
                                adapterStamp + lines))
        return std::nullopt;
    EventStore store;
    store.setThreads(1);
    // The range is the year 2026 in UTC. An event outside it gives no record and a repeating one
    // may give several; both end as nullopt, which the callers' QVERIFY reports.
    const QList<EventRecord> records = store.events(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC),
                                                    QDateTime(QDate(2027, 1, 1), QTime(0, 0), Qt::UTC));
    if (records.size() != 1) return std::nullopt;
    return records.constFirst();
}

QString adapterJsonText(const QJsonObject &object)
{
    // The compact text serves twice: as the input for the rules and as the message when a key
    // differs.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
} // namespace

// The rules' event object for calendar events read from real files: attendance, birthdays, counts,
// optional keys, dates in UTC, free time; and that the rules judge it as they judge the same meeting
// from the account feed.
class tst_EventAdapter : public QObject
{
    Q_OBJECT
private slots:
    void adapts_data();
    void adapts();
    void givesNoObject_data();
    void givesNoObject();
    void notesKeepTheFirst4000Characters();
    void birthdayCalendars_data();
    void birthdayCalendars();
    void readsOnlyItsOwnDateForm_data();
    void readsOnlyItsOwnDateForm();
    void rulesJudgeItAsTheFeedsObject_data();
    void rulesJudgeItAsTheFeedsObject();
};

void tst_EventAdapter::adapts_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QJsonObject>("expected"); // the keys to compare
    QTest::addColumn<QStringList>("absent");

    const QByteArray utc = "UTC";
    const QString work = QStringLiteral("Work");
    // Builds the three keys that follow from attendance. The count leaves out the user, so the
    // user with one guest gives 1.
    auto layers = [](const char *layer, const char *self, int others) {
        return QJsonObject{{"layer", layer}, {"selfResponse", self}, {"attendeeCount", others}};
    };
    QTest::addRow("declined") << utc << work << adapterTimes + userAnswering("DECLINED") + adapterGuest
                              << layers("no", "declined", 1) << QStringList();
    // An unanswered invitation gives the same object values as an explicit TENTATIVE: the "maybe"
    // layer and a tentative response.
    QTest::addRow("needs action") << utc << work
                                  << adapterTimes + userAnswering("NEEDS-ACTION") + adapterGuest
                                  << layers("maybe", "tentative", 1) << QStringList();
    QTest::addRow("tentative") << utc << work << adapterTimes + userAnswering("TENTATIVE") + adapterGuest
                               << layers("maybe", "tentative", 1) << QStringList();
    QTest::addRow("accepted") << utc << work << adapterTimes + userAnswering("ACCEPTED") + adapterGuest
                              << layers("going", "accepted", 1) << QStringList();
    // DELEGATED, and the unknown X-SLEEPY below, end up with the same values as ACCEPTED, so an
    // answer the adapter has no own case for does not hide the meeting.
    QTest::addRow("delegated") << utc << work << adapterTimes + userAnswering("DELEGATED") + adapterGuest
                               << layers("going", "accepted", 1) << QStringList();
    QTest::addRow("an answer of our own making")
        << utc << work << adapterTimes + userAnswering("X-SLEEPY") + adapterGuest
        << layers("going", "accepted", 1) << QStringList();
    // A missing PARTSTAT is NEEDS-ACTION in iCalendar, and the event store reads it so.
    QTest::addRow("the user's line without PARTSTAT")
        << utc << work << adapterTimes + "ATTENDEE;CN=Ann Lee:mailto:ann.lee@example.com\n" + adapterGuest
        << layers("maybe", "tentative", 1) << QStringList();
    // No attendee line is the user's, so the response defaults to accepted and both guests count.
    // The next row adds the user, and the count stays 2.
    QTest::addRow("the user not among the attendees")
        << utc << work << adapterTimes + adapterGuest + adapterGuest2 << layers("going", "accepted", 2)
        << QStringList();
    QTest::addRow("three attendees with the user")
        << utc << work << adapterTimes + userAnswering("ACCEPTED") + adapterGuest + adapterGuest2
        << layers("going", "accepted", 2) << QStringList();
    QTest::addRow("no attendees") << utc << work << adapterTimes << layers("going", "accepted", 0)
                                  << QStringList();
    // The birthday calendar outranks the answer when the layer is chosen: "dates" and not "no".
    // selfResponse still reports the decline.
    QTest::addRow("a birthday calendar, declined")
        << utc << QStringLiteral("Birthdays") << adapterTimes + userAnswering("DECLINED") + adapterGuest
        << layers("dates", "declined", 1) << QStringList();

    // In the source "\\n" is a backslash and an n, which iCalendar reads as a line break inside
    // the title, while the last "\n" ends the line in the file. The breaks and the outer spaces
    // must both be trimmed.
    QTest::addRow("a title in spaces and line breaks")
        << utc << work << adapterTimes + "SUMMARY: \\n  Design review \\n\n"
        << QJsonObject{{"title", "Design review"}} << QStringList();
    // A missing title keeps its key with an empty text. An empty place, empty notes or a missing
    // URL, in the next row, leave their keys out.
    QTest::addRow("no title") << utc << work << adapterTimes << QJsonObject{{"title", ""}} << QStringList();
    QTest::addRow("an empty location, no notes, no URL")
        << utc << work << adapterTimes + "LOCATION:\nDESCRIPTION:\n"
        << QJsonObject() << QStringList{"where", "notes", "meetLink"};
    QTest::addRow("location, notes and URL as written")
        << utc << work
        << adapterTimes + "LOCATION:Room 4 / Floor 2\nDESCRIPTION:Agenda "
                          "first\nURL:https://meet.google.com/abc-defg-hij\n"
        << QJsonObject{{"where", "Room 4 / Floor 2"},
                       {"notes", "Agenda first"},
                       {"meetLink", "https://meet.google.com/abc-defg-hij"}}
        << QStringList();

    // The times carry neither a Z nor a TZID, so they are taken in the local zone. Berlin is at
    // UTC+2 in June, and 09:30 becomes 07:30Z.
    QTest::addRow("09:30 at UTC+2 in summer")
        << QByteArray("Europe/Berlin") << work
        << QByteArray("DTSTART:20260615T093000\nDTEND:20260615T101500\n")
        << QJsonObject{{"start", "2026-06-15T07:30:00.000Z"},
                       {"end", "2026-06-15T08:15:00.000Z"},
                       {"allDay", false}}
        << QStringList();
    // The event's TZID wins over the local zone. Read as New York time, 09:30 would come out as
    // 13:30Z.
    QTest::addRow("a zone of its own, read in New York")
        << QByteArray("America/New_York") << work
        << QByteArray(
               "DTSTART;TZID=Europe/Berlin:20260615T093000\nDTEND;TZID=Europe/Berlin:20260615T100000\n")
        << QJsonObject{{"start", "2026-06-15T07:30:00.000Z"}} << QStringList();
    // Midnight on 15 June in Berlin is 22:00Z on the 14th. The UTC text therefore shows the day
    // before, and the calendar day is found only by going back to local time.
    QTest::addRow("all day, from local midnight")
        << QByteArray("Europe/Berlin") << work
        << QByteArray("DTSTART;VALUE=DATE:20260615\nDTEND;VALUE=DATE:20260616\n")
        << QJsonObject{{"start", "2026-06-14T22:00:00.000Z"}, {"allDay", true}} << QStringList();

    QTest::addRow("TRANSPARENT") << utc << work << adapterTimes + "TRANSP:TRANSPARENT\n"
                                 << QJsonObject{{"transparent", true}} << QStringList();
    QTest::addRow("OPAQUE") << utc << work << adapterTimes + "TRANSP:OPAQUE\n"
                            << QJsonObject{{"transparent", false}} << QStringList();
    // The busy status outweighs TRANSP. Were this event passed on as transparent, the rules would
    // treat it as free time and give it no alert.
    QTest::addRow("free but marked tentative")
        << utc << work << adapterTimes + "TRANSP:TRANSPARENT\nX-MICROSOFT-CDO-BUSYSTATUS:TENTATIVE\n"
        << QJsonObject{{"transparent", false}} << QStringList();
}

void tst_EventAdapter::adapts()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, calendar);
    QFETCH(QByteArray, lines);
    QFETCH(QJsonObject, expected);
    QFETCH(QStringList, absent);
    // The zone is set before the file is read and held through the conversion, since floating and
    // all-day times depend on it.
    AlertsZone inZone(zone);
    test::TempHome home;
    const std::optional<EventRecord> record = adapterRecord(calendar, lines);
    QVERIFY(record);
    const std::optional<QJsonObject> object = EventAdapter::json(*record);
    // QVERIFY leaves the function on failure, so the dereferences below are reached only with a
    // value.
    QVERIFY(object);

    // The ten keys every object has, with the event's identity.
    for (const char *key : {"id", "title", "start", "end", "allDay", "calendarId", "layer", "selfResponse",
                            "transparent", "attendeeCount"})
        QVERIFY2(object->contains(QLatin1String(key)), key);
    QCOMPARE(object->value("id").toString(), record->eventID);
    QCOMPARE(object->value("calendarId").toString(), record->calendar.id);
    // Qt calls every JSON number a double, whole ones too. A count written as text would fail
    // here.
    QVERIFY(object->value("attendeeCount").isDouble());

    // Only the keys named in the row are compared. A key the object lacks gives an undefined
    // value, which equals none of the expected ones, so it fails here too.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(object->value(it.key()) == it.value(),
                 qPrintable(it.key() + QStringLiteral(": ") + adapterJsonText(*object)));
    for (const QString &key : absent)
        QVERIFY2(!object->contains(key), qPrintable(key));
}

void tst_EventAdapter::givesNoObject_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("clear"); // a field cleared on the record read

    QTest::addRow("cancelled") << adapterTimes + "STATUS:CANCELLED\n" << QString();
    // The file has both times and the record loses one after reading, so the result does not
    // depend on how the store treats an event without DTEND.
    QTest::addRow("no end") << adapterTimes << QStringLiteral("end");
    QTest::addRow("no start") << adapterTimes << QStringLiteral("start");
}

void tst_EventAdapter::givesNoObject()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, clear);
    test::TempHome home;
    std::optional<EventRecord> record = adapterRecord(QStringLiteral("Work"), lines);
    // The store does give a record for the cancelled event, so leaving it out is the adapter's
    // work.
    QVERIFY(record);
    // A default QDateTime is null, which stands for a time the record does not have.
    if (clear == QLatin1String("end")) record->end = QDateTime();
    if (clear == QLatin1String("start")) record->start = QDateTime();
    QCOMPARE(EventAdapter::json(*record), std::nullopt);
}

void tst_EventAdapter::notesKeepTheFirst4000Characters()
{
    test::TempHome home;
    // Each character is two code units: an "e" and a combining acute accent.
    const QString one = QStringLiteral("e\u0301");
    // The 5000 characters are 10000 UTF-16 units and 15000 bytes in the file. A limit of 4000
    // counted in units would keep only 2000 of them, and a cut at an odd unit would part an accent
    // from its letter.
    const QString notes = one.repeated(5000);
    const std::optional<EventRecord> record =
        adapterRecord(QStringLiteral("Work"), adapterTimes + "DESCRIPTION:" + notes.toUtf8() + "\n");
    QVERIFY(record);
    // The record still holds the whole text, so the cut seen below is made by json() and not by
    // the store.
    QCOMPARE(TextCut::length(record->notes), 5000);
    const QString kept = EventAdapter::json(*record)->value("notes").toString();
    QCOMPARE(TextCut::length(kept), 4000);
    QCOMPARE(kept, one.repeated(4000));
}

void tst_EventAdapter::birthdayCalendars_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("birthdays");
    QTest::addRow("Birthdays") << QStringLiteral("Birthdays") << true;
    QTest::addRow("birthday, lower case") << QStringLiteral("Team birthday list") << true;
    // Case does not matter and the word may stand anywhere, but a letter joined to it spoils the
    // match, except the plural s: "(BIRTHDAY)" counts, "Birthdayz" and "Rebirthday" do not.
    QTest::addRow("BIRTHDAY between punctuation") << QStringLiteral("Family (BIRTHDAY)") << true;
    QTest::addRow("inside another word") << QStringLiteral("Birthdayz") << false;
    QTest::addRow("after letters") << QStringLiteral("Rebirthday") << false;
    QTest::addRow("another calendar") << QStringLiteral("Work") << false;
}

void tst_EventAdapter::birthdayCalendars()
{
    QFETCH(QString, title);
    QFETCH(bool, birthdays);
    test::TempHome home;
    const std::optional<EventRecord> record = adapterRecord(title, adapterTimes);
    QVERIFY(record);
    QCOMPARE(record->calendar.isBirthdays(), birthdays);
    // The event has no attendees, so its layer would be "going" in an ordinary calendar. Checking
    // isBirthdays() and the layer against one flag keeps the two in step.
    QCOMPARE(EventAdapter::json(*record)->value("layer").toString(),
             birthdays ? QStringLiteral("dates") : QStringLiteral("going"));
}

void tst_EventAdapter::readsOnlyItsOwnDateForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("ms"); // -1: no date
    // 07:30 UTC on that day is 1781508600 seconds after 1970, and the 250 at the end shows that
    // the milliseconds are kept.
    QTest::addRow("its own form") << QStringLiteral("2026-06-15T07:30:00.250Z") << qint64(1781508600250);
    QTest::addRow("no milliseconds") << QStringLiteral("2026-06-15T07:30:00Z") << qint64(-1);
    QTest::addRow("an offset") << QStringLiteral("2026-06-15T09:30:00.000+02:00") << qint64(-1);
    QTest::addRow("no zone") << QStringLiteral("2026-06-15T07:30:00.000") << qint64(-1);
    QTest::addRow("a space for the T") << QStringLiteral("2026-06-15 07:30:00.000Z") << qint64(-1);
    // The form is right but the day does not exist. It must give no date and not roll over to 2
    // March.
    QTest::addRow("30 February") << QStringLiteral("2026-02-30T07:30:00.000Z") << qint64(-1);
    // ISO 8601 readers may take hour 24 as midnight of the next day; date() has to refuse it.
    QTest::addRow("hour 24") << QStringLiteral("2026-06-15T24:00:00.000Z") << qint64(-1);
    QTest::addRow("a day alone") << QStringLiteral("2026-06-15") << qint64(-1);
}

void tst_EventAdapter::readsOnlyItsOwnDateForm()
{
    QFETCH(QString, text);
    QFETCH(qint64, ms);
    const std::optional<QDateTime> read = EventAdapter::date(text);
    // A negative number only marks a text without a date, so this table cannot hold a time before
    // 1970.
    if (ms < 0) {
        QCOMPARE(read, std::nullopt);
        return;
    }
    QVERIFY(read);
    QCOMPARE(read->toMSecsSinceEpoch(), ms);
    // Writing the date again must give back the very same text, so date() and dateText() have to
    // change together.
    QCOMPARE(EventAdapter::dateText(*read), text);
}

void tst_EventAdapter::rulesJudgeItAsTheFeedsObject_data()
{
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<QString>("level");

    const QString work = QStringLiteral("Work");
    const QByteArray meeting = adapterTimes + "SUMMARY:Design review\n";
    // The feed's object differs from the adapter's in its id, the two spaces in its title and its
    // dates without milliseconds, and the two shares must still be equal. The text ends in a
    // comma, so a row has to add at least one key and the closing brace.
    const QByteArray feedHead =
        R"({"id":"f1","title":"Design  review","start":"2026-06-15T07:30:00Z","end":"2026-06-15T08:00:00Z",)"
        R"("calendarId":"work","calendarName":"Work","layer":"going",)";
    // The feed counts the user and the adapter does not: attendeeCount is 2 here and 1 in the
    // local object, for the same two people.
    QTest::addRow("one guest, no link")
        << work << meeting + userAnswering("ACCEPTED") + adapterGuest
        << feedHead +
               R"("attendeeCount":2,"attendees":[{"self":true,"responseStatus":"accepted"},{"name":"Bo"}]})"
        << QStringLiteral("full");
    QTest::addRow("alone, no link") << work << meeting << feedHead + R"("attendeeCount":1})"
                                    << QStringLiteral("banner");
    QTest::addRow("tentative with guests")
        << work << meeting + userAnswering("TENTATIVE") + adapterGuest + adapterGuest2
        << feedHead +
               R"("attendeeCount":3,"attendees":[{"self":true,"responseStatus":"tentative"},{"name":"Bo"},{"name":"Cy"}]})"
        << QStringLiteral("full");
    // A decline outweighs the call link. The feed's layer stays "going", so on that side the
    // decline is found only in the attendee marked "self".
    QTest::addRow("declined with a call link")
        << work
        << meeting + userAnswering("DECLINED") + adapterGuest + "LOCATION:https://us02web.zoom.us/j/812\n"
        << feedHead + R"("where":"https://us02web.zoom.us/j/812","attendeeCount":2,)"
                      R"("attendees":[{"self":true,"responseStatus":"declined"},{"name":"Bo"}]})"
        << QStringLiteral("none");
    // The feed writes free time as the text "transparent" under "transparency", the adapter as a
    // boolean under "transparent". The rules have to understand both.
    QTest::addRow("free time") << work << meeting + "TRANSP:TRANSPARENT\n"
                               << feedHead + R"("transparency":"transparent"})" << QStringLiteral("none");
    // There are no guests on either side, so the link alone lifts the meeting from the banner of a
    // lone event to full.
    QTest::addRow("a Zoom link in the place")
        << work << meeting + "LOCATION:Room 4 https://us02web.zoom.us/j/812?pwd=a\n"
        << feedHead + R"("where":"Room 4 https://us02web.zoom.us/j/812?pwd=a"})" << QStringLiteral("full");
    QTest::addRow("a Meet link as the URL")
        << work << meeting + "URL:https://meet.google.com/abc-defg-hij\n"
        << feedHead + R"("meetLink":"https://meet.google.com/abc-defg-hij"})" << QStringLiteral("full");
    // feedHead is const, so the layer is replaced in a copy. With the "going" layer this same feed
    // object gave a banner above; the "dates" layer alone turns that into none.
    QTest::addRow("a birthday") << QStringLiteral("Birthdays") << meeting
                                << QByteArray(feedHead).replace(R"("layer":"going")", R"("layer":"dates")") +
                                       R"("attendeeCount":1})"
                                << QStringLiteral("none");
}

void tst_EventAdapter::rulesJudgeItAsTheFeedsObject()
{
    QFETCH(QString, calendar);
    QFETCH(QByteArray, lines);
    QFETCH(QByteArray, feed);
    QFETCH(QString, level);
    AlertsZone inZone("America/New_York");
    test::TempHome home;
    const std::optional<EventRecord> record = adapterRecord(calendar, lines);
    QVERIFY(record);
    // The table's events have both times and none is cancelled, so json() has a value to
    // dereference.
    const QString local = adapterJsonText(*EventAdapter::json(*record));
    // The feed texts are pieced together by hand. A missing brace is caught here and does not show
    // up later as a puzzling level.
    QVERIFY(QJsonDocument::fromJson(feed).isObject());
    const QString account = QString::fromUtf8(feed);

    AlertEngine engine(AlertEngine::engineText(), AlertEngine::Face::calendarWindow);
    QVERIFY(engine.ready());
    // Both objects are judged with the same settings, so a different verdict can only come from
    // the objects themselves.
    const QVariantMap settings{{QStringLiteral("lead"), 2},
                               {QStringLiteral("scope"), QStringLiteral("smart")}};
    const QVariantMap localVerdict = engine.judge(local, settings);
    const QVariantMap accountVerdict = engine.judge(account, settings);
    QCOMPARE(localVerdict.value("level").toString(), level);
    QCOMPARE(accountVerdict.value("level").toString(), level);
    QCOMPARE(localVerdict.value("join"), accountVerdict.value("join"));
    const QString share = engine.share(local);
    QVERIFY(share.startsWith(QLatin1String("tc1:")));
    // The ids differ, so the share cannot rest on them. Equal shares are what lets the planner
    // recognise a meeting as handled when the other computer knows it from the account feed.
    QCOMPARE(share, engine.share(account));
}

// As the test class is declared in this source file, the moc output included below supplies its
// meta-object, including the slots Qt Test looks up by name.
QTEST_MAIN(tst_EventAdapter)
#include "tst_EventAdapter.moc"
