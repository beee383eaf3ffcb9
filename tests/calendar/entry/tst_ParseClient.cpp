/*
 * Checks the parse request that goes to the server and how its answer becomes a ParsedEvent.
 * Decoding is tested by handing JSON straight to ParseClient::decode(); the other server tests
 * call ParseClient::parse() against the fake web of a WindowWorld, whose seeded session supplies
 * the bearer token. The result arrives through a callback, so ask() runs the event loop until it
 * has come or the wait is over. A missing session, a bad status, an unreadable body and a timeout
 * all arrive as an empty reading; only a destroyed context object means no callback. The process
 * zone is set before the tests because bare dates and the request's timezone depend on it.
 */
#include "calendar/entry/ParseClient.h"
#include "calendar/shell/WindowTestWorld.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTimeZone>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::FakeReply;
using tessel::test::WindowWorld;

namespace {
const QString parsePath = QStringLiteral("/api/calendar/parse");
// The same zone that initTestCase() sets for the process; the two have to agree for the expected
// local days to match.
const QTimeZone lisbon("Europe/Lisbon");

// Lisbon is at UTC+0 until its clocks change on 29 March 2026, so inLisbon(20, 10) is the same
// instant as 2026-03-20T10:00:00Z.
QDateTime inLisbon(int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), lisbon);
}

// Two fields are needed because an empty reading is a valid answer: `answered` tells it apart from
// a callback that never came.
struct Asked
{
    bool answered = false;
    std::optional<ParsedEvent> reading;
};

// The context decides whether the callback may still run, so it has to stay alive during the wait;
// the callers pass the world's web object.
Asked ask(const QString &text, const QObject *context, int waitMs = tessel::test::mustComeMs)
{
    // Shared with the callback, which may still run after the wait has timed out and this function
    // has returned. A captured reference to a local would dangle then.
    auto asked = std::make_shared<Asked>();
    ParseClient::parse(text, context, [asked](std::optional<ParsedEvent> reading) {
        asked->answered = true;
        asked->reading = reading;
    });
    (void)QTest::qWaitFor([&] { return asked->answered; }, waitMs); // the callers check `answered`
    return *asked;
}

// Text for failure messages. Both times are shown in UTC, so readings made in different zones can
// be compared by eye.
QString show(const std::optional<ParsedEvent> &e)
{
    if (!e) return QStringLiteral("nothing");
    return QStringLiteral("'%1' %2 – %3 allDay %4 place '%5' time %6 date %7 engine %8")
        .arg(e->title, e->start.toUTC().toString(Qt::ISODate), e->end.toUTC().toString(Qt::ISODate))
        .arg(e->allDay)
        .arg(e->place)
        .arg(e->timeAssumed)
        .arg(e->dateAssumed)
        .arg(ParsedEvent::rawValue(e->engine));
}

// The rows of decode_data() vary this answer with replace(), which does nothing when the searched
// text is not found. A change to the spelling here, even a blank after a colon, would leave those
// rows testing the unchanged answer.
const char *const lunchAnswer =
    R"({"ok":true,"engine":"llm","event":{"title":"Lunch","start":"2026-03-13T13:00:00Z",)"
    R"("end":"2026-03-13T14:00:00Z","allDay":false,"where":"Cafe Luz","meridiemAssumed":true,)"
    R"("dateAssumed":false}})";
} // namespace

// The server parse: the request it sends with the window's session, and how it reads the answer.
class tst_ParseClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void decode_data();
    void decode();
    void engineRawValues();
    void withoutTokenNothingIsSent();
    void request();
    void statuses_data();
    void statuses();
    void silentServerGivesNothingAfter4Seconds();
    void goneCallerHearsNothing();
};

// Runs once, before the first data function builds its rows. tzset() makes the C library take up
// the new TZ value.
void tst_ParseClient::initTestCase()
{
    qputenv("TZ", "Europe/Lisbon");
    tzset();
}

void tst_ParseClient::decode_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<ParsedEvent>>("expected");
    // Notes and link are always unset here: none of the tested answers yields them.
    const auto reading = [](const QString &title, const QDateTime &start, const QDateTime &end, bool allDay,
                            const QString &place, bool timeAssumed, bool dateAssumed,
                            ParsedEvent::Engine engine) {
        return std::optional<ParsedEvent>(ParsedEvent{title, start, end, allDay, place, timeAssumed,
                                                      dateAssumed, engine, std::nullopt, std::nullopt});
    };
    const std::optional<ParsedEvent> nothing;
    const QDateTime one = QDateTime(QDate(2026, 3, 13), QTime(13, 0), Qt::UTC);
    const QDateTime two = one.addSecs(3600);
    // Puts the given members behind a valid start and end. The answer names no engine, so rows
    // built with it expect Engine::basic.
    const auto event = [](const QByteArray &members) {
        return QByteArray(
                   R"({"ok":true,"event":{"start":"2026-03-13T13:00:00Z","end":"2026-03-13T14:00:00Z",)") +
               members + "}}";
    };

    // The server's names differ from the fields: "where" becomes the place, "meridiemAssumed"
    // becomes timeAssumed, and the engine "llm" becomes Engine::ai.
    QTest::addRow("full answer") << QByteArray(lunchAnswer)
                                 << reading("Lunch", one, two, false, "Cafe Luz", true, false,
                                            ParsedEvent::Engine::ai);
    QTest::addRow("ok false") << QByteArray(lunchAnswer).replace("\"ok\":true", "\"ok\":false") << nothing;
    // Only the JSON value true counts; the text "true" makes the whole answer unusable, as a
    // missing member does.
    QTest::addRow("ok a text") << QByteArray(lunchAnswer).replace("\"ok\":true", "\"ok\":\"true\"")
                               << nothing;
    QTest::addRow("ok missing") << QByteArray(lunchAnswer).replace("\"ok\":true,", "") << nothing;
    // "llm" is the one engine name here that is not read as basic. Even "rules", which
    // engineFromRaw() knows as an engine of its own, gives basic when the server sends it.
    QTest::addRow("engine rules is basic")
        << QByteArray(lunchAnswer).replace("\"llm\"", "\"rules\"")
        << reading("Lunch", one, two, false, "Cafe Luz", true, false, ParsedEvent::Engine::basic);
    QTest::addRow("engine 3 is basic")
        << QByteArray(lunchAnswer).replace("\"llm\"", "3")
        << reading("Lunch", one, two, false, "Cafe Luz", true, false, ParsedEvent::Engine::basic);
    QTest::addRow("engine absent is basic")
        << event(R"("title":"Lunch")")
        << reading("Lunch", one, two, false, "", false, false, ParsedEvent::Engine::basic);
    QTest::addRow("event not an object") << QByteArray(R"({"ok":true,"event":[1]})") << nothing;
    QTest::addRow("event missing") << QByteArray(R"({"ok":true})") << nothing;
    // An event needs both its start and its end as readable texts. No default is filled in for
    // them, unlike for the title.
    QTest::addRow("start missing") << QByteArray(R"({"ok":true,"event":{"end":"2026-03-13T14:00:00Z"}})")
                                   << nothing;
    QTest::addRow("end not a text") << QByteArray(
                                           R"({"ok":true,"event":{"start":"2026-03-13T13:00:00Z","end":5}})")
                                    << nothing;
    QTest::addRow("unreadable start")
        << QByteArray(R"({"ok":true,"event":{"start":"friday","end":"2026-03-13T14:00:00Z"}})") << nothing;
    // 14:00:00.250 at +01:00 is 13:00:00.250 UTC, so neither the offset nor the milliseconds may
    // get lost. The missing title becomes "New Event".
    QTest::addRow("fractional seconds and an offset")
        << QByteArray(
               R"({"ok":true,"event":{"start":"2026-03-13T14:00:00.250+01:00","end":"2026-03-13T14:00:00Z"}})")
        << reading("New Event", one.addMSecs(250), two, false, "", false, false, ParsedEvent::Engine::basic);
    // An all-day event lasts at least one day, so an end equal to the start moves to the next
    // midnight: the 20th to the 21st.
    QTest::addRow("all day, same start and end")
        << QByteArray(
               R"({"ok":true,"event":{"title":"Trip","start":"2026-03-20","end":"2026-03-20","allDay":true}})")
        << reading("Trip", inLisbon(20), inLisbon(21), true, "", false, false, ParsedEvent::Engine::basic);
    // The clock time and the Z are ignored, and the days are taken in the local zone. The end is
    // exclusive as given: the 22nd stays the 22nd.
    QTest::addRow("all day reads the first ten characters")
        << QByteArray(
               R"({"ok":true,"event":{"start":"2026-03-20T00:00:00Z","end":"2026-03-22T00:00:00Z","allDay":true}})")
        << reading("New Event", inLisbon(20), inLisbon(22), true, "", false, false,
                   ParsedEvent::Engine::basic);
    QTest::addRow("a bare day on a timed answer is that day's start")
        << QByteArray(R"({"ok":true,"event":{"start":"2026-03-20","end":"2026-03-20T10:00:00Z"}})")
        << reading("New Event", inLisbon(20), inLisbon(20, 10), false, "", false, false,
                   ParsedEvent::Engine::basic);
    // A timed event must end after it starts. It is refused rather than stretched, whereas an
    // all-day answer with equal dates is extended.
    QTest::addRow("timed, end equals start")
        << QByteArray(R"({"ok":true,"event":{"start":"2026-03-13T13:00:00Z","end":"2026-03-13T13:00:00Z"}})")
        << nothing;
    QTest::addRow("timed, end before start")
        << QByteArray(R"({"ok":true,"event":{"start":"2026-03-13T13:00:00Z","end":"2026-03-13T12:00:00Z"}})")
        << nothing;
    // Trimming leaves nothing of this title, which then counts as missing.
    QTest::addRow("title of spaces") << event(R"("title":" \t  ")")
                                     << reading("New Event", one, two, false, "", false, false,
                                                ParsedEvent::Engine::basic);
    QTest::addRow("title keeps its case and inner blanks")
        << event(R"("title":"  lunch  with ann ")")
        << reading("lunch  with ann", one, two, false, "", false, false, ParsedEvent::Engine::basic);
    QTest::addRow("title not a text")
        << event(R"("title":12)")
        << reading("New Event", one, two, false, "", false, false, ParsedEvent::Engine::basic);
    // The wrong types do not spoil the answer; each one falls back on its own. The event stays
    // timed because "allDay" is a text, and the number in "where" gives an empty place.
    QTest::addRow("flags given as texts count as false")
        << event(R"("meridiemAssumed":"true","dateAssumed":"true","allDay":"true","where":7)")
        << reading("New Event", one, two, false, "", false, false, ParsedEvent::Engine::basic);
    QTest::addRow("date assumed") << event(R"("dateAssumed":true)")
                                  << reading("New Event", one, two, false, "", false, true,
                                             ParsedEvent::Engine::basic);
}

void tst_ParseClient::decode()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<ParsedEvent>, expected);
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // A mistyped literal would otherwise turn into an empty object, and the rows that expect
    // nothing would pass without testing what they name.
    QVERIFY2(document.isObject(), json.constData());
    const std::optional<ParsedEvent> got = ParseClient::decode(document.object());
    QVERIFY2(got == expected, qPrintable(show(got) + QStringLiteral(" wanted ") + show(expected)));
}

void tst_ParseClient::engineRawValues()
{
    QCOMPARE(ParsedEvent::engineFromRaw(QStringLiteral("ai")), ParsedEvent::Engine::ai);
    QCOMPARE(ParsedEvent::engineFromRaw(QStringLiteral("basic")), ParsedEvent::Engine::basic);
    QCOMPARE(ParsedEvent::engineFromRaw(QStringLiteral("rules")), ParsedEvent::Engine::rules);
    QCOMPARE(ParsedEvent::engineFromRaw(QStringLiteral("template")), ParsedEvent::Engine::template_);
    // "llm" is the server's word and is translated in decode(); it is not one of the raw values.
    // The match is also case-sensitive, as "AI" shows.
    QCOMPARE(ParsedEvent::engineFromRaw(QStringLiteral("llm")), std::nullopt);
    QCOMPARE(ParsedEvent::engineFromRaw(QStringLiteral("AI")), std::nullopt);
    QCOMPARE(ParsedEvent::engineFromRaw(QString()), std::nullopt);

    // Built with the first eight fields: no notes, no link. Differing only in timeAssumed: not equal.
    const ParsedEvent a{"Lunch",
                        QDateTime(QDate(2026, 3, 13), QTime(13, 0), Qt::UTC),
                        QDateTime(QDate(2026, 3, 13), QTime(14, 0), Qt::UTC),
                        false,
                        "",
                        false,
                        false,
                        ParsedEvent::Engine::rules};
    QCOMPARE(a.notes, std::nullopt);
    QCOMPARE(a.url, std::nullopt);
    ParsedEvent b = a;
    QVERIFY(a == b);
    b.timeAssumed = true;
    QVERIFY(!(a == b));
    // Dates compare as instants.
    ParsedEvent c = a;
    // Paris is at UTC+1 on that date, so 14:00 there is the 13:00 UTC of the original.
    c.start = QDateTime(QDate(2026, 3, 13), QTime(14, 0), QTimeZone("Europe/Paris"));
    QVERIFY(a == c);
}

// Without a session the caller still gets its callback, with an empty reading, although the fake
// server has a good answer ready.
void tst_ParseClient::withoutTokenNothingIsSent()
{
    WindowWorld world; // no keyring, no session
    world.web.on("POST", parsePath, FakeReply::json(lunchAnswer));
    const Asked asked = ask(QStringLiteral("lunch friday"), &world.web);
    QVERIFY(asked.answered);
    QCOMPARE(asked.reading, std::nullopt);
    // Leaves time for a request sent after the callback to show up before the list is checked.
    QTest::qWait(50);
    QVERIFY(world.web.requestsTo(parsePath).isEmpty());
}

void tst_ParseClient::request()
{
    WindowWorld world;
    // The expiry is counted from the world's own clock, so the session has an hour left for this
    // test.
    world.seedSession(QStringLiteral("sess-1"), HandledSync::expiryText(world.nowSeconds() + 3600));
    world.web.on("POST", parsePath, FakeReply::json(lunchAnswer));
    const Asked asked = ask(QStringLiteral("  Lunch friday at 1pm "), &world.web);
    QVERIFY(asked.answered);
    QVERIFY(asked.reading);
    QCOMPARE(asked.reading->title, QStringLiteral("Lunch"));
    QCOMPARE(asked.reading->engine, ParsedEvent::Engine::ai);

    const auto sent = world.web.requestsTo(parsePath);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().method, QByteArray("POST"));
    // The token is the one seeded above, which shows that the request uses the window's session.
    QCOMPARE(sent.first().headers.value("authorization"), QByteArray("Bearer sess-1"));
    QCOMPARE(sent.first().headers.value("content-type"), QByteArray("application/json"));
    // Exactly two members: the text as given, untrimmed, and the system zone.
    QCOMPARE(QJsonDocument::fromJson(sent.first().body).object(),
             (QJsonObject{{"text", "  Lunch friday at 1pm "}, {"timezone", "Europe/Lisbon"}}));
}

void tst_ParseClient::statuses_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("read");
    QTest::addRow("200") << 200 << QByteArray(lunchAnswer) << true;
    // The body is a perfectly good answer, so only the status can make the reading empty. The 401
    // row works in the same way.
    QTest::addRow("500 with a valid body") << 500 << QByteArray(lunchAnswer) << false;
    QTest::addRow("401 leaves the session") << 401 << QByteArray(lunchAnswer) << false;
    // The last three rows have a good status and fail at successive steps: the body does not
    // parse, its top level is no object, and "ok" is false.
    QTest::addRow("200, not JSON") << 200 << QByteArray("<html>") << false;
    QTest::addRow("200, a JSON array") << 200 << QByteArray("[1,2]") << false;
    QTest::addRow("200, ok false") << 200 << QByteArray(R"({"ok":false})") << false;
}

void tst_ParseClient::statuses()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, read);
    WindowWorld world;
    world.seedSession(QStringLiteral("sess-2"), HandledSync::expiryText(world.nowSeconds() + 3600));
    world.web.on("POST", parsePath, FakeReply::json(body, status));
    const Asked asked = ask(QStringLiteral("lunch"), &world.web);
    QVERIFY(asked.answered);
    QCOMPARE(asked.reading.has_value(), read);
    // A failed answer is not followed by a second attempt.
    QCOMPARE(world.web.requestsTo(parsePath).size(), 1);
    // The server parse never clears the window's session.
    QCOMPARE(HandledSync::KC::read(QStringLiteral("tc.session")), QStringLiteral("sess-2"));
}

void tst_ParseClient::silentServerGivesNothingAfter4Seconds()
{
    WindowWorld world;
    world.seedSession(QStringLiteral("sess-3"), HandledSync::expiryText(world.nowSeconds() + 3600));
    world.web.on("POST", parsePath, FakeReply::noAnswer());
    QElapsedTimer waited;
    waited.start();
    // The wait inside ask() has to be longer than the client's own timeout; otherwise `answered`
    // would still be false when it returns.
    const Asked asked = ask(QStringLiteral("lunch"), &world.web);
    QVERIFY(asked.answered);
    QCOMPARE(asked.reading, std::nullopt);
    // Not before the 4-second budget is spent.
    QVERIFY2(waited.elapsed() >= ParseClient::wholeTimeoutMs - 100,
             qPrintable(QString::number(waited.elapsed())));
}

void tst_ParseClient::goneCallerHearsNothing()
{
    WindowWorld world;
    world.seedSession(QStringLiteral("sess-4"), HandledSync::expiryText(world.nowSeconds() + 3600));
    // The delay keeps the answer on its way long enough for the caller to be destroyed in between.
    FakeReply slow = FakeReply::json(lunchAnswer);
    slow.delayMs = 300;
    world.web.on("POST", parsePath, slow);
    auto caller = std::make_unique<QObject>();
    bool answered = false;
    ParseClient::parse(QStringLiteral("lunch"), caller.get(),
                       [&](std::optional<ParsedEvent>) { answered = true; });
    // Makes sure that the request has left before the caller goes, so this half covers an answer
    // that arrives for a destroyed context.
    QVERIFY(world.web.waitForRequests(1));
    caller.reset();
    // Longer than the 300 ms delay, so the answer has had its chance to arrive by the time of the
    // check.
    QTest::qWait(800);
    QVERIFY(!answered);

    // Gone before the session token came back: nothing is sent and nothing answered.
    auto early = std::make_unique<QObject>();
    ParseClient::parse(QStringLiteral("lunch"), early.get(),
                       [&](std::optional<ParsedEvent>) { answered = true; });
    // No event loop has run since parse() returned, so anything it left for later now finds its
    // context gone.
    early.reset();
    QTest::qWait(300);
    QVERIFY(!answered);
}

// The application object made here provides the event loop that the replies, timers and waits in
// these tests run on.
QTEST_GUILESS_MAIN(tst_ParseClient)
#include "tst_ParseClient.moc"
