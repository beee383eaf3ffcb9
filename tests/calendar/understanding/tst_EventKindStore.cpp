// The event-kind store against a fake AI gateway on 127.0.0.1: which events are asked about, what the
// question carries, what the answers change, and what is kept across launches.

#include "calendar/understanding/EventKindStore.h"
#include "calendar/understanding/EventKinds.h"
#include "kits/ai/NimbrelAI.h"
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

namespace {
const QString kindStoreCall = QStringLiteral("/v1/call");

// Builds the gateway's reply by plain concatenation, so `kind` must need no JSON escaping. For
// ("block", 0.9) the inner object is {"kind":"block","confidence":0.9}, and the final two braces
// close it and the envelope around it.
QByteArray kindStoreAnswer(const char *kind, double confidence)
{
    return QByteArray(R"({"ok":true,"model":"m-small","json":{"kind":")") + kind + R"(","confidence":)" +
           QByteArray::number(confidence) + "}}";
}

// A solo event with a vague title: the rules only guess (a meeting).
Occurrence kindStoreEvent(const QString &eventID, int minutes = 60, int dayOffset = 0)
{
    Occurrence o;
    o.eventID = eventID;
    // The day offset goes into the occurrence id but not into eventID, so calls that differ only
    // in dayOffset give several occurrences of one event.
    o.id = eventID + QStringLiteral("|") + QString::number(dayOffset);
    // The slash is deliberate: the question test expects it escaped as \/ in the JSON sent.
    o.title = QStringLiteral("TEST Board/review");
    o.haystack = o.title.toLower();
    o.start = QDateTime(QDate(2026, 3, 2).addDays(dayOffset), QTime(9, 0), QTimeZone::utc());
    o.end = o.start.addSecs(minutes * 60);
    o.calendarTitle = QStringLiteral("Home");
    return o;
}
} // namespace

class tst_EventKindStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sureEventsAreNeverAsked();
    void anAnswerReplacesTheGuessAndIsKept();
    void oneQuestionPerEvent();
    void aRefusedAnswerIsNotAskedAgain_data();
    void aRefusedAnswerIsNotAskedAgain();
    void questionsGoOutOneAtATime();
    void storedShapes_data();
    void storedShapes();
    void keepsTheNewest400();

private:
    void walk(const QList<Occurrence> &occurrences);
    // Declared in order of creation: members are destroyed in reverse, which gives the same
    // client, server, home order as cleanup().
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<NimbrelAI> m_ai;
};

void tst_EventKindStore::init()
{
    m_home = std::make_unique<TempHome>();
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listening());
    NimbrelAIConfig config;
    config.gatewayURL = QUrl(m_server->baseUrl());
    config.productKey = QStringLiteral("pk-test");
    config.endUser = QStringLiteral("ti-test");
    m_ai = std::make_unique<NimbrelAI>(config);
    // The store is one shared object that outlives each test, so it has to start over from the new
    // home. The rows of aRefusedAnswerIsNotAskedAgain depend on this: all of them use e45, and
    // each expects a request of its own.
    EventKindStore::shared().reload();
}

void tst_EventKindStore::cleanup()
{
    // The client goes before the server it points at, and the home goes last.
    m_ai.reset();
    m_server.reset();
    m_home.reset();
}

// Runs one walk and waits until it has stored its answers.
void tst_EventKindStore::walk(const QList<Occurrence> &occurrences)
{
    // A finished walk is recognised by the key coming back. Without this removal, a key left from
    // an earlier walk or a preset value would end the wait at once. Answers the store holds in
    // memory are not touched, as nothing reloads here.
    Defaults::standard().remove(QLatin1String(EventKindStore::cacheKey));
    EventKindStore::shared().resolve(occurrences, *m_ai);
    QTRY_VERIFY_WITH_TIMEOUT(Defaults::standard().contains(QLatin1String(EventKindStore::cacheKey)), 15000);
}

void tst_EventKindStore::sureEventsAreNeverAsked()
{
    // The stored answer contradicts the rules on purpose: with two guests the event is surely a
    // meeting, so reading back meeting below shows that a kept "block" does not override a sure
    // rule.
    Defaults::standard().setValue(QLatin1String(EventKindStore::cacheKey),
                                  QVariantMap{{QStringLiteral("e2"), QStringLiteral("block")}});
    EventKindStore::shared().reload();
    Occurrence withGuests = kindStoreEvent(QStringLiteral("e2"));
    withGuests.guests = 2;
    walk({withGuests});
    QCOMPARE(m_server->requestsTo(kindStoreCall).size(), 0);
    QCOMPARE(EventKindStore::shared().kind(withGuests), EventKind::meeting);
    QVERIFY(!EventKindStore::shared().asked().contains(QStringLiteral("e2")));
}

void tst_EventKindStore::anAnswerReplacesTheGuessAndIsKept()
{
    m_server->on("POST", kindStoreCall, FakeReply::json(kindStoreAnswer("block", 0.9), 200));
    const Occurrence o = kindStoreEvent(QStringLiteral("e1"), 30);
    // Attached before resolve() so that no signal can be missed; one accepted answer must give
    // exactly one.
    QSignalSpy changed(&EventKindStore::shared(), &EventKindStore::kindsChanged);
    // Called directly instead of through walk(), which would return only after the answer was
    // stored and leave no moment to observe the guess.
    EventKindStore::shared().resolve({o}, *m_ai);
    // Until the answer arrives the rules' guess stands.
    QCOMPARE(EventKindStore::shared().kind(o), EventKind::meeting);
    QTRY_COMPARE_WITH_TIMEOUT(EventKindStore::shared().kind(o), EventKind::block, 15000);
    QCOMPARE(changed.size(), 1);

    const QList<RecordedRequest> sent = m_server->requestsTo(kindStoreCall);
    QCOMPARE(sent.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(sent.first().body).object();
    QCOMPARE(body.value("task").toString(), QStringLiteral("classify"));
    QCOMPARE(body.value("system").toString(), EventKinds::system());
    // Compared as exact text, which fixes the compact form, the key order and the escaped slash.
    // The minutes come from the 30-minute event, and its calendar title is not part of the
    // question.
    QCOMPARE(body.value("user").toString(),
             QStringLiteral(R"({"has_place":false,"minutes":30,"title":"TEST Board\/review"})"));
    QCOMPARE(body.value("maxTokens").toInteger(), 60);
    QCOMPARE(body.value("maxCostUsd").toDouble(), 0.01);
    QCOMPARE(body.value("consumer").toString(), QStringLiteral("event-kind"));
    QVERIFY(body.value("timeoutMs").toInteger() <= 6000);

    // The new kind can be visible before it is written, so the test waits for the stored map
    // before reopening the defaults.
    QTRY_COMPARE(Defaults::standard().dictionaryValue(QLatin1String(EventKindStore::cacheKey)),
                 (QVariantMap{{QStringLiteral("e1"), QStringLiteral("block")}}));
    // A new launch reads the answer back and asks nothing.
    Defaults::reopenAll();
    // Reloading after the reopen makes the next check depend on what was written, not on what the
    // store still had in memory.
    EventKindStore::shared().reload();
    QCOMPARE(EventKindStore::shared().kind(o), EventKind::block);
    // walk() deletes the stored key, but e1 was already loaded, so the request count stays at 1.
    walk({o});
    QCOMPARE(m_server->requestsTo(kindStoreCall).size(), 1);
}

void tst_EventKindStore::oneQuestionPerEvent()
{
    m_server->on("POST", kindStoreCall, FakeReply::json(kindStoreAnswer("meeting", 0.8), 200));
    // The ids differ (series|0, series|1, series|2) and so do the days, but the eventID is shared,
    // and one request has to cover all three.
    walk({kindStoreEvent(QStringLiteral("series"), 60, 0), kindStoreEvent(QStringLiteral("series"), 60, 1),
          kindStoreEvent(QStringLiteral("series"), 60, 2)});
    QCOMPARE(m_server->requestsTo(kindStoreCall).size(), 1);
}

void tst_EventKindStore::aRefusedAnswerIsNotAskedAgain_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // The confidence is high, so the length is what gets this refused; a 10-minute reminder at 0.9
    // is accepted in keepsTheNewest400.
    QTest::addRow("a reminder of 45 minutes") << 200 << kindStoreAnswer("reminder", 0.95);
    // The same kind is accepted at 0.9 elsewhere, which leaves the confidence as the reason.
    QTest::addRow("too unsure") << 200 << kindStoreAnswer("block", 0.5);
    QTest::addRow("an unknown kind") << 200 << kindStoreAnswer("party", 0.99);
    QTest::addRow("the gateway fails") << 500 << QByteArray(R"({"code":"provider_unavailable"})");
}

void tst_EventKindStore::aRefusedAnswerIsNotAskedAgain()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    m_server->on("POST", kindStoreCall, FakeReply::json(body, status));
    const Occurrence o = kindStoreEvent(QStringLiteral("e45"), 45);
    walk({o});
    QCOMPARE(m_server->requestsTo(kindStoreCall).size(), 1);
    QVERIFY(EventKindStore::shared().asked().contains(QStringLiteral("e45")));
    QCOMPARE(EventKindStore::shared().kind(o), EventKind::meeting);
    QVERIFY(EventKindStore::shared().byEvent().isEmpty());
    // No answer was kept, so only the record of having asked can hold back a second question. The
    // server's count runs across both walks and must still be 1.
    walk({o});
    QCOMPARE(m_server->requestsTo(kindStoreCall).size(), 1);
}

void tst_EventKindStore::questionsGoOutOneAtATime()
{
    // The delay opens a 300 ms window in which the first request has arrived but its answer has
    // not; the checks after the first wait have to run inside it.
    FakeReply slow = FakeReply::json(kindStoreAnswer("block", 0.9), 200);
    slow.delayMs = 300;
    m_server->on("POST", kindStoreCall, slow);
    EventKindStore::shared().resolve(
        {kindStoreEvent(QStringLiteral("a")), kindStoreEvent(QStringLiteral("b"))}, *m_ai);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo(kindStoreCall).size(), 1, 15000);
    // The second question waits for the first answer.
    QVERIFY(!EventKindStore::shared().byEvent().contains(QStringLiteral("a")));
    QCOMPARE(m_server->requestsTo(kindStoreCall).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(EventKindStore::shared().byEvent().size(), 2, 15000);
    QCOMPARE(m_server->requestsTo(kindStoreCall).size(), 2);
}

void tst_EventKindStore::storedShapes_data()
{
    // A plain QVariant, because some rows store an array or a text in place of a map.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariantMap>("kept");
    QTest::addRow("an unknown kind is dropped")
        << QVariant(QVariantMap{{"e1", "party"}, {"e2", "reminder"}}) << QVariantMap{{"e2", "reminder"}};
    QTest::addRow("an array loads nothing") << QVariant(QVariantList{"e1", "block"}) << QVariantMap{};
    // Unlike an unknown kind, which costs only its own entry, a value that is not text discards
    // the whole map, including the valid e2.
    QTest::addRow("a number in the map loads nothing")
        << QVariant(QVariantMap{{"e1", 3}, {"e2", "reminder"}}) << QVariantMap{};
    QTest::addRow("a text loads nothing") << QVariant(QStringLiteral("block")) << QVariantMap{};
}

void tst_EventKindStore::storedShapes()
{
    QFETCH(QVariant, stored);
    QFETCH(QVariantMap, kept);
    Defaults::standard().setValue(QLatin1String(EventKindStore::cacheKey), stored);
    EventKindStore::shared().reload();
    QCOMPARE(EventKindStore::shared().byEvent().size(), kept.size());
    // Even an empty walk writes the answers back in their sound shape.
    walk({});
    // Stored kinds are compared here in full, where the check before looked only at their number.
    // For the rows that load nothing, an empty map must actually be present, since a missing value
    // would not compare equal.
    QCOMPARE(Defaults::standard().dictionaryValue(QLatin1String(EventKindStore::cacheKey)), kept);
}

void tst_EventKindStore::keepsTheNewest400()
{
    QVariantMap stored;
    // The map sorts by key and "new" comes before every "old-…" key, so trimming by key order from
    // the front would lose the very answer that has to survive.
    for (int i = 0; i < 450; ++i)
        stored.insert(QStringLiteral("old-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("block"));
    Defaults::standard().setValue(QLatin1String(EventKindStore::cacheKey), stored);
    EventKindStore::shared().reload();
    m_server->on("POST", kindStoreCall, FakeReply::json(kindStoreAnswer("reminder", 0.9), 200));
    walk({kindStoreEvent(QStringLiteral("new"), 10)});
    // Memory keeps all 450 loaded answers plus the new one; the limit applies to what is written,
    // where 51 of the 451 are left out.
    QCOMPARE(EventKindStore::shared().byEvent().size(), 451);
    // Dereferencing is sound because walk() has already waited for the key to exist.
    const QVariantMap written =
        *Defaults::standard().dictionaryValue(QLatin1String(EventKindStore::cacheKey));
    QCOMPARE(written.size(), 400);
    QCOMPARE(written.value(QStringLiteral("new")).toString(), QStringLiteral("reminder"));
}

QTEST_MAIN(tst_EventKindStore)
#include "tst_EventKindStore.moc"
