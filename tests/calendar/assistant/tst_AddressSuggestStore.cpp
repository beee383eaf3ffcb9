// The address-suggestion store with an injected clock, a fake place search on 127.0.0.1 and the
// calendar's side of a pass played by the test: when a lookup runs and what it keeps, what a pass
// writes, skips and counts, and what is stored across launches.

#include "calendar/assistant/AddressSuggestStore.h"
#include "calendar/store/CalendarStore.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tessel;
using namespace tessel::calendar;
using namespace tessel::test;
using AddressSuggest::Suggestion;

namespace {
// The test's "now": 2026-12-10 12:00 UTC, more than three days after both fix dates.
const QDateTime storeNow(QDate(2026, 12, 10), QTime(12, 0), QTimeZone::utc());

// A whole JSON array with one "[" at the front and one "]" at the end. suggestionRules relies on
// that: it turns the "]" into "," and appends a copy without its first character, which gives a
// valid array of two equal candidates.
const QByteArray storeOneCandidate =
    R"([{"name":"Harbor Grill","lat":"45.5","lon":"-122.6","address":{"house_number":"8","road":"Oak Rd","city":"Portland","state":"OR"}}])";

// Builds a one-hour occurrence that starts whole days after storeNow, by default at 2026-12-11
// 12:00 UTC. The start is tied to storeNow and not to m_now, so a test that moves the clock on by
// an hour or two still has the event ahead of it.
Occurrence storeEvent(const QString &id, const std::optional<QString> &place, int day = 1)
{
    Occurrence o;
    // The occurrence id differs from the event id on purpose. The tests expect keys such as
    // "e1|harbor grill", so a store that keyed by the occurrence id would fail them.
    o.id = id + QStringLiteral("|x");
    o.eventID = id;
    o.title = QStringLiteral("Dinner");
    o.location = place;
    o.start = storeNow.addDays(day);
    o.end = o.start.addSecs(3600);
    return o;
}

// The calendar's side of a pass: the occurrences, their events, and the writes it was asked for.
struct StoreCalendar
{
    // The order of this list is the order in which a pass is handed the occurrences, which
    // aPassStopsAfter25Lookups depends on.
    QList<Occurrence> list;
    QHash<QString, EventRecord> events;
    QStringList written;
    // Makes the write callback return false without recording anything.
    bool refuse = false;
    bool full = true;
};
} // namespace

class tst_AddressSuggestStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keepsOrLooksAgain_data();
    void keepsOrLooksAgain();
    void aFailedSearchStoresNothing();
    void suggestionRules();
    void keysRoundTrip();
    void aResultMissingAKeyLoadsEmpty();
    void dismissalsKeepTheNewest500();
    void autoSwitch_data();
    void autoSwitch();
    void passesAtMostHourly();
    void aPassStopsAfter25Lookups();
    void ownNotesWinWithoutASearch();
    void guestsSeriesAndReadOnlyAreNeverLookedUp();
    void aRefusedWriteIsTriedAgain();
    void countsOncePerPassThatWrote();

private:
    void install();
    void pass();
    void lookup(const Occurrence &o, bool expectRan);
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeServer> m_places;
    // The override calls back into m_now at every reading, so a test moves time just by assigning
    // m_now.
    std::unique_ptr<Clock::Override> m_clock;
    std::unique_ptr<CalendarStore> m_calendarStore;
    std::unique_ptr<AddressSuggestStore> m_store;
    QDateTime m_now;
    // The installed callbacks hold a pointer to this member, so tests may change its contents at
    // any point but the object itself has to stay where it is.
    StoreCalendar m_calendar;
};

// Runs before every test and every data row. The temporary home, the server address and the clock
// are in place before either store is built, so neither can start from the real settings, service
// or time.
void tst_AddressSuggestStore::init()
{
    m_home = std::make_unique<TempHome>();
    m_places = std::make_unique<FakeServer>();
    qputenv("TESSEL_PLACES_URL", m_places->baseUrl().toUtf8());
    m_now = storeNow;
    m_clock = std::make_unique<Clock::Override>([this] { return m_now; });
    m_calendarStore = std::make_unique<CalendarStore>();
    m_store = std::make_unique<AddressSuggestStore>();
    // Gives the store no value for "here", so no expected result depends on one.
    m_store->setHere([] { return std::nullopt; });
    // QTest uses one object for all tests, so events, writes and switches left by the previous one
    // have to be emptied here. Assigning keeps the member's address.
    m_calendar = {};
    install();
}

// Takes things down in the reverse of init: the stores go first, while the clock, the server and
// the home they were built on still exist.
void tst_AddressSuggestStore::cleanup()
{
    m_store.reset();
    m_calendarStore.reset();
    m_clock.reset();
    qunsetenv("TESSEL_PLACES_URL");
    m_places.reset();
    m_home.reset();
}

// Plays the calendar with five callbacks. setCalendar is static and so belongs to the class rather
// than to m_store; init calls this again for each test. The callbacks read m_calendar when they
// are called, which lets a test add events or set refuse after this has run.
void tst_AddressSuggestStore::install()
{
    AddressSuggestStore::Calendar calendar;
    StoreCalendar *c = &m_calendar;
    calendar.object = [](CalendarStore &store) -> QObject * { return &store; };
    calendar.fullAccess = [c](CalendarStore &) { return c->full; };
    // Ignores the requested time range and hands over the whole list. done is called before this
    // returns, so a pass gets its items within the same call.
    calendar.items = [c](CalendarStore &, const QDateTime &, const QDateTime &,
                         std::function<void(AddressSuggestStore::Items)> done) {
        AddressSuggestStore::Items items;
        items.occurrences = c->list;
        // An occurrence with no entry in the hash gives nullopt, which is how a test plays an
        // event that can't be found.
        items.events = [c](const Occurrence &o) -> std::optional<EventRecord> {
            if (!c->events.contains(o.eventID)) return std::nullopt;
            return c->events.value(o.eventID);
        };
        done(items);
    };
    // Records a write as "eventID=address", for example "e1=Blue Fern, 12 Main St", and leaves out
    // the coordinates. Returning false tells the pass that the calendar refused.
    calendar.write = [c](CalendarStore &, const Occurrence &o, const std::optional<EventRecord> &,
                         const QString &address, std::optional<double>, std::optional<double>) {
        if (c->refuse) return false;
        c->written.append(o.eventID + QStringLiteral("=") + address);
        return true;
    };
    AddressSuggestStore::setCalendar(std::move(calendar));
}

// Adds an own event with no guests to the calendar's side.
static void storeOwn(StoreCalendar &c, const Occurrence &o, const QString &notes = {})
{
    c.list.append(o);
    // Attendees, recurrence and the read-only flag keep their defaults here. A test that needs one
    // of them sets it in the events hash afterwards.
    EventRecord e;
    e.eventID = o.eventID;
    e.calendar.id = QStringLiteral("work");
    e.notes = notes;
    e.start = o.start;
    c.events.insert(o.eventID, e);
}

// Runs one automatic pass and waits for its callback. The callback is expected even when the pass
// does nothing, because it is switched off, too early or without full access; otherwise the tests
// of those cases would time out here.
void tst_AddressSuggestStore::pass()
{
    bool done = false;
    m_store->autoFill(*m_calendarStore, [&] { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
}

void tst_AddressSuggestStore::lookup(const Occurrence &o, bool expectRan)
{
    // Empty until the callback comes, so "not called yet" is not mistaken for "called with false".
    // False covers two cases: a stored result was kept, as in keepsOrLooksAgain, or the search
    // failed, as in aFailedSearchStoresNothing.
    std::optional<bool> ran;
    m_store->load(o, [&](bool r) { ran = r; });
    QTRY_VERIFY_WITH_TIMEOUT(ran.has_value(), 15000);
    QCOMPARE(*ran, expectRan);
}

// Each row is one stored result and whether a lookup must search again. A "map" address at 0.96 is
// searched again if it is older than primaryFixAt, while one at 0.9 or from "ai" is kept. An empty
// address is searched again from an age of 259,200 s, which is 3 × 86,400 s or three days. Both
// limits are tested on either side: a result made exactly at the fix is kept, and one exactly
// three days old is not.
void tst_AddressSuggestStore::keepsOrLooksAgain_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("address");
    QTest::addColumn<double>("confidence");
    QTest::addColumn<double>("at");
    QTest::addColumn<bool>("looks");
    // Times are plain seconds here, so an age in seconds can be subtracted directly.
    const double t = dateT(storeNow);
    constexpr double primaryFix = AddressSuggestStore::primaryFixAt;
    constexpr double pickFix = AddressSuggestStore::pickFixAt;
    QTest::newRow("map 0.96 made before the fix") << "map"
                                                  << "1 Main St" << 0.96 << primaryFix - 1 << true;
    QTest::newRow("map 0.96 made at the fix") << "map"
                                              << "1 Main St" << 0.96 << primaryFix << false;
    QTest::newRow("map 0.9 made before the fix") << "map"
                                                 << "1 Main St" << 0.9 << primaryFix - 1 << false;
    QTest::newRow("ai is kept") << "ai"
                                << "1 Main St" << 0.96 << pickFix - 10 << false;
    QTest::newRow("nothing found, 259,199 s old") << "map"
                                                  << "" << 0.0 << t - 259199 << false;
    QTest::newRow("nothing found, 259,200 s old") << "map"
                                                  << "" << 0.0 << t - 259200 << true;
    QTest::newRow("nothing found before the pick fix") << "map"
                                                       << "" << 0.0 << pickFix - 1 << true;
}

void tst_AddressSuggestStore::keepsOrLooksAgain()
{
    QFETCH(QString, source);
    QFETCH(QString, address);
    QFETCH(double, confidence);
    QFETCH(double, at);
    QFETCH(bool, looks);
    // Keeps the clock from standing before the stored result, whatever dates the two fix constants
    // hold, so no row has a negative age.
    m_now = dateFromT(std::max(at, dateT(storeNow)));
    // The cache is keyed by the simplified place name, so "Harbor Grill" has to be stored as
    // "harbor grill" to be found. The last field is the time the result was made.
    const QJsonObject stored{
        {"harbor grill", Suggestion{"", address, confidence, source, 0, 0, at}.toJson()}};
    Defaults::standard().setValue(AddressSuggestStore::cacheKey, QJsonDocument(stored).toJson());
    // init has already built the store, so settings written afterwards are seen only through
    // reload.
    m_store->reload();
    // An empty array is a successful search that found nothing, unlike the 502 in
    // aFailedSearchStoresNothing.
    m_places->on("GET", "/search", FakeReply::json("[]"));
    lookup(storeEvent("e1", QStringLiteral("Harbor Grill")), looks);
    QCOMPARE(m_places->requestsTo("/search").size(), looks ? 1 : 0);
    // The new outcome replaces the old entry even if that held an address: the place now has an
    // empty result stamped with the current time.
    if (looks) QCOMPARE(m_store->byPlace().value("harbor grill"), Suggestion::none(dateT(m_now)));
}

// A failed search must not be remembered as "nothing found", since that would hold back the next
// search for three days. The place must also leave inFlight, and the cache key must not be written
// at all.
void tst_AddressSuggestStore::aFailedSearchStoresNothing()
{
    m_places->on("GET", "/search", FakeReply::json("oops", 502));
    lookup(storeEvent("e1", QStringLiteral("Harbor Grill")), false);
    QVERIFY(m_store->byPlace().isEmpty());
    QVERIFY(m_store->inFlight().isEmpty());
    QVERIFY(!Defaults::standard().contains(AddressSuggestStore::cacheKey));
}

void tst_AddressSuggestStore::suggestionRules()
{
    // A single equal name that the worldwide search finds twice: a "map" pick, 0.96.
    m_places->onSequence(
        "GET", "/search",
        {FakeReply::json(storeOneCandidate),
         FakeReply::json(QByteArray(storeOneCandidate).replace("]", ",") + storeOneCandidate.mid(1))});
    const Occurrence first = storeEvent("e1", QStringLiteral("Harbor Grill"));
    // Differs from the first place in case, spacing and punctuation but gives the same key,
    // "harbor grill". The one lookup below therefore serves both events.
    const Occurrence second = storeEvent("e2", QStringLiteral("harbor  grill!"));
    lookup(first, true);
    const Suggestion found = m_store->byPlace().value("harbor grill");
    QCOMPARE(found.source, QStringLiteral("map"));
    QCOMPARE(found.confidence, 0.96);
    // Put together from the candidate's parts: house number and road, then city, then state.
    QCOMPARE(found.address, QStringLiteral("8 Oak Rd, Portland, OR"));
    QVERIFY(Usage::recorded().contains(QStringLiteral("event.address")));
    // value_or turns a missing suggestion into a blank one, so the comparison fails with a message
    // instead of reading an empty optional.
    QCOMPARE(m_store->suggestion(first).value_or(Suggestion{}), found);
    QCOMPARE(m_store->suggestion(second).value_or(Suggestion{}), found);

    // Dismissed for one event, not for another with the same place.
    QSignalSpy changed(m_store.get(), &AddressSuggestStore::changed);
    m_store->dismiss(first);
    QCOMPARE(changed.size(), 1);
    QVERIFY(!m_store->suggestion(first));
    QCOMPARE(m_store->suggestion(second).value_or(Suggestion{}), found);
    // The same event at another place asks again.
    Occurrence moved = first;
    // A dismissal is keyed by event id and place key together. Changing the place of e1 gives a
    // second key, and the first one stays stored beside it.
    moved.location = QStringLiteral("Blue Fern");
    m_store->dismiss(moved);
    QVERIFY(m_store->dismissed().contains("e1|harbor grill"));
    QVERIFY(m_store->dismissed().contains("e1|blue fern"));

    // A full street address is never a suggestion, whatever is stored.
    QVERIFY(!m_store->suggestion(storeEvent("e3", QStringLiteral("8 Oak Rd, Portland, OR"))));
}

// Fills the three stored collections through one store and reads them back through another built
// afterwards. There is no save step, so every change has to reach the settings at once.
void tst_AddressSuggestStore::keysRoundTrip()
{
    m_places->on("GET", "/search", FakeReply::json("[]"));
    lookup(storeEvent("e1", QStringLiteral("Harbor Grill")), true);
    m_store->dismiss(storeEvent("e2", QStringLiteral("Blue Fern")));
    // The applied entry keeps the place text as given, "Canteen 2", whereas dismissals use the
    // simplified lower-case key.
    m_store->markApplied("e3", "Canteen 2");
    AddressSuggestStore again;
    QCOMPARE(again.byPlace(), m_store->byPlace());
    QCOMPARE(again.dismissed(), (QSet<QString>{"e2|blue fern"}));
    QCOMPARE(again.applied(), (QHash<QString, QString>{{"e3", "Canteen 2"}}));
    // Pins the stored type: the cache is JSON bytes, not a string or a map.
    QCOMPARE(Defaults::standard().value(AddressSuggestStore::cacheKey).typeId(), QMetaType::QByteArray);
    again.clearApplied("e3");
    // A third store, built after the removal, shows that clearing is written to the settings too
    // and not just dropped from memory.
    QVERIFY(AddressSuggestStore().applied().isEmpty());
}

// Loading is all or nothing. Entry "a" is complete, yet the missing "lon" in "b" empties the whole
// cache, and one applied value that is a number instead of text empties the applied map.
void tst_AddressSuggestStore::aResultMissingAKeyLoadsEmpty()
{
    QJsonObject partial = Suggestion{"A", "1 Main St", 0.9, "map", 0, 0, 1}.toJson();
    partial.remove("lon");
    const QJsonObject stored{{"a", Suggestion{"B", "2 Main St", 0.9, "map", 0, 0, 1}.toJson()},
                             {"b", partial}};
    Defaults::standard().setValue(AddressSuggestStore::cacheKey, QJsonDocument(stored).toJson());
    Defaults::standard().setValue(AddressSuggestStore::appliedKey, QVariantMap{{"e1", 5}});
    m_store->reload();
    QVERIFY(m_store->byPlace().isEmpty());
    QVERIFY(m_store->applied().isEmpty());
}

// Dismisses e0 to e501, which is 502 keys. The list is stored oldest first and cut at the front,
// so e0 and e1 drop out and e2 becomes the first of the 500 left.
void tst_AddressSuggestStore::dismissalsKeepTheNewest500()
{
    for (int i = 0; i < 502; ++i)
        m_store->dismiss(storeEvent(QStringLiteral("e%1").arg(i), QStringLiteral("Blue Fern")));
    const QStringList stored = *Defaults::standard().stringArrayValue(AddressSuggestStore::dismissedKey);
    QCOMPARE(stored.size(), 500);
    QCOMPARE(stored.first(), QStringLiteral("e2|blue fern"));
    QCOMPARE(stored.last(), QStringLiteral("e501|blue fern"));
}

// Only a real Boolean false switches passes off. An absent value, or one of another type such as
// the text "no", counts as on.
void tst_AddressSuggestStore::autoSwitch_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("runs");
    QTest::newRow("absent") << QVariant() << true;
    QTest::newRow("on") << QVariant(true) << true;
    QTest::newRow("not a Boolean") << QVariant(QStringLiteral("no")) << true;
    QTest::newRow("off") << QVariant(false) << false;
}

void tst_AddressSuggestStore::autoSwitch()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, runs);
    Defaults::standard().setValue(AddressSuggestStore::autoKey, stored);
    m_places->on("GET", "/search", FakeReply::json("[]"));
    storeOwn(m_calendar, storeEvent("e1", QStringLiteral("Harbor Grill")));
    // The address is in this event's notes, so it is written without a search. The other event has
    // no notes and accounts for the single search, so one pass shows both paths.
    storeOwn(m_calendar, storeEvent("e2", QStringLiteral("Blue Fern")), "Meet at 12 Main St, Salem, MA");
    pass();
    QCOMPARE(m_places->requestsTo("/search").size(), runs ? 1 : 0);
    QCOMPARE(m_calendar.written, runs ? QStringList{"e2=Blue Fern, 12 Main St, Salem, MA"} : QStringList{});
}

void tst_AddressSuggestStore::passesAtMostHourly()
{
    storeOwn(m_calendar, storeEvent("e1", QStringLiteral("Blue Fern")), "12 Main St");
    pass();
    QCOMPARE(m_calendar.written.size(), 1);
    // Without this the event would be skipped as already applied, and a missing second write would
    // say nothing about the hourly limit.
    m_store->clearApplied("e1");
    m_now = m_now.addSecs(600);
    pass();
    QCOMPARE(m_calendar.written.size(), 1);
    // Exactly an hour is still too early; the pass runs one second later. The hour counts from the
    // last pass that ran, at storeNow. If the skipped attempt at 600 s had been stamped, the one
    // at 3,601 s would be refused as well.
    m_now = storeNow.addSecs(3600);
    pass();
    QCOMPARE(m_calendar.written.size(), 1);
    m_now = storeNow.addSecs(3601);
    pass();
    QCOMPARE(m_calendar.written.size(), 2);
    QCOMPARE(m_store->lastAutoPass(), dateT(m_now));
}

// The places run from "a" to "z", 26 in all. The 25 lookups reach "y", so "z" is not searched. The
// pass then ends altogether: the last event could be filled from its notes without a search, yet
// nothing is written for it.
void tst_AddressSuggestStore::aPassStopsAfter25Lookups()
{
    m_places->on("GET", "/search", FakeReply::json("[]"));
    // A stored result keeps the first place from counting as a lookup.
    const QJsonObject stored{{"kept place", Suggestion::none(dateT(storeNow)).toJson()}};
    Defaults::standard().setValue(AddressSuggestStore::cacheKey, QJsonDocument(stored).toJson());
    m_store->reload();
    // Comes first in the list. If it counted as a lookup, the limit would be reached one place
    // sooner and only 24 requests would arrive.
    storeOwn(m_calendar, storeEvent("kept", QStringLiteral("Kept Place")));
    for (int i = 0; i < 26; ++i)
        storeOwn(m_calendar, storeEvent(QStringLiteral("e%1").arg(i),
                                        QStringLiteral("Vague Place %1").arg(QChar('a' + i))));
    storeOwn(m_calendar, storeEvent("notes", QStringLiteral("Blue Fern")), "12 Main St");
    pass();
    QCOMPARE(m_places->requestsTo("/search").size(), 25);
    QVERIFY(!m_store->byPlace().contains("vague place z"));
    QVERIFY(m_calendar.written.isEmpty());
}

void tst_AddressSuggestStore::ownNotesWinWithoutASearch()
{
    // The search would offer 8 Oak Rd, so the address that gets written shows which source was
    // used.
    m_places->on("GET", "/search", FakeReply::json(storeOneCandidate));
    Occurrence o = storeEvent("e1", QStringLiteral("Harbor Grill"));
    // The address spans two indented lines below a heading. The pass drops "Our table:", trims the
    // lines and joins them with a comma, then puts the place name in front.
    storeOwn(m_calendar, o, "Our table:\n 99 Pine St\n Portland, OR 97204\n");
    pass();
    QCOMPARE(m_calendar.written, QStringList{"e1=Harbor Grill, 99 Pine St, Portland, OR 97204"});
    QCOMPARE(m_places->requestsTo("/search").size(), 0);
    // An address taken from notes belongs to this one event, so it does not enter the cache shared
    // by place name.
    QVERIFY(m_store->byPlace().isEmpty());
    // What is remembered is the place as it read before the address was added.
    QCOMPARE(m_store->applied().value("e1"), QStringLiteral("Harbor Grill"));
}

// Three of the events have a usable address in their notes, so they would be written if they were
// not ruled out. That separates "not eligible" from "nothing to write".
void tst_AddressSuggestStore::guestsSeriesAndReadOnlyAreNeverLookedUp()
{
    m_places->on("GET", "/search", FakeReply::json("[]"));
    const QString notes = QStringLiteral("12 Main St");
    storeOwn(m_calendar, storeEvent("guests", QStringLiteral("Place A")), notes);
    // The record has to exist already: operator[] on the hash would otherwise insert a blank one
    // under this id.
    m_calendar.events["guests"].attendees.append(Participant{"Bo", "mailto:bo@example.com", {}, false});
    storeOwn(m_calendar, storeEvent("series", QStringLiteral("Place B")), notes);
    m_calendar.events["series"].hasRecurrence = true;
    storeOwn(m_calendar, storeEvent("team", QStringLiteral("Place C")), notes);
    m_calendar.events["team"].calendar.readOnly = true;
    m_calendar.list.append(storeEvent("gone", QStringLiteral("Place D"))); // no event behind it
    pass();
    QVERIFY(m_calendar.written.isEmpty());
    QCOMPARE(m_places->requestsTo("/search").size(), 0);
}

// A refused write must not mark the event as applied, or later passes would skip it for good.
void tst_AddressSuggestStore::aRefusedWriteIsTriedAgain()
{
    storeOwn(m_calendar, storeEvent("e1", QStringLiteral("Blue Fern")), "12 Main St");
    m_calendar.refuse = true;
    pass();
    QVERIFY(m_store->applied().isEmpty());
    m_calendar.refuse = false;
    // Moves past the hourly limit, so the second attempt is not held back by the time of the
    // first.
    m_now = m_now.addSecs(3601);
    pass();
    QCOMPARE(m_calendar.written, QStringList{"e1=Blue Fern, 12 Main St"});
    QVERIFY(m_store->applied().contains("e1"));
}

void tst_AddressSuggestStore::countsOncePerPassThatWrote()
{
    const auto counted = [] { return Usage::recorded().count(QStringLiteral("event.address.auto")); };
    // Taken as a baseline, so the checks below measure what this test adds and not what was
    // recorded before it.
    const qsizetype before = counted();
    for (int i = 0; i < 3; ++i)
        storeOwn(m_calendar, storeEvent(QStringLiteral("e%1").arg(i), QStringLiteral("Blue Fern %1").arg(i)),
                 "12 Main St");
    pass();
    QCOMPARE(m_calendar.written.size(), 3);
    // Three writes in one pass add a single count.
    QCOMPARE(counted(), before + 1);
    m_now = m_now.addSecs(3601);
    pass(); // every event is applied: nothing written, nothing counted
    QCOMPARE(m_calendar.written.size(), 3);
    QCOMPARE(counted(), before + 1);
    // Without full access nothing happens at all.
    m_calendar.full = false;
    // Two more hours rule out the hourly limit as the reason why nothing happens.
    m_now = m_now.addSecs(7200);
    const double last = m_store->lastAutoPass();
    pass();
    // A pass without full access leaves the time stamp alone, so it doesn't use up the hour.
    QCOMPARE(m_store->lastAutoPass(), last);
}

QTEST_MAIN(tst_AddressSuggestStore)
#include "tst_AddressSuggestStore.moc"
