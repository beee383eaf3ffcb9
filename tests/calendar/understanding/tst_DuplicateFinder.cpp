/*
 * Drives the duplicate finder through scans of made-up occurrences while a fake web service
 * records each question and plays back a set reply. A typical test builds its world first, sets
 * the reply, makes a finder, scans at a fixed time, waits for the request to finish, then checks
 * the offered pairs, the recorded requests and the stored maps. The stored maps, hidden events,
 * folded copies and the notice are shared by every finder in the process, which is how a second
 * finder can stand for a restart. Scans are given their time, so day limits and window edges don't
 * depend on the real clock.
 */
#include "DuplicateFixtures.h"
#include "calendar/alerts/HandledSync.h"
#include "calendar/model/FixtureSwitch.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/shell/DuplicatesWiring.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/WindowTestWorld.h"
#include "calendar/understanding/Duplicates.h"
#include "calendar/understanding/FoldedCopies.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Defaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <ctime>
#include <memory>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::at;
using tessel::test::dupe;
using tessel::test::FakeReply;
using tessel::test::RecordedRequest;

namespace {
// Used both to set the fake service's reply and to pick out the recorded requests, so the two
// can't drift apart.
const QString verdictPath = QStringLiteral("/api/calendar/duplicates");

// Two occurrences the rules pair without being sure ("Roadmap alpha" and "Roadmap gamma": one word of
// three in common), `days` after the meeting day, their ids numbered by `n`.
QList<Occurrence> unsurePair(int n, int days = 0)
{
    // The two sides start together but end at 10:00 and 9:45, and sit on different calendars. With
    // n = 1 the event ids are u1a and u1b, and the tests expect the pair id "u1a|u1b".
    const QString number = QString::number(n);
    return {dupe(QStringLiteral("u") + number + QStringLiteral("a"),
                 QStringLiteral("Roadmap alpha ") + number, at(9, 0, 0, days), at(10, 0, 0, days)),
            dupe(QStringLiteral("u") + number + QStringLiteral("b"),
                 QStringLiteral("Roadmap gamma ") + number, at(9, 0, 0, days), at(9, 45, 0, days),
                 QStringLiteral("home"))};
}

// The invitation on "Work" and its hold on "home": a sure pair.
QList<Occurrence> surePair(int days = 0)
{
    // The invitation comes first here, yet the pair's id is expected as "hold|inv": the order of
    // the input doesn't set the order of the ids.
    return {test::invitation(days), test::hold(days, QStringLiteral("home"))};
}

// Builds a reply such as {"verdicts":["suggested","separate"]}. The words carry no pair ids: the
// finder matches them to its questions by position.
QByteArray verdictBody(const QStringList &words)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("verdicts"), QJsonArray::fromStringList(words)}})
        .toJson(QJsonDocument::Compact);
}

// The pairs each request asked about, as "a title / b title".
QStringList askedTitles(const RecordedRequest &request)
{
    // A body that isn't a JSON object, or has no "pairs" list, gives an empty list, and an entry
    // without titles gives " / ". A malformed request therefore fails the comparison in the test
    // and doesn't crash here.
    QStringList out;
    const QJsonArray pairs =
        QJsonDocument::fromJson(request.body).object().value(QStringLiteral("pairs")).toArray();
    for (const QJsonValue &p : pairs)
        out << p[QStringLiteral("a")][QStringLiteral("title")].toString() + QStringLiteral(" / ") +
                   p[QStringLiteral("b")][QStringLiteral("title")].toString();
    return out;
}

// Lists the offered pairs in the finder's own order, so comparing the result checks the order as
// well as the ids. Pairs offered on the service's word get " (model)" after the id, which sets
// them apart from those the rules were sure of.
QStringList pairIds(const Duplicates &finder)
{
    QStringList out;
    for (const Duplicates::Pair &p : finder.pairs())
        out << p.id + (p.byModel ? QStringLiteral(" (model)") : QString());
    return out;
}

// `count` copies of one invitation at 10:00 on the meeting day, each with an event id of its own.
QList<Occurrence> finderCopies(int count)
{
    // Title, times and calendar are the same for each copy; only the ids copy-0, copy-1 and so on
    // differ.
    QList<Occurrence> out;
    for (int n = 0; n < count; ++n)
        out << dupe(QStringLiteral("copy-%1").arg(n), QStringLiteral("Weekly sync with the Lisbon office"),
                    at(10), at(10, 30));
    return out;
}

// A key with no dictionary under it reads as an empty map, so an empty result doesn't prove that
// nothing was stored. Tests that need to know that ask Defaults whether it contains the key.
QVariantMap stored(const QString &key)
{
    return Defaults::standard().dictionaryValue(key).value_or(QVariantMap());
}

// A window world with a live web session and the finder's seams in place.
struct FinderWorld
{
    // The session lasts an hour past the world's own clock, long enough to stay valid through a
    // test. Its token is the one requestShape expects in the authorization header. Make this
    // object before the finder, so that the finder is destroyed first.
    FinderWorld()
    {
        world.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.nowSeconds() + 3600));
        DuplicatesWiring::install();
    }
    // Counts what reached the service, not what the finder meant to send: a request that the
    // network layer repeats shows up twice.
    [[nodiscard]] QList<RecordedRequest> asks() const { return world.web.requestsTo(verdictPath); }
    bool settled(Duplicates &finder) const
    {
        // Runs the event loop until the finder has no request under way, and returns at once if
        // there is none. The result is false on a timeout, so callers wrap it in QVERIFY. Scanning
        // again without this wait would send nothing, because a scan during a request only
        // rebuilds the pairs.
        return QTest::qWaitFor([&] { return !finder.asking(); }, tessel::test::mustComeMs);
    }
    test::WindowWorld world;
};
} // namespace

// The duplicate finder against the web service on 127.0.0.1: the window it scans, which pairs it asks
// about and when, what it keeps of the answers, and Show once, its Undo and Keep both.
class tst_DuplicateFinder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The variable has to be set before tzset, which is what makes the C library read it
        // again.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        Notice::setAnnouncer([](const QString &) {});
    }
    // QTest runs this after each test function and each data row, even when a check has failed and
    // returned early. The fixture switch that fixtureCalendarAsksNoOne turns on therefore can't
    // leak into the next test.
    void cleanup() { FixtureSwitch::overrideOn(std::nullopt); }

    // QTest finds a data function by its name, the test's name plus _data, and runs the test once
    // for each row it adds. Rename the two together.
    void sendsNothingWithoutOpenQuestions_data();
    void sendsNothingWithoutOpenQuestions();
    void requestShape();
    void verdictWords();
    void shortVerdictsAskTheRestLater();
    void scanDuringARequestRebuildsAndSendsNothing();
    void twentyAtATime();
    void asksAtMostTenTimesADay();
    void onlySentQuestionsCount_data();
    void onlySentQuestionsCount();
    void copiesOfOneEvent_data();
    void copiesOfOneEvent();
    void windowBounds_data();
    void windowBounds();
    void failuresStoreNothing_data();
    void failuresStoreNothing();
    void noSessionSendsNothing();
    void fixtureCalendarAsksNoOne();
    void storedMapsOfAnotherShapeReadEmpty();
    void showOnceAndUndo();
    void undoKeepsALaterFoldIntoTheSameEvent();
    void keepBoth();
};

void tst_DuplicateFinder::sendsNothingWithoutOpenQuestions_data()
{
    // "verdicts" and "decided" are what is stored before the scan: the service's answers and the
    // user's choices, both keyed by pair id. "pairs" is what the scan should then offer. Both
    // decision words, "different" and "merged", take a pair off the list, whether the rules were
    // sure of it or not.
    QTest::addColumn<QList<Occurrence>>("occurrences");
    QTest::addColumn<QVariantMap>("verdicts");
    QTest::addColumn<QVariantMap>("decided");
    QTest::addColumn<QStringList>("pairs");
    QTest::addRow("sure pairs only: offered at once")
        << surePair() << QVariantMap{} << QVariantMap{} << QStringList{"hold|inv"};
    QTest::addRow("no pairs at all") << QList<Occurrence>{test::invitation()} << QVariantMap{}
                                     << QVariantMap{} << QStringList{};
    QTest::addRow("an unsure pair already answered")
        << unsurePair(1) << QVariantMap{{"u1a|u1b", QStringLiteral("suggested")}} << QVariantMap{}
        << QStringList{"u1a|u1b (model)"};
    QTest::addRow("an unsure pair already decided")
        << unsurePair(1) << QVariantMap{} << QVariantMap{{"u1a|u1b", QStringLiteral("different")}}
        << QStringList{};
    QTest::addRow("a sure pair already decided")
        << surePair() << QVariantMap{} << QVariantMap{{"hold|inv", QStringLiteral("merged")}}
        << QStringList{};
}

void tst_DuplicateFinder::sendsNothingWithoutOpenQuestions()
{
    QFETCH(QList<Occurrence>, occurrences);
    QFETCH(QVariantMap, verdicts);
    QFETCH(QVariantMap, decided);
    QFETCH(QStringList, pairs);
    FinderWorld w;
    // Both maps are in place before the finder is made, as they would be after a restart.
    Defaults::standard().setValue(QLatin1String(Duplicates::verdictsKey), verdicts);
    Defaults::standard().setValue(Duplicates::decidedKey(), decided);
    Duplicates finder;
    finder.scan(occurrences, test::scanTime());
    // A scan that has a question is already asking when it returns, so this can be checked without
    // waiting. Running the pending events afterwards gives a request that was only queued the
    // chance to go out and be recorded.
    QVERIFY(!finder.asking());
    QCOMPARE(pairIds(finder), pairs);
    QCoreApplication::processEvents();
    QVERIFY(w.asks().isEmpty());
}

void tst_DuplicateFinder::requestShape()
{
    FinderWorld w;
    w.world.web.on("POST", verdictPath, FakeReply::json(verdictBody({"suggested"})));
    // Only the second side gets a location, which shows that the first side's missing one is sent
    // as an empty text and not left out.
    QList<Occurrence> pair = unsurePair(1);
    pair[1].location = QStringLiteral("Kepler Room");
    Duplicates finder;
    finder.scan(pair + surePair(), test::scanTime());
    QVERIFY(finder.asking());
    QVERIFY(w.settled(finder));
    QCOMPARE(w.asks().size(), 1);
    const RecordedRequest request = w.asks().constFirst();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer sess"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
    // The whole object is compared, so an extra field would fail too: event ids, times and guest
    // counts stay out of the request. The calendar is sent by its title, "Work", not by its id
    // "work"; for the other side the two are the same word.
    const QJsonObject expected{
        {"pairs",
         QJsonArray{QJsonObject{
             {"a", QJsonObject{{"title", "Roadmap alpha 1"}, {"location", ""}, {"calendar", "Work"}}},
             {"b", QJsonObject{
                       {"title", "Roadmap gamma 1"}, {"location", "Kepler Room"}, {"calendar", "home"}}}}}}};
    QCOMPARE(QJsonDocument::fromJson(request.body).object(), expected);
    // The sure pair was never asked about; the suggested one is offered, marked as the model's.
    QCOMPARE(pairIds(finder), (QStringList{"u1a|u1b (model)", "hold|inv"}));
    // Only the answered pair has an entry. The sure pair was offered without a verdict, so none is
    // stored for it.
    QCOMPARE(stored(QLatin1String(Duplicates::verdictsKey)),
             (QVariantMap{{"u1a|u1b", QStringLiteral("suggested")}}));
}

void tst_DuplicateFinder::verdictWords()
{
    FinderWorld w;
    w.world.web.on("POST", verdictPath, FakeReply::json(verdictBody({"suggested", "separate"})));
    Duplicates finder;
    // The second pair is a day later, which fixes the order of the questions: "suggested" goes to
    // u1a|u1b and "separate" to u2a|u2b.
    const QList<Occurrence> items = unsurePair(1) + unsurePair(2, 1);
    finder.scan(items, test::scanTime());
    QVERIFY(w.settled(finder));
    QCOMPARE(pairIds(finder), QStringList{"u1a|u1b (model)"});
    QCOMPARE(finder.verdicts().value("u2a|u2b"), QStringLiteral("separate"));
    // Any other word is kept and never asked about again, here or after a restart.
    finder.scan(items, test::scanTime());
    QVERIFY(!finder.asking());
    // A second finder has no memory of the first one's scans, so it can only know the answers from
    // the stored map. The single request counted at the end covers both finders.
    Duplicates restarted;
    restarted.scan(items, test::scanTime());
    QVERIFY(!restarted.asking());
    QCOMPARE(pairIds(restarted), QStringList{"u1a|u1b (model)"});
    QCOMPARE(w.asks().size(), 1);
}

void tst_DuplicateFinder::shortVerdictsAskTheRestLater()
{
    FinderWorld w;
    w.world.web.on("POST", verdictPath, FakeReply::json(verdictBody({"suggested"})));
    Duplicates finder;
    // Three questions get one word back. The word counts for the earliest pair, and the other two
    // stay open with no verdict stored, so the next scan asks about just those two.
    const QList<Occurrence> items = unsurePair(1) + unsurePair(2, 1) + unsurePair(3, 2);
    finder.scan(items, test::scanTime());
    QVERIFY(w.settled(finder));
    QCOMPARE(finder.verdicts().keys(), QStringList{"u1a|u1b"});
    finder.scan(items, test::scanTime());
    QVERIFY(w.settled(finder));
    QCOMPARE(askedTitles(w.asks().at(1)),
             (QStringList{"Roadmap alpha 2 / Roadmap gamma 2", "Roadmap alpha 3 / Roadmap gamma 3"}));
}

void tst_DuplicateFinder::scanDuringARequestRebuildsAndSendsNothing()
{
    FinderWorld w;
    // The delay holds the reply back for 300 ms, so that the second scan falls while the first
    // request is still open.
    FakeReply slow = FakeReply::json(verdictBody({"suggested"}));
    slow.delayMs = 300;
    w.world.web.on("POST", verdictPath, slow);
    Duplicates finder;
    finder.scan(unsurePair(1), test::scanTime());
    QVERIFY(finder.asking());
    // Waits until the service has the first request, so the next scan really does meet one in
    // flight.
    QVERIFY(w.world.web.waitForRequests(1));
    // Meanwhile a sure pair and a second unsure pair appear: the sure one is offered at once, the
    // unsure one waits for a later scan.
    const QList<Occurrence> more = unsurePair(1) + unsurePair(2, 1) + surePair(2);
    finder.scan(more, test::scanTime());
    QCOMPARE(pairIds(finder), QStringList{"hold|inv"});
    QVERIFY(finder.asking());
    QVERIFY(w.settled(finder));
    QCOMPARE(w.asks().size(), 1);
    // The late answer is applied to the pairs of the newer scan: u1a|u1b joins the sure pair
    // already on offer and comes before it, being two days earlier. The third scan then asks only
    // about the second unsure pair, as the first has its verdict.
    QCOMPARE(pairIds(finder), (QStringList{"u1a|u1b (model)", "hold|inv"}));
    finder.scan(more, test::scanTime());
    QVERIFY(w.settled(finder));
    QCOMPARE(w.asks().size(), 2);
    QCOMPARE(askedTitles(w.asks().at(1)), QStringList{"Roadmap alpha 2 / Roadmap gamma 2"});
}

void tst_DuplicateFinder::twentyAtATime()
{
    FinderWorld w;
    // The same twenty words answer both requests. They fit the first batch exactly and are fifteen
    // too many for the second.
    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty << QStringLiteral("suggested");
    w.world.web.on("POST", verdictPath, FakeReply::json(verdictBody(twenty)));
    QList<Occurrence> items;
    // Listed latest first: the batch goes by first-occurrence start, not by input order.
    for (int n = 24; n >= 0; --n)
        items += unsurePair(n, n);
    Duplicates finder;
    finder.scan(items, test::scanTime());
    QVERIFY(w.settled(finder));
    QStringList firstBatch;
    // A single arg fills both %1 marks, since QString replaces every occurrence of the
    // lowest-numbered one. The first batch is therefore pairs 0 to 19, though the input began with
    // pair 24.
    for (int n = 0; n < 20; ++n)
        firstBatch << QStringLiteral("Roadmap alpha %1 / Roadmap gamma %1").arg(n);
    QCOMPARE(askedTitles(w.asks().at(0)), firstBatch);
    // Of the 25 unsure pairs, only the 20 answered are on offer. The other five appear after the
    // second scan brings their verdicts.
    QCOMPARE(finder.pairs().size(), 20);
    finder.scan(items, test::scanTime());
    QVERIFY(w.settled(finder));
    QCOMPARE(w.asks().size(), 2);
    QCOMPARE(askedTitles(w.asks().at(1)).size(), 5);
    QCOMPARE(askedTitles(w.asks().at(1)).constFirst(), QStringLiteral("Roadmap alpha 20 / Roadmap gamma 20"));
    // Verdicts past the batch of five are ignored.
    QCOMPARE(finder.verdicts().size(), 25);
    QCOMPARE(finder.pairs().size(), 25);
}

void tst_DuplicateFinder::asksAtMostTenTimesADay()
{
    FinderWorld w;
    // The body holds a usable verdict but the status is 500, so nothing is stored and the same
    // question stays open for each scan.
    w.world.web.on("POST", verdictPath, FakeReply::json(verdictBody({"suggested"}), 500));
    const QList<Occurrence> items = unsurePair(1);
    Duplicates finder;
    for (int scan = 0; scan < Duplicates::asksPerDay; ++scan) {
        // The scans are a minute apart, from 10:00 on, and each one waits for its request to end.
        // Without the wait a scan would find the last request open and send nothing, and the day's
        // allowance wouldn't be used up.
        finder.scan(items, test::scanTime().addSecs(60 * scan));
        QVERIFY(finder.asking());
        QVERIFY(w.settled(finder));
    }
    // At least, not exactly, the allowance: the network layer may repeat a request whose
    // connection dropped. Later checks compare with this count for the same reason.
    const qsizetype asked = w.asks().size();
    QVERIFY(asked >= Duplicates::asksPerDay);
    // The day's requests spent, a failing service is not asked at every scan.
    finder.scan(items, test::scanTime().addSecs(3600));
    QVERIFY(!finder.asking());
    QCoreApplication::processEvents();
    QCOMPARE(w.asks().size(), asked);
    // The next day it is asked again.
    finder.scan(items, test::scanTime().addDays(1));
    QVERIFY(finder.asking());
    QVERIFY(w.settled(finder));
    QVERIFY(w.asks().size() > asked);
}

void tst_DuplicateFinder::onlySentQuestionsCount_data()
{
    QTest::addColumn<QString>("before"); // the web session through the day's first scans
    QTest::addColumn<int>("sent");       // the questions those scans sent
    QTest::addColumn<bool>("askedOnceSignedIn");
    QTest::addRow("signed out: no token, nothing sent, nothing spent") << "none" << 0 << true;
    QTest::addRow("the keyring's trade refused: nothing sent, nothing spent") << "refused" << 0 << true;
    // The cast gives the row an int, the type its column was declared with; QTest refuses a value
    // of another type.
    QTest::addRow("signed in: every question sent is spent")
        << "session" << int(Duplicates::asksPerDay) << false;
}

void tst_DuplicateFinder::onlySentQuestionsCount()
{
    QFETCH(QString, before);
    QFETCH(int, sent);
    QFETCH(bool, askedOnceSignedIn);
    // A plain window world is used here because FinderWorld signs in as it is built, and two of
    // the rows have to start without a session.
    test::WindowWorld world;
    DuplicatesWiring::install();
    // A service that fails: no verdict is ever stored, so every scan has its question again.
    world.web.on("POST", verdictPath, FakeReply::json(verdictBody({"suggested"}), 500));
    const auto signIn = [&world] {
        world.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.nowSeconds() + 36000));
    };
    // A row that matches neither line, "none", starts with no session and nothing in the keyring.
    if (before == QLatin1String("refused")) world.seedKeyring();
    if (before == QLatin1String("session")) signIn();
    const auto asks = [&world] { return world.web.requestsTo(verdictPath).size(); };
    const auto settled = [](const Duplicates &finder) {
        return QTest::qWaitFor([&] { return !finder.asking(); }, tessel::test::mustComeMs);
    };
    const QList<Occurrence> items = unsurePair(1);
    Duplicates finder;
    // Scans as many times as the allowance permits. If scans without a usable session were
    // counted, the allowance would be gone by the end of this loop and the question after signing
    // in would not go out.
    for (int scan = 0; scan < Duplicates::asksPerDay; ++scan) {
        finder.scan(items, test::scanTime().addSecs(60 * scan));
        QVERIFY(settled(finder));
    }
    // A kept-alive connection that drops is tried once more by the network layer itself.
    QVERIFY2(asks() >= sent && (sent == 0) == (asks() == 0), qPrintable(QString::number(asks())));
    // Signed in later the same day: the question goes out unless the day's were spent.
    signIn();
    // Taken after signing in and just before the last scan, so only a request from that scan can
    // raise the count. In the "session" row the count must stay put, as the earlier scans used up
    // the day.
    const qsizetype beforeSending = asks();
    finder.scan(items, test::scanTime().addSecs(3600));
    QVERIFY(settled(finder));
    QCoreApplication::processEvents();
    QCOMPARE(asks() > beforeSending, askedOnceSignedIn);
}

void tst_DuplicateFinder::copiesOfOneEvent_data()
{
    // The sizes are there for the limit on comparisons below. Comparing each copy with each other
    // one would take 44,850 comparisons for 300 copies and 1,999,000 for 2,000.
    QTest::addColumn<int>("copies");
    QTest::addRow("300 copies at 10:00") << 300;
    QTest::addRow("2,000 copies at 10:00") << 2000;
}

void tst_DuplicateFinder::copiesOfOneEvent()
{
    QFETCH(int, copies);
    FinderWorld w;
    // Beside them the invitation and its hold, and two design syncs a quarter hour apart.
    const QList<Occurrence> items = surePair() + finderCopies(copies) +
                                    QList<Occurrence>{dupe("s1", "Design sync", at(9), at(9, 30)),
                                                      dupe("s2", "Design sync", at(9, 15), at(9, 45))};
    Duplicates finder;
    // The spy has to exist before the scan starts, and its wait counts only signals that arrive
    // while it waits. The check therefore also needs the result to come through the event loop and
    // not inside the call to scanInBackground.
    QSignalSpy changed(&finder, &Duplicates::pairsChanged);
    finder.scanInBackground(items, test::scanTime());
    QVERIFY(changed.wait(tessel::test::mustComeMs));
    // Each copy pairs with the first one; three events are seen more than once.
    QCOMPARE(finder.pairs().size(), 2 + (copies - 1));
    // Pairs and events are counted apart: 300 copies make 299 pairs but a single event, so the
    // list holds 301 pairs for 3 events. The pairs come in order of start, the syncs at 9:00, the
    // copies at 10:00 and the invitation at 14:00.
    QCOMPARE(finder.shown().events, 3);
    QCOMPARE(finder.pairs().at(0).id, QStringLiteral("s1|s2"));
    QCOMPARE(finder.pairs().at(1).id, QStringLiteral("copy-0|copy-1"));
    QCOMPARE(finder.pairs().constLast().id, QStringLiteral("hold|inv"));
    QVERIFY2(finder.compared() <= copies + 2, qPrintable(QString::number(finder.compared())));
    // Copies are sure: nothing to ask.
    QVERIFY(!finder.asking());
    QCoreApplication::processEvents();
    QVERIFY(w.asks().isEmpty());
    // Show once on one copy leaves the others, still one event.
    finder.showOnce(finder.pairs().at(1));
    // With 300 copies, 300 pairs remain: the two others and 298 among the copies. The first copy
    // is the one kept, so only copy-1 is hidden.
    QCOMPARE(finder.pairs().size(), 2 + (copies - 2));
    QCOMPARE(finder.shown().events, 3);
    QCOMPARE(HiddenEvents::all().keys(), QStringList{"copy-1"});
}

void tst_DuplicateFinder::windowBounds_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<bool>("inside");
    // The window is counted from midnight of the scan's day, not from the scan at 10:00. Berlin
    // changes no clocks between 26 November and 10 January, so 45 days in seconds end on a
    // midnight as well.
    const QDateTime today = QDateTime(test::dupeDay.addDays(-1), QTime(0, 0), test::berlin);
    const QDateTime last = today.addSecs(qint64(Duplicates::windowSeconds));
    // Both edges are open to the outside: an event has to end after the day's first moment and
    // start before the window's last. Each edge is tried on the limit itself and one second inside
    // it.
    QTest::addRow("ends at the start of today") << today.addSecs(-3600) << today << false;
    QTest::addRow("ends a second into today") << today.addSecs(-3600) << today.addSecs(1) << true;
    QTest::addRow("starts 45 days after today's start") << last << last.addSecs(3600) << false;
    QTest::addRow("starts a second before that") << last.addSecs(-1) << last.addSecs(3600) << true;
}

void tst_DuplicateFinder::windowBounds()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(bool, inside);
    FinderWorld w;
    // Two events with the same title and times are a sure pair whenever they are scanned, so the
    // window alone decides the outcome. The count of items shows that those outside are dropped
    // before any pairing.
    const QList<Occurrence> items{dupe("w1", "Window edge", start, end),
                                  dupe("w2", "Window edge", start, end)};
    Duplicates finder;
    finder.scan(items, test::scanTime());
    QCOMPARE(finder.lastItems().size(), inside ? 2 : 0);
    QCOMPARE(finder.pairs().size(), inside ? 1 : 0);
}

void tst_DuplicateFinder::failuresStoreNothing_data()
{
    QTest::addColumn<FakeReply>("reply");
    // Nearly all these replies contain the word "suggested", so a finder that ignored the status
    // or the shape would store a verdict and be caught.
    QTest::addRow("refused with 401") << FakeReply::json(verdictBody({"suggested"}), 401);
    QTest::addRow("a server error") << FakeReply::json(verdictBody({"suggested"}), 500);
    QTest::addRow("a dropped connection") << FakeReply::dropConnection();
    QTest::addRow("a body that is not JSON") << FakeReply::text("suggested");
    QTest::addRow("a JSON array") << FakeReply::json(R"(["suggested"])");
    QTest::addRow("verdicts that are not a list") << FakeReply::json(R"({"verdicts":"suggested"})");
    // The first word is good and the second is a number. The whole reply is dropped, unlike a list
    // that is merely short, whose words are kept.
    QTest::addRow("a verdict that is not a text") << FakeReply::json(R"({"verdicts":["suggested",1]})");
}

void tst_DuplicateFinder::failuresStoreNothing()
{
    QFETCH(FakeReply, reply);
    FinderWorld w;
    w.world.web.on("POST", verdictPath, reply);
    const QList<Occurrence> items = unsurePair(1) + unsurePair(2, 1);
    Duplicates finder;
    finder.scan(items, test::scanTime());
    QVERIFY(w.settled(finder));
    QVERIFY(finder.verdicts().isEmpty());
    // Checks the key itself, as an empty map written to it would also read back as empty.
    QVERIFY(!Defaults::standard().contains(QLatin1String(Duplicates::verdictsKey)));
    QVERIFY(finder.pairs().isEmpty());
    // The session stays, and the same pairs are asked about at the next scan. (The network layer
    // sends a request once more by itself when a kept-alive connection drops.)
    QCOMPARE(HandledSync::KC::read(QStringLiteral("tc.session")),
             std::optional<QString>(QStringLiteral("sess")));
    const qsizetype first = w.asks().size();
    finder.scan(items, test::scanTime());
    QVERIFY(w.settled(finder));
    QVERIFY(w.asks().size() > first);
    QCOMPARE(askedTitles(w.asks().constLast()), askedTitles(w.asks().constFirst()));
    QCOMPARE(askedTitles(w.asks().constFirst()).size(), 2);
}

void tst_DuplicateFinder::noSessionSendsNothing()
{
    // A window world without a session. The finder may still be busy looking for one when the scan
    // returns, so the test waits before it counts requests.
    test::WindowWorld world;
    DuplicatesWiring::install();
    Duplicates finder;
    finder.scan(unsurePair(1), test::scanTime());
    QVERIFY(QTest::qWaitFor([&] { return !finder.asking(); }, tessel::test::mustComeMs));
    QVERIFY(world.web.requestsTo(verdictPath).isEmpty());
    QVERIFY(finder.verdicts().isEmpty());
}

void tst_DuplicateFinder::fixtureCalendarAsksNoOne()
{
    FinderWorld w;
    // Switched on before the finder is made, because the key for decisions depends on it. The
    // world has a live session, so the silence checked below comes from the switch and not from
    // being signed out.
    FixtureSwitch::overrideOn(true);
    Duplicates finder;
    finder.scan(unsurePair(1) + unsurePair(2, 1), test::scanTime());
    QVERIFY(!finder.asking());
    // Both unsure pairs are offered straight away and marked as the model's, as though the service
    // had suggested them.
    QCOMPARE(pairIds(finder), (QStringList{"u1a|u1b (model)", "u2a|u2b (model)"}));
    finder.keepBoth(finder.pairs().constFirst());
    QCOMPARE(Duplicates::decidedKey(), QStringLiteral("dupes.decided.qa"));
    QCOMPARE(stored(QStringLiteral("dupes.decided.qa")),
             (QVariantMap{{"u1a|u1b", QStringLiteral("different")}}));
    QVERIFY(!Defaults::standard().contains(QStringLiteral("dupes.decided")));
    QCoreApplication::processEvents();
    QVERIFY(w.asks().isEmpty());
}

void tst_DuplicateFinder::storedMapsOfAnotherShapeReadEmpty()
{
    FinderWorld w;
    // One key holds a text where a map belongs, the other a map whose value is a number. If the
    // second were taken as a decision, the sure pair would be missing from the scan below.
    Defaults::standard().setValue(QLatin1String(Duplicates::verdictsKey), QStringLiteral("suggested"));
    Defaults::standard().setValue(QStringLiteral("dupes.decided"), QVariantMap{{"hold|inv", 1}});
    Duplicates finder;
    QVERIFY(finder.verdicts().isEmpty());
    QVERIFY(finder.decided().isEmpty());
    finder.scan(surePair(), test::scanTime());
    QCOMPARE(pairIds(finder), QStringList{"hold|inv"});
    // The new decision replaces the malformed map, so the stored value has the proper shape again.
    finder.keepBoth(finder.pairs().constFirst());
    QCOMPARE(stored(QStringLiteral("dupes.decided")),
             (QVariantMap{{"hold|inv", QStringLiteral("different")}}));
}

void tst_DuplicateFinder::showOnceAndUndo()
{
    FinderWorld w;
    Duplicates finder;
    QSignalSpy changed(&finder, &Duplicates::changed);
    // The two events look alike every week: one pair, one decision, every week folded.
    finder.scan(surePair() + surePair(7) + surePair(14), test::scanTime());
    QCOMPARE(pairIds(finder), QStringList{"hold|inv"});
    const Duplicates::Pair pair = finder.pairs().constFirst();
    QCOMPARE(pair.keep.eventID, QStringLiteral("inv"));
    // Usage is recorded for the whole process, so the test compares with the count before the
    // action instead of expecting a fixed number.
    const qsizetype merges = Usage::recorded().count(QStringLiteral("dupe.merge"));

    finder.showOnce(pair);
    QCOMPARE(HiddenEvents::all(),
             (QHash<QString, QString>{{"hold", "Atlas Review Forum: November 2026 Meeting"}}));
    // Asks with the invitation of a week later to show that the fold belongs to the event, not to
    // the one occurrence in the pair.
    const QList<CardCopy> folded = FoldedCopies::copies(test::invitation(7));
    QCOMPARE(folded.size(), 1);
    QCOMPARE(folded[0].id, QStringLiteral("hold"));
    QCOMPARE(folded[0].calendar, QStringLiteral("home"));
    QCOMPARE(stored(QStringLiteral("dupes.decided")), (QVariantMap{{"hold|inv", QStringLiteral("merged")}}));
    QVERIFY(finder.pairs().isEmpty());
    QCOMPARE(Usage::recorded().count(QStringLiteral("dupe.merge")), merges + 1);
    QCOMPARE(Notice::shared().text(),
             std::optional<QString>(QStringLiteral("Showing Atlas Review Meeting once")));
    QVERIFY(Notice::shared().hasUndo());
    QCOMPARE(changed.size(), 1);

    // Undo has to take back three things: the hidden event, the folded copy and the decision. The
    // pair is then offered again without a new scan, and changed is emitted a second time.
    Notice::shared().runUndo();
    QVERIFY(HiddenEvents::all().isEmpty());
    QVERIFY(FoldedCopies::copies(test::invitation()).isEmpty());
    QVERIFY(stored(QStringLiteral("dupes.decided")).isEmpty());
    QCOMPARE(pairIds(finder), QStringList{"hold|inv"});
    QCOMPARE(changed.size(), 2);
}

void tst_DuplicateFinder::undoKeepsALaterFoldIntoTheSameEvent()
{
    FinderWorld w;
    // Every notice's Undo, kept: the shared notice holds only the newest one.
    QList<std::function<void()>> undos;
    // Hiding and showing still go to the real HiddenEvents; only the notices are caught. The seams
    // must be set after FinderWorld is built, since its constructor installs the usual ones over
    // whatever is there.
    Duplicates::Seams seams;
    seams.hide = [](const QString &id, const QString &title) { HiddenEvents::hide(id, title); };
    seams.show = [](const QString &id) { HiddenEvents::show(id); };
    seams.notify = [&](const QString &, std::function<void()> undo) { undos << undo; };
    Duplicates::setSeams(seams);
    // Three look-alikes: the invitation and two holds, both folded into the invitation in turn.
    Occurrence second = test::hold(0, QStringLiteral("travel"));
    second.eventID = QStringLiteral("hold2");
    second.title = QStringLiteral("Atlas Review Meeting");
    Duplicates finder;
    finder.scan(surePair() + QList<Occurrence>{second}, test::scanTime());
    // The second hold is an exact copy of the invitation: it pairs with the invitation alone.
    QCOMPARE(pairIds(finder), (QStringList{"hold|inv", "hold2|inv"}));
    finder.showOnce(finder.pairs().at(0));
    QCOMPARE(finder.pairs().at(0).id, QStringLiteral("hold2|inv"));
    finder.showOnce(finder.pairs().at(0));
    // The copy folded last comes first in the list, ahead of the earlier hold.
    QCOMPARE(FoldedCopies::copies(test::invitation()).constFirst().id, QStringLiteral("hold2"));
    QCOMPARE(undos.size(), 2);

    // Runs the older Undo while the newer fold stands. It may remove only its own hold, fold and
    // decision; putting back the state from before the first fold would lose hold2 as well.
    undos.at(0)();
    QCOMPARE(HiddenEvents::all().keys(), QStringList{"hold2"});
    const QList<CardCopy> folded = FoldedCopies::copies(test::invitation());
    QCOMPARE(folded.size(), 1);
    QCOMPARE(folded[0].id, QStringLiteral("hold2"));
    QCOMPARE(folded[0].calendar, QStringLiteral("travel"));
    QCOMPARE(stored(QStringLiteral("dupes.decided")), (QVariantMap{{"hold2|inv", QStringLiteral("merged")}}));
    // The notify seam refers to this test's local list, so the usual seams go back before that
    // list is gone.
    DuplicatesWiring::install();
}

void tst_DuplicateFinder::keepBoth()
{
    FinderWorld w;
    Duplicates finder;
    QSignalSpy changed(&finder, &Duplicates::changed);
    finder.scan(surePair(), test::scanTime());
    // A notice is already showing and the spy is made after it, so any change Keep both made to
    // the notice, clearing it included, would be counted.
    Notice::shared().show(QStringLiteral("Before"), {});
    QSignalSpy noticed(&Notice::shared(), &Notice::changed);
    const qsizetype keeps = Usage::recorded().count(QStringLiteral("dupe.keep"));
    finder.keepBoth(finder.pairs().constFirst());
    QVERIFY(finder.pairs().isEmpty());
    QCOMPARE(stored(QStringLiteral("dupes.decided")),
             (QVariantMap{{"hold|inv", QStringLiteral("different")}}));
    QCOMPARE(Usage::recorded().count(QStringLiteral("dupe.keep")), keeps + 1);
    QVERIFY(HiddenEvents::all().isEmpty());
    QCOMPARE(noticed.size(), 0);
    // Nothing is hidden or shown by Keep both, so changed stays silent although the pair leaves
    // the list. Show once and its Undo each emit it.
    QCOMPARE(changed.size(), 0);
    // Final: a new scan and a new finder offer it no more.
    finder.scan(surePair(), test::scanTime());
    QVERIFY(finder.pairs().isEmpty());
    Duplicates restarted;
    restarted.scan(surePair(), test::scanTime());
    QVERIFY(restarted.pairs().isEmpty());
}

// The test class is defined in this .cpp with Q_OBJECT, so the code moc generates for it has to be
// included after the class.
QTEST_MAIN(tst_DuplicateFinder)
#include "tst_DuplicateFinder.moc"
