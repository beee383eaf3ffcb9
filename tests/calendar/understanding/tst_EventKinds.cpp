/*
 * Checks how calendar items are sorted into reminders, blocks and meetings, first by fixed rules
 * and then by filtering a model's reply. The rows give classify one item each and pin the kind,
 * whether the answer is sure and the reason, so the reasons also show which rule wins when several
 * fit. Later slots cover the place helpers, then the model's side: the system text and payload
 * sent to it, the parsing of its JSON and the floor its answer must clear. The functions are
 * called statically and share no state here, so the slots can run in any order.
 */
#include "calendar/understanding/EventKinds.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

using namespace tessel::calendar;

// QtTest runs a slot once for each row that the slot of the same name ending in _data has added.
// The two must agree on column names and types, because QFETCH looks a column up by name and
// checks its type.
class tst_EventKinds : public QObject
{
    Q_OBJECT
private slots:
    void rawValues();
    void classify_data();
    void classify();
    void classifyReadsTheOccurrence_data();
    void classifyReadsTheOccurrence();
    void normPlace_data();
    void normPlace();
    void isVagueAddress_data();
    void isVagueAddress();
    void isVirtualPlace_data();
    void isVirtualPlace();
    void accept_data();
    void accept();
    void modelReplyReading_data();
    void modelReplyReading();
    void payload_data();
    void payload();
    void systemText();
};

void tst_EventKinds::rawValues()
{
    // The order of the list is part of the check. The inner parentheses keep the commas of the
    // braced list from being read as further macro arguments.
    QCOMPARE(allEventKinds(), (QList<EventKind>{EventKind::reminder, EventKind::block, EventKind::meeting}));
    // Every listed kind must survive the trip to its text and back, so a kind added to the list
    // without a matching reader fails here.
    for (const EventKind kind : allEventKinds())
        QCOMPARE(eventKindFromRaw(rawValue(kind)), kind);
    QCOMPARE(rawValue(EventKind::block), QStringLiteral("block"));
    // Reading is case-sensitive and has no default: a capital letter or an unknown word gives
    // nullopt, not the nearest kind.
    QCOMPARE(eventKindFromRaw(QStringLiteral("Meeting")), std::nullopt);
    QCOMPARE(eventKindFromRaw(QStringLiteral("party")), std::nullopt);
}

// Rows are grouped by rule, and several fit more than one rule on purpose to fix the order of
// precedence. The limits of 15 and 30 minutes are tested on both sides.
void tst_EventKinds::classify_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("haystack");
    // Counts people other than the user, so 0 means solo. Cells are written as qint64(1) because a
    // cell's type must match its column's exactly; a plain int would be refused.
    QTest::addColumn<qint64>("others");
    QTest::addColumn<std::optional<QString>>("place");
    QTest::addColumn<double>("minutes");
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<EventKind>("kind");
    QTest::addColumn<bool>("sure");
    QTest::addColumn<QString>("why");
    const std::optional<QString> none;
    // Wraps the text in the optional the column holds, since a bare string would be a cell of
    // another type.
    const auto at = [](const char *place) { return std::optional<QString>(QString::fromUtf8(place)); };
    // The title and length alone would give a sure reminder, as the later row with the same title
    // and 20 minutes shows. One other person overrides both.
    QTest::addRow("others on it") << "Pay rent"
                                  << "pay rent" << qint64(1) << none << 20.0 << "Home" << EventKind::meeting
                                  << true << "other people are on it";
    // The link is found in the haystack, not in the place, and it too beats the reminder verb in
    // the title.
    QTest::addRow("a call link") << "Pay rent"
                                 << "https://meet.google.com/abc" << qint64(0) << none << 20.0 << "Home"
                                 << EventKind::meeting << true << "it has a call link";
    // Both the tell and the reminders calendar fit here. The reason names the tell, so the tell is
    // tried first, and it is quoted with its brackets.
    QTest::addRow("a tell, quoted as listed")
        << "Lab results"
        << "lab results (overdue)" << qint64(0) << none << 60.0 << "My Reminders" << EventKind::reminder
        << true << "it says \"(overdue)\"";
    QTest::addRow("a reminders calendar")
        << "Standup"
        << "standup" << qint64(0) << none << 60.0 << "My Reminders" << EventKind::reminder << true
        << "it comes from a reminders calendar";
    // The haystack is empty, so the word must come from the title.
    QTest::addRow("a birthday") << "Mom's Birthday"
                                << "" << qint64(0) << none << 1440.0 << "Home" << EventKind::reminder << true
                                << "an occasion to remember (birthday)";
    // Blanks around the title do not stop the word from counting as its end.
    QTest::addRow("an anniversary") << " Our anniversary "
                                    << "" << qint64(0) << none << 1440.0 << "Home" << EventKind::reminder
                                    << true << "an occasion to remember (anniversary)";
    // The word opens the title instead of ending it, so no occasion is seen and the unsure default
    // answers.
    QTest::addRow("birthday not at the end") << "Birthday party planning"
                                             << "" << qint64(0) << none << 60.0 << "Home"
                                             << EventKind::meeting << false << "solo, no other signal";
    QTest::addRow("Home is where you work") << "Home"
                                            << "" << qint64(0) << none << 480.0 << "Work" << EventKind::block
                                            << true << "where you are working that day";
    QTest::addRow("The Office too") << "The Office"
                                    << "" << qint64(0) << none << 480.0 << "Work" << EventKind::block << true
                                    << "where you are working that day";
    // The whole title has to name the workplace. An extra word sends the item to the default,
    // although it starts with Home.
    QTest::addRow("Home office is not") << "Home office"
                                        << "" << qint64(0) << none << 480.0 << "Work" << EventKind::meeting
                                        << false << "solo, no other signal";
    QTest::addRow("pay rent, 20 minutes") << "Pay rent"
                                          << "" << qint64(0) << none << 20.0 << "Home" << EventKind::reminder
                                          << true << "it starts with \"pay\"";
    // Thirty minutes is still within the limit for a sure answer. At 45 the verb still gives a
    // reminder with the same reason, but the answer is no longer sure.
    QTest::addRow("pay rent, exactly 30 minutes") << "Pay rent"
                                                  << "" << qint64(0) << none << 30.0 << "Home"
                                                  << EventKind::reminder << true << "it starts with \"pay\"";
    QTest::addRow("pay rent, 45 minutes") << "Pay rent"
                                          << "" << qint64(0) << none << 45.0 << "Home" << EventKind::reminder
                                          << false << "it starts with \"pay\"";
    // Same title and length as the sure reminder above. The address alone turns it into an unsure
    // meeting.
    QTest::addRow("pay rent at the bank") << "Pay rent"
                                          << "" << qint64(0) << at("Bank, 5 Elm Street") << 20.0 << "Home"
                                          << EventKind::meeting << false << "it has a place to be";
    // Desk is too vague to be a place to be, yet the opening verb is not reported either, so the
    // default answers.
    QTest::addRow("a reminder verb does nothing with a place")
        << "Take focus time"
        << "" << qint64(0) << at("Desk") << 60.0 << "Home" << EventKind::meeting << false
        << "solo, no other signal";
    // The reason repeats the marker as it matched, with the colon here and without it in the next
    // row.
    QTest::addRow("prep: slides") << "Prep: slides"
                                  << "" << qint64(0) << none << 60.0 << "Work" << EventKind::block << true
                                  << "solo time (prep:)";
    QTest::addRow("prep slides") << "prep slides"
                                 << "" << qint64(0) << none << 60.0 << "Work" << EventKind::block << true
                                 << "solo time (prep)";
    // This row and the next differ by a comma and a word in the place. Both end as unsure
    // meetings, so the reason is what shows that a different rule fired.
    QTest::addRow("a vague place without a comma") << "Coffee"
                                                   << "" << qint64(0) << at("Starbucks") << 60.0 << "Home"
                                                   << EventKind::meeting << false << "solo, no other signal";
    QTest::addRow("a vague place with a comma") << "Coffee"
                                                << "" << qint64(0) << at("Starbucks, Main") << 60.0 << "Home"
                                                << EventKind::meeting << false << "it has a place to be";
    // Fifteen minutes still counts as short and sixteen does not, which moves the item from
    // reminder to meeting. Neither answer is sure.
    QTest::addRow("15 minutes, untitled") << ""
                                          << "" << qint64(0) << none << 15.0 << "Home" << EventKind::reminder
                                          << false << "short, solo, no place or link";
    QTest::addRow("16 minutes, untitled") << ""
                                          << "" << qint64(0) << none << 16.0 << "Home" << EventKind::meeting
                                          << false << "solo, no other signal";
    // A vague place does not cancel the short-event rule, so ten minutes at Starbucks is still a
    // reminder.
    QTest::addRow("a short event with a vague place")
        << "Chat"
        << "" << qint64(0) << at("Starbucks") << 10.0 << "Home" << EventKind::reminder << false
        << "short, solo, no place or link";
}

void tst_EventKinds::classify()
{
    QFETCH(QString, title);
    QFETCH(QString, haystack);
    QFETCH(qint64, others);
    QFETCH(std::optional<QString>, place);
    QFETCH(double, minutes);
    QFETCH(QString, calendar);
    QFETCH(EventKind, kind);
    QFETCH(bool, sure);
    QFETCH(QString, why);
    const EventKinds::Verdict verdict =
        EventKinds::classify(title, haystack, others, place, minutes, calendar);
    // The reason is compared first because QCOMPARE leaves the slot at the first mismatch, and the
    // rule that fired tells more than a wrong kind does.
    QCOMPARE(verdict.why, why);
    QCOMPARE(verdict.kind, kind);
    QCOMPARE(verdict.sure, sure);
}

// Covers the overload that takes an Occurrence and has to work out the number of others and the
// minutes itself.
void tst_EventKinds::classifyReadsTheOccurrence_data()
{
    QTest::addColumn<qint64>("guests");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("why");
    // The guest count includes the user: two guests leave one other person, and one guest leaves
    // nobody.
    QTest::addRow("two guests: one other") << qint64(2) << 3600 << "other people are on it";
    QTest::addRow("one guest is the user") << qint64(1) << 3600 << "solo, no other signal";
    QTest::addRow("no guests") << qint64(0) << 3600 << "solo, no other signal";
    QTest::addRow("15 minutes exactly") << qint64(0) << 900 << "short, solo, no place or link";
    // 901 seconds are about 15.02 minutes, just over the limit. Minutes cut or rounded to a whole
    // number would give 15 and wrongly report a short event.
    QTest::addRow("a second past 15 minutes") << qint64(0) << 901 << "solo, no other signal";
}

void tst_EventKinds::classifyReadsTheOccurrence()
{
    QFETCH(qint64, guests);
    QFETCH(int, seconds);
    QFETCH(QString, why);
    // The title and haystack hold no signal and no place is set, so the guests and the length
    // alone decide the reason.
    Occurrence o;
    o.eventID = QStringLiteral("e1");
    o.title = QStringLiteral("Catch up");
    o.haystack = QStringLiteral("catch up");
    o.start = QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    o.end = o.start.addSecs(seconds);
    o.guests = guests;
    o.calendarTitle = QStringLiteral("Home");
    QCOMPARE(EventKinds::classify(o).why, why);
}

// The key is built by folding case and accents, turning signs and runs of blanks into single
// blanks, trimming, and dropping a leading "the" when something follows it.
void tst_EventKinds::normPlace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addRow("blanks, punctuation, the") << "  The   Office!  "
                                              << "office";
    QTest::addRow("a single word") << "Zoom"
                                   << "zoom";
    QTest::addRow("the alone keeps it") << "The"
                                        << "the";
    // Text without letters or digits gives an empty key, so callers must be ready for one.
    QTest::addRow("nothing but signs") << "!!!"
                                       << "";
    QTest::addRow("accents fold") << "Crème Brûlée Café"
                                  << "creme brulee cafe";
    // Full case folding turns ß into ss, so both spellings share one key. Lower-casing alone would
    // leave them different.
    QTest::addRow("case folds fully") << "STRASSE Straße"
                                      << "strasse strasse";
    // The hyphen becomes a blank and does not vanish, so the result is "12 b" and not "12b".
    QTest::addRow("digits stay") << "Room 12-B"
                                 << "room 12 b";
}

void tst_EventKinds::normPlace()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QCOMPARE(EventKinds::normPlace(text), key);
}

// A vague place is a name of 3 to 80 characters on one line that is not a street address, postal
// code, personal place, link or call marker.
void tst_EventKinds::isVagueAddress_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("vague");
    QTest::addRow("a café name") << "Starbucks" << true;
    // A number alone does not make an address: this stays vague, while a number followed by a
    // street name does not.
    QTest::addRow("a room") << "Room 12" << true;
    QTest::addRow("a park") << "Riverside Park" << true;
    // Two lengths matter, that of the text and that of its key. Here the key is "zoo", three
    // characters, which is enough; "The ZZ" below is long enough as text but its key "zz" is too
    // short.
    QTest::addRow("The Zoo") << "The Zoo" << true;
    QTest::addRow("three graphemes") << "Pub" << true;
    // Both ends of the range are inclusive: 3 and 80 pass, while 2 and 81 in the rows below fail.
    QTest::addRow("80 graphemes") << QString(80, QLatin1Char('a')) << true;
    QTest::addRow("accents count as one grapheme") << QStringLiteral("Cafe\u0301") << true;
    QTest::addRow("two characters") << "ab" << false;
    QTest::addRow("81 characters") << QString(81, QLatin1Char('a')) << false;
    QTest::addRow("a street address") << "12 Main Street" << false;
    QTest::addRow("an ordinal street") << "200 5th Ave" << false;
    // The same park without the number is vague, so the postal code alone changes the answer.
    QTest::addRow("a postal code") << "Riverside Park 90210" << false;
    QTest::addRow("a postal code with four more") << "Riverside 90210-1234" << false;
    QTest::addRow("a personal place") << "Home" << false;
    QTest::addRow("a key of two characters") << "The ZZ" << false;
    QTest::addRow("a web link") << "https://example.org/room" << false;
    QTest::addRow("www") << "www.example.org" << false;
    QTest::addRow("a .com path") << "example.com/room" << false;
    QTest::addRow("a call marker") << "zoom.us/j/1" << false;
    // Same words as the park row above; the line break alone makes it not vague.
    QTest::addRow("two lines") << "Riverside\nPark" << false;
}

void tst_EventKinds::isVagueAddress()
{
    QFETCH(QString, place);
    QFETCH(bool, vague);
    QCOMPARE(EventKinds::isVagueAddress(place), vague);
}

void tst_EventKinds::isVirtualPlace_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("isVirtual");
    QTest::addRow("Online") << "Online" << true;
    // The bare "Room 4" below is not virtual, so the word Zoom decides, even beside a room number.
    QTest::addRow("Zoom Room 4") << "Zoom Room 4" << true;
    QTest::addRow("dial-in") << "Dial-in: 555 0100" << true;
    QTest::addRow("Microsoft Teams") << "Microsoft Teams Meeting" << true;
    QTest::addRow("a street") << "5 Elm Street" << false;
    QTest::addRow("a room") << "Room 4" << false;
}

void tst_EventKinds::isVirtualPlace()
{
    QFETCH(QString, place);
    QFETCH(bool, isVirtual);
    QCOMPARE(EventKinds::isVirtualPlace(place), isVirtual);
}

// The model's answer is taken if its kind can be read, its confidence is at least 0.7 and, for a
// reminder, its length fits. Anything else gives nullopt.
void tst_EventKinds::accept_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("confidence");
    QTest::addColumn<double>("minutes");
    QTest::addColumn<std::optional<EventKind>>("accepted");
    QTest::addRow("a meeting") << "meeting" << 0.9 << 60.0 << std::optional(EventKind::meeting);
    QTest::addRow("the floor itself") << "block" << 0.7 << 60.0 << std::optional(EventKind::block);
    QTest::addRow("below the floor") << "meeting" << 0.69 << 60.0 << std::optional<EventKind>();
    // NaN makes every ordered comparison false, so a check that rejects on "less than the floor"
    // would let it through. The confidence has to be shown to reach the floor.
    QTest::addRow("not a number") << "meeting" << std::numeric_limits<double>::quiet_NaN() << 60.0
                                  << std::optional<EventKind>();
    QTest::addRow("a capital M") << "Meeting" << 0.9 << 60.0 << std::optional<EventKind>();
    QTest::addRow("the fallback") << "" << 0.0 << 60.0 << std::optional<EventKind>();
    // A reminder may last up to 30 minutes inclusive. At 31 it is refused, and higher confidence
    // does not help, as the row at 0.95 shows.
    QTest::addRow("a reminder of 30 minutes")
        << "reminder" << 0.9 << 30.0 << std::optional(EventKind::reminder);
    QTest::addRow("a reminder of 31 minutes") << "reminder" << 0.9 << 31.0 << std::optional<EventKind>();
    QTest::addRow("a reminder of 45 minutes") << "reminder" << 0.95 << 45.0 << std::optional<EventKind>();
    // A whole day of 1440 minutes is accepted in spite of the 30-minute limit, which keeps all-day
    // reminders possible.
    QTest::addRow("a reminder of a whole day")
        << "reminder" << 0.9 << 1440.0 << std::optional(EventKind::reminder);
}

void tst_EventKinds::accept()
{
    QFETCH(QString, kind);
    QFETCH(double, confidence);
    QFETCH(double, minutes);
    QFETCH(std::optional<EventKind>, accepted);
    QCOMPARE(EventKinds::accept({kind, confidence}, minutes), accepted);
}

// Both keys must be present with the right JSON type. Extra keys are ignored, and a number written
// as text is refused, not converted.
void tst_EventKinds::modelReplyReading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("reads");
    QTest::addRow("both keys") << QByteArray(R"({"kind":"block","confidence":0.8,"extra":1})") << true;
    QTest::addRow("no confidence") << QByteArray(R"({"kind":"block"})") << false;
    QTest::addRow("no kind") << QByteArray(R"({"confidence":0.8})") << false;
    QTest::addRow("confidence a text") << QByteArray(R"({"kind":"block","confidence":"0.8"})") << false;
    QTest::addRow("kind a number") << QByteArray(R"({"kind":1,"confidence":0.8})") << false;
}

void tst_EventKinds::modelReplyReading()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, reads);
    const std::optional<EventKinds::ModelReply> reply =
        EventKinds::ModelReply::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(reply.has_value(), reads);
    // The optional is dereferenced only here because the check above has already left the slot if
    // it is empty when a reply was expected.
    if (reads) QCOMPARE(*reply, (EventKinds::ModelReply{QStringLiteral("block"), 0.8}));
}

// The payload is compared as exact text, so compact form, sorted keys and whole minutes are all
// part of what is pinned.
void tst_EventKinds::payload_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("minutes");
    QTest::addColumn<bool>("hasPlace");
    QTest::addColumn<QString>("payload");
    QTest::addRow("29.6 minutes") << "TEST Board prep" << 29.6 << false
                                  << R"({"has_place":false,"minutes":30,"title":"TEST Board prep"})";
    QTest::addRow("0.4 minutes") << "x" << 0.4 << true << R"({"has_place":true,"minutes":0,"title":"x"})";
    // 2.5 tells the rounding modes apart: half away from zero gives 3, half to even would give 2.
    QTest::addRow("2.5 minutes, half away from zero")
        << "x" << 2.5 << false << R"({"has_place":false,"minutes":3,"title":"x"})";
    // The slash must come out escaped. QJsonDocument writes a slash bare, so its plain output
    // would not match this row.
    QTest::addRow("a slash and a quote")
        << "1/2 \"day\"" << 60.0 << false << R"({"has_place":false,"minutes":60,"title":"1\/2 \"day\""})";
    // JSON has no form for infinity, so the whole payload falls back to an empty object.
    QTest::addRow("not a number") << "x" << std::numeric_limits<double>::infinity() << false << "{}";
}

void tst_EventKinds::payload()
{
    QFETCH(QString, title);
    QFETCH(double, minutes);
    QFETCH(bool, hasPlace);
    QFETCH(QString, payload);
    QCOMPARE(EventKinds::modelPayload(title, minutes, hasPlace), payload);
}

void tst_EventKinds::systemText()
{
    const QString text = EventKinds::system();
    // The length counts UTF-16 units. An edit to the prompt that changes its length fails here and
    // needs this number updated with it.
    QCOMPARE(text.size(), 442);
    QVERIFY(text.startsWith(QLatin1String("Classify one calendar item that has no other guests")));
    QVERIFY(text.endsWith(QLatin1String("\"confidence\": <0 to 1>}.")));
}

QTEST_MAIN(tst_EventKinds)
#include "tst_EventKinds.moc"
