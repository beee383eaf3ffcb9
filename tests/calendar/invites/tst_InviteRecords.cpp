/*
 * Feeds hand-written titles, dates and JSON rows to the invitation readers and compares what comes
 * back, then sends single GETs to a fake web service. Where a test has a partner ending in _data,
 * QTest calls that first to fill a table and then runs the test once for each row, which QFETCH
 * reads by column name. The reader tests need no server or session. The GET tests build a
 * WindowWorld first, script its reply, and then wait in getNow until the callback has delivered a
 * Result. A reader reports unusable input as an empty optional, so tests check for a value before
 * they look inside.
 */
#include "calendar/invites/Invite.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/invites/InviteWire.h"
#include "calendar/invites/RSVP.h"
#include "calendar/shell/WindowTestWorld.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTimeZone>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::FakeReply;
using tessel::test::WindowWorld;

namespace {
// Builds the moment in UTC, so the expected minutes and instants are the same whatever zone the
// test machine is in.
QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// Text that does not parse, or whose top level is not an object, comes out as an empty object
// without an error. A typing slip in a test row therefore shows up as missing fields, not as a
// parse failure.
QJsonObject jsonObject(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Turns the callback style of InviteWire::get into a return value by running the event loop until
// the callback has filled the local result. qFail only records the failure and comes back here, so
// something must still be returned: code -1, which none of the tests expects and which stays
// distinct from the 0 of a failed connection.
InviteWire::Result getNow(const QString &path, const QString &token)
{
    std::optional<InviteWire::Result> result;
    InviteWire::get(path, token, [&](const InviteWire::Result &r) { result = r; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, tessel::test::mustComeMs))
        QTest::qFail("the get never answered", __FILE__, __LINE__);
    return result.value_or(InviteWire::Result{std::nullopt, -1});
}

// Switches the process to another time zone for the length of a scope. The destructor puts the old
// value back even when a failing QCOMPARE returns early from the test, so later tests do not
// inherit the zone.
struct ZoneScope
{
    // The old value is saved in the initialiser list, before the body overwrites it.
    explicit ZoneScope(const QByteArray &zone) : m_old(qgetenv("TZ")) { qputenv("TZ", zone); }
    ~ZoneScope() { qputenv("TZ", m_old); }
    QByteArray m_old;
};
} // namespace

// The invitation records: the share key, the answers, the date and row readers, the accounts filter
// and one GET's outcome against a fake web service.
class tst_InviteRecords : public QObject
{
    Q_OBJECT
private slots:
    void shareKey_data();
    void shareKey();
    void shareKeyCutsAt120Units();
    void storeKey();
    void rsvpWords();
    void rsvpRawValue_data();
    void rsvpRawValue();
    void dateReader_data();
    void dateReader();
    void rowReader_data();
    void rowReader();
    void unreadableRowsAreDropped();
    void accountsFilter();
    void getOutcomes_data();
    void getOutcomes();
    void getDroppedConnectionIsCodeZero();
    void getDeadlineIsCodeZero();
};

// A share key is "t:", the folded lower-case title, a bar, and the start as whole minutes since
// 1970.
void tst_InviteRecords::shareKey_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QString>("key");
    // 15:30:45 UTC on that day is 1796916645 seconds after 1970; divided by 60 and floored this
    // gives 29948610, so the 45 seconds vanish. The outer spaces and the line break go, and the
    // three inner spaces become one.
    QTest::addRow("white space folded, minute floored")
        << QStringLiteral("  Team   Sync\n") << utc(2026, 12, 10, 15, 30, 45)
        << QStringLiteral("t:team sync|29948610");
    QTest::addRow("first minute of 1970")
        << QStringLiteral("A") << utc(1970, 1, 1, 0, 0, 59) << QStringLiteral("t:a|0");
    // This moment is -30 seconds, or -0.5 minutes. Flooring gives -1; cutting towards zero would
    // give 0, the same key as the first minute of 1970 in the row above.
    QTest::addRow("last minute of 1969 is -1")
        << QStringLiteral("A") << utc(1969, 12, 31, 23, 59, 30) << QStringLiteral("t:a|-1");
    // The no-break space and the tab next to it count as one run of white space and become a
    // single plain space. 120 seconds make minute 2.
    QTest::addRow("no-break space and tab fold")
        << QString::fromUtf8("Board\u00a0\tPrep") << utc(1970, 1, 1, 0, 2, 0)
        << QStringLiteral("t:board prep|2");
    // Gives the same minute number as the first row, which started 45 seconds later; the row after
    // this one shows the number moving on by one at 15:31:00.
    QTest::addRow("same minute, other second")
        << QStringLiteral("X") << utc(2026, 12, 10, 15, 30, 0) << QStringLiteral("t:x|29948610");
    QTest::addRow("next minute one second on")
        << QStringLiteral("X") << utc(2026, 12, 10, 15, 31, 0) << QStringLiteral("t:x|29948611");
}

void tst_InviteRecords::shareKey()
{
    QFETCH(QString, title);
    QFETCH(QDateTime, start);
    QFETCH(QString, key);
    QCOMPARE(Invite::share(title, start), key);
}

// The limit counts UTF-16 units, as QString::size() does, and covers the title alone: the "t:" in
// front and the minute behind come on top of the 120.
void tst_InviteRecords::shareKeyCutsAt120Units()
{
    const QDateTime start = utc(1970, 1, 1, 0, 0, 0);
    const QString long200(200, QLatin1Char('a'));
    const QString key = Invite::share(long200, start);
    QCOMPARE(key, QStringLiteral("t:") + QString(120, QLatin1Char('a')) + QStringLiteral("|0"));

    // An emoji whose two units are the 120th and 121st: its first half becomes U+FFFD.
    const QString straddling =
        QString(119, QLatin1Char('b')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("c");
    // The title has 119 + 2 + 1 = 122 units, so a cut at 120 falls between the two halves of the
    // emoji. A lone half is not valid text, hence the replacement character in its place, which
    // keeps the length at 120.
    const QString cut = Invite::share(straddling, start);
    // Takes the title back out of the key: it starts after the two characters of "t:" and ends
    // before the last bar. Here the bar is at index 122, so 122 - 2 = 120 units are read.
    const QString title = cut.mid(2, cut.lastIndexOf(QLatin1Char('|')) - 2);
    QCOMPARE(title.size(), 120);
    QCOMPARE(title.back(), QChar(QChar::ReplacementCharacter));
    QVERIFY(title.startsWith(QString(119, QLatin1Char('b'))));
}

// The calendar comes first, then the id, and a bar inside the id is not escaped. The key is good
// for comparing, but cutting it at its last bar would give the wrong id.
void tst_InviteRecords::storeKey()
{
    Invite invite;
    invite.id = QStringLiteral("e|1");
    invite.calendarId = QStringLiteral("cal");
    QCOMPARE(invite.key(), QStringLiteral("cal|e|1"));
}

// Order matters here, since the lists are compared item by item. The raw value and the word on
// show differ for the third answer: "tentative" is the raw value, "Maybe" the word.
void tst_InviteRecords::rsvpWords()
{
    QCOMPARE(RSVP::allCases(), (QList<RSVP>{RSVP::accepted, RSVP::declined, RSVP::tentative}));
    QStringList words, pasts, symbols, raws;
    for (const RSVP answer : RSVP::allCases()) {
        words << answer.word();
        pasts << answer.past();
        symbols << answer.symbol();
        raws << answer.rawValue();
    }
    QCOMPARE(raws, (QStringList{"accepted", "declined", "tentative"}));
    QCOMPARE(words, (QStringList{"Accept", "Decline", "Maybe"}));
    QCOMPARE(pasts, (QStringList{"Accepted", "Declined", "Answered maybe"}));
    QCOMPARE(symbols,
             (QStringList{"checkmark.circle.fill", "xmark.circle.fill", "questionmark.circle.fill"}));
}

// Reading a raw value is exact: capitals are refused, and so is "maybe", which is the displayed
// word in lower case and not a raw value.
void tst_InviteRecords::rsvpRawValue_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("answer"); // -1: none
    QTest::addRow("accepted") << QStringLiteral("accepted") << int(RSVP::accepted);
    QTest::addRow("declined") << QStringLiteral("declined") << int(RSVP::declined);
    QTest::addRow("tentative") << QStringLiteral("tentative") << int(RSVP::tentative);
    QTest::addRow("capitalised") << QStringLiteral("Accepted") << -1;
    QTest::addRow("maybe") << QStringLiteral("maybe") << -1;
    QTest::addRow("empty") << QString() << -1;
}

void tst_InviteRecords::rsvpRawValue()
{
    QFETCH(QString, raw);
    QFETCH(int, answer);
    const auto read = RSVP::fromRawValue(raw);
    // -1 in the table stands for no answer, which works as long as the RSVP values themselves are
    // zero or more.
    QCOMPARE(read.has_value(), answer >= 0);
    if (read) QCOMPARE(int(read->value()), answer);
}

void tst_InviteRecords::dateReader_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QDateTime>("expected"); // null: no date
    // A date without a time means midnight in the local zone, not in UTC.
    const QDateTime march5 = QDate(2026, 3, 5).startOfDay(Qt::LocalTime);
    QTest::addRow("day text") << QStringLiteral("2026-03-05") << false << march5;
    // With allDay set, only the date part counts: 23:30 and the Z are ignored and the result is
    // the local start of 5 March.
    QTest::addRow("all day ignores the time") << QStringLiteral("2026-03-05T23:30:00Z") << true << march5;
    QTest::addRow("one-digit month and day, all day") << QStringLiteral("2026-3-5") << true << march5;
    QTest::addRow("slashes") << QStringLiteral("2026/03/05") << false << QDateTime();
    QTest::addRow("slashes, all day") << QStringLiteral("2026/03/05") << true << QDateTime();
    QTest::addRow("space for T") << QStringLiteral("2026-03-05 10:00:00Z") << false << QDateTime();
    // A time without Z or an offset names no definite moment, so it is refused instead of being
    // taken as local time.
    QTest::addRow("no zone") << QStringLiteral("2026-03-05T10:00:00") << false << QDateTime();
    QTest::addRow("UTC") << QStringLiteral("2026-03-05T10:00:00Z") << false << utc(2026, 3, 5, 10, 0, 0);
    QTest::addRow("fraction") << QStringLiteral("2026-03-05T10:00:00.250Z") << false
                              << utc(2026, 3, 5, 10, 0, 0).addMSecs(250);
    // 10:00 at two hours ahead of UTC is 08:00 UTC.
    QTest::addRow("offset") << QStringLiteral("2026-03-05T10:00:00+02:00") << false
                            << utc(2026, 3, 5, 8, 0, 0);
    // The month is not checked against 12: month 13 of 2026 counts on to January 2027, which gives
    // 5 January 2027.
    QTest::addRow("month 13 rolls over")
        << QStringLiteral("2026-13-05") << false << QDate(2027, 1, 5).startOfDay(Qt::LocalTime);
    // This text and the two below are ten characters long, just like "2026-03-05", so length alone
    // cannot mark a day text. They fail on their pieces: no dashes, a piece that is not a number,
    // and four numbers instead of three.
    QTest::addRow("ten characters of another kind") << QStringLiteral("abcdefghij") << false << QDateTime();
    QTest::addRow("a piece that is no number") << QStringLiteral("2026-03-xx") << false << QDateTime();
    QTest::addRow("four numbers") << QStringLiteral("2026-3-5-1") << false << QDateTime();
}

void tst_InviteRecords::dateReader()
{
    QFETCH(QString, text);
    QFETCH(bool, allDay);
    QFETCH(QDateTime, expected);
    // New York is five hours behind UTC on that date, so local midnight is 05:00 UTC and a reader
    // that took UTC midnight would be caught.
    ZoneScope zone("America/New_York");
    const auto read = InviteStore::parse(text, allDay);
    QCOMPARE(read.has_value(), expected.isValid());
    if (read) QCOMPARE(read->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
}

void tst_InviteRecords::rowReader_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("series");
    QTest::addColumn<bool>("reply");
    QTest::addColumn<QString>("link"); // empty: none
    // Holds the fields that a row needs to be readable, without the braces, so each table row can
    // append its own fields before closing the object.
    const QByteArray base = R"("id":"e1","calendarId":"c1","start":"2026-03-05T10:00:00Z")";
    QTest::addRow("defaults") << "{" + base + "}"
                              << "Invitation"
                              << "" << false << false << "";
    QTest::addRow("empty title") << "{" + base + R"(,"title":"")" + "}"
                                 << "Invitation"
                                 << "" << false << false << "";
    QTest::addRow("all fields")
        << "{" + base +
               R"(,"title":"Sync","where":"Room 4","series":true,"reply":true,"link":"https://cal.example/e1"})"
        << "Sync"
        << "Room 4" << true << true << "https://cal.example/e1";
    // Only a JSON true counts; the text "true" leaves the flag false. The same strictness applies
    // to needsReconnect in accountsFilter.
    QTest::addRow("reply as text") << "{" + base + R"(,"reply":"true"})"
                                   << "Invitation"
                                   << "" << false << false << "";
    QTest::addRow("title of the wrong type") << "{" + base + R"(,"title":5,"where":7})"
                                             << "Invitation"
                                             << "" << false << false << "";
    // A bad link costs the row only its link: the invitation itself is still read, here and in the
    // next row, where the host is empty.
    QTest::addRow("link of another scheme") << "{" + base + R"x(,"link":"javascript:alert(1)"})x"
                                            << "Invitation"
                                            << "" << false << false << "";
    QTest::addRow("link without host") << "{" + base + R"(,"link":"https:///x"})"
                                       << "Invitation"
                                       << "" << false << false << "";
    QTest::addRow("plain http link") << "{" + base + R"(,"link":"http://cal.example/x"})"
                                     << "Invitation"
                                     << "" << false << false << "http://cal.example/x";
}

void tst_InviteRecords::rowReader()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, title);
    QFETCH(QString, place);
    QFETCH(bool, series);
    QFETCH(bool, reply);
    QFETCH(QString, link);
    const auto invite = InviteWire::invite(jsonObject(row));
    QVERIFY(invite);
    QCOMPARE(invite->id, QStringLiteral("e1"));
    QCOMPARE(invite->calendarId, QStringLiteral("c1"));
    QCOMPARE(invite->start, utc(2026, 3, 5, 10, 0, 0));
    QCOMPARE(invite->title, title);
    QCOMPARE(invite->place, place);
    QCOMPARE(invite->series, series);
    QCOMPARE(invite->reply, reply);
    QCOMPARE(invite->link.has_value(), !link.isEmpty());
    if (invite->link) QCOMPARE(invite->link->toString(), link);
}

// Row b has a start that cannot be read and row c has no calendarId. Each is left out by itself,
// and the others keep their order.
void tst_InviteRecords::unreadableRowsAreDropped()
{
    const auto rows = InviteWire::invites(jsonObject(R"({"invites":[
        {"id":"a","calendarId":"c","start":"2026-03-05T10:00:00Z"},
        {"id":"b","calendarId":"c","start":"next tuesday"},
        {"id":"c","start":"2026-03-05T10:00:00Z"},
        {"id":"d","calendarId":"c","start":"2026-03-06","allDay":true}]})"));
    QVERIFY(rows);
    QStringList ids;
    for (const Invite &invite : *rows)
        ids << invite.id;
    QCOMPARE(ids, (QStringList{"a", "d"}));
    QVERIFY(rows->at(1).allDay);
    // A missing list and a list of the wrong type give no value at all, while an empty array gives
    // a list of size 0. InviteStore depends on the difference: the first ends in failed, the
    // second in ready.
    QVERIFY(!InviteWire::invites(jsonObject(R"({"other":[]})")));
    QVERIFY(!InviteWire::invites(jsonObject(R"({"invites":{}})")));
    QCOMPARE(InviteWire::invites(jsonObject(R"({"invites":[]})"))->size(), 0);
}

// Of the five rows only the first and last have both an account and a JSON true. The accounts are
// read from "extra"; an object without that key gives no value, not an empty list.
void tst_InviteRecords::accountsFilter()
{
    const auto problems = InviteWire::problems(jsonObject(R"({"extra":[
        {"account":"a@example.com","needsReconnect":true},
        {"needsReconnect":true},
        {"account":"b@example.com","needsReconnect":false},
        {"account":"c@example.com","needsReconnect":"true"},
        {"account":"d@example.com","needsReconnect":true}]})"));
    QVERIFY(problems);
    QCOMPARE(*problems, (QList<SyncProblem>{{"a@example.com"}, {"d@example.com"}}));
    QVERIFY(!InviteWire::problems(jsonObject(R"({"accounts":[]})")));
}

void tst_InviteRecords::getOutcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("object");
    QTest::addColumn<bool>("sessionKept");
    QTest::addRow("200 object") << 200 << QByteArray(R"({"invites":[]})") << true << true;
    QTest::addRow("200 not JSON") << 200 << QByteArray("<html>") << false << true;
    QTest::addRow("200 array") << 200 << QByteArray("[1]") << false << true;
    QTest::addRow("401 clears the session") << 401 << QByteArray(R"({"error":"no"})") << false << false;
    // The body is a perfectly good object, yet it is not handed on, because the status is not a
    // success.
    QTest::addRow("500") << 500 << QByteArray(R"({"invites":[]})") << false << true;
}

void tst_InviteRecords::getOutcomes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, object);
    QFETCH(bool, sessionKept);
    WindowWorld world;
    // The session has an hour left, so if it is gone at the end the reply removed it, not its age.
    // Its token differs from the "tok" passed to the GET, which shows that the header carries the
    // argument and not the stored session.
    world.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.nowSeconds() + 3600));
    world.web.on("GET", QStringLiteral("/api/calendar/suite"), FakeReply::json(body, status));
    const InviteWire::Result result = getNow(QStringLiteral("api/calendar/suite"), QStringLiteral("tok"));
    QCOMPARE(result.code, status);
    QCOMPARE(result.json.has_value(), object);
    const auto requests = world.web.requestsTo(QStringLiteral("/api/calendar/suite"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().headers.value("authorization"), QByteArray("Bearer tok"));
    QVERIFY(!requests.first().headers.contains("content-type"));
    QVERIFY(requests.first().body.isEmpty());
    QCOMPARE(HandledSync::KC::read(QStringLiteral("tc.session")).has_value(), sessionKept);
}

void tst_InviteRecords::getDroppedConnectionIsCodeZero()
{
    WindowWorld world;
    world.web.on("GET", QStringLiteral("/api/calendar/accounts"), FakeReply::dropConnection());
    const InviteWire::Result result = getNow(QStringLiteral("api/calendar/accounts"), QStringLiteral("tok"));
    // No HTTP status ever arrived, so the code is 0; callers can tell this from any refusal by the
    // server.
    QCOMPARE(result.code, 0);
    QVERIFY(!result.json);
}

void tst_InviteRecords::getDeadlineIsCodeZero()
{
    WindowWorld world;
    // Shortens the read deadline to 300 ms. It must stay below getNow's own wait, or the test
    // would see -1 instead of 0.
    InviteWire::setTimeoutsForTesting(300, 0);
    QCOMPARE(InviteWire::readTimeout(), 300);
    world.web.on("GET", QStringLiteral("/api/calendar/suite"), FakeReply::noAnswer());
    const InviteWire::Result result = getNow(QStringLiteral("api/calendar/suite"), QStringLiteral("tok"));
    // Zero brings back the built-in deadline. The setting is static, so it is restored before the
    // checks below, which leave the function at the first failure.
    InviteWire::setTimeoutsForTesting(0, 0);
    QCOMPARE(InviteWire::readTimeout(), InviteWire::readTimeoutMs);
    QCOMPARE(result.code, 0);
    QVERIFY(!result.json);
}

QTEST_MAIN(tst_InviteRecords)
#include "tst_InviteRecords.moc"
