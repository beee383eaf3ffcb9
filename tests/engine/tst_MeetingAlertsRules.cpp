/*
 * Gives AlertEngine a fixed feed of four events and checks which alerts it reports, in what order
 * and with which fields, around one fixed moment. Each test builds its own engines, so events
 * don't carry over from one to the next. What the tests do share is the process time zone, set to
 * New York before any engine exists because the expected clock texts are local times.
 */
#include "engine/AlertEngine.h"

#include <QTest>

#include <ctime>

using namespace tessel;

namespace {
const double rulesT = 1797260400000.0; // Mon 14 Dec 2026, 15:00 UTC, 10:00 AM in New York
const double rulesMinute = 60000.0;
// Event b stands before a although it starts a minute later, so a result in start order can't come
// from keeping the feed's order.
const char *const rulesFeed =
    "[\n"
    "  {\"id\":\"b\",\"title\":\"Later "
    "call\",\"start\":\"2026-12-14T15:01:00Z\",\"end\":\"2026-12-14T15:30:00Z\",\"layer\":\"online\",\n"
    "   "
    "\"meetLink\":\"https://meet.google.com/"
    "abc-defg-hij\",\"calendarName\":\"Work\",\"calendarColor\":\"#3B82F6\",\n"
    "   "
    "\"htmlLink\":\"https://cal.example/e/"
    "b\",\"attendees\":[{\"self\":true,\"name\":\"Me\"},{\"name\":\"Ana\"},{\"name\":\"Ben\"}]},\n"
    "  "
    "{\"id\":\"a\",\"title\":\"Planning\",\"start\":\"2026-12-14T15:00:00Z\",\"end\":\"2026-12-14T15:30:"
    "00Z\",\"layer\":\"online\",\n"
    "   \"where\":\"Room 4\"},\n"
    "  {\"id\":\"c\",\"title\":\"Company "
    "holiday\",\"allDay\":true,\"start\":\"2026-12-14\",\"end\":\"2026-12-15\",\n"
    "   \"meetLink\":\"https://zoom.us/j/81234567890\"},\n"
    "  {\"id\":\"tc-test\",\"title\":\"TEST: Sample "
    "meeting\",\"start\":\"2026-12-14T18:00:00Z\",\"end\":\"2026-12-14T18:30:00Z\",\n"
    "   \"alertTest\":true}\n"
    "]\n";
} // namespace

// The shipped rules script, run through the program's engine.
class tst_MeetingAlertsRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Without a fixed zone, texts such as 10:00 AM would depend on the machine; tzset makes
        // the C library read TZ again.
        qputenv("TZ", "America/New_York");
        tzset();
    }
    void dueAlertsInOrderWithTheirFields();
    void feedJoinLinksWhateverTheLevel();
    void stateSilencesByKeyAndShareKey();
    void textsFollowTheTimeZoneSetBeforeTheEngine();
};

void tst_MeetingAlertsRules::dueAlertsInOrderWithTheirFields()
{
    AlertEngine engine;
    QVERIFY(engine.ready());
    QCOMPARE(engine.setEvents(QString::fromUtf8(rulesFeed)), 4);
    // It is 14:59 UTC here: a is one minute away and b two. The sample is due although it starts
    // three hours later, and the all-day event is left out, so four events give three alerts.
    const QList<DueAlert> due = engine.due({}, rulesT - rulesMinute, {});
    QCOMPARE(due.size(), 3);
    QCOMPARE(due.at(0).key, QStringLiteral("a|2026-12-14T15:00:00Z"));
    QCOMPARE(due.at(0).level, QStringLiteral("banner"));
    QCOMPARE(due.at(0).place, QStringLiteral("Room 4"));
    QVERIFY(!due.at(0).join.has_value());

    const DueAlert &b = due.at(1);
    QCOMPARE(b.key, QStringLiteral("b|2026-12-14T15:01:00Z"));
    QCOMPARE(b.level, QStringLiteral("full"));
    QCOMPARE(b.join->name, QStringLiteral("Google Meet"));
    QCOMPARE(b.whoLine, QStringLiteral("Ana and Ben"));
    QCOMPARE(b.startMs, rulesT + rulesMinute);
    QCOMPARE(b.endMs, rulesT + 30 * rulesMinute);
    QCOMPARE(b.calendarColor, QStringLiteral("#3B82F6"));
    QCOMPARE(b.htmlLink, QStringLiteral("https://cal.example/e/b"));
    // The share key ignores letter case, repeated spaces and how the offset is written: 10:01 at
    // -05:00 is the same instant as 15:01Z.
    QCOMPARE(b.share, engine.share(QStringLiteral(
                          "{\"title\":\"later  CALL\",\"start\":\"2026-12-14T10:01:00-05:00\"}")));
    QVERIFY(!b.isTest);

    const DueAlert &sample = due.at(2);
    QVERIFY(sample.isTest);
    QCOMPARE(sample.level, QStringLiteral("full"));
    QCOMPARE(sample.title, QStringLiteral("TEST: Sample meeting"));
}

void tst_MeetingAlertsRules::feedJoinLinksWhateverTheLevel()
{
    // The feed's link engine judges one event at a time with {"scope": "all"} and reads "join".
    AlertEngine links;
    const QVariantMap all{{QStringLiteral("scope"), QStringLiteral("all")}};
    const QVariantMap holiday = links.judge(
        QStringLiteral(
            "{\"allDay\":true,\"start\":\"2026-12-14\",\"meetLink\":\"https://zoom.us/j/81234567890\"}"),
        all);
    // An all-day event gets level none, yet its join link is still worked out, so none doesn't
    // mean that there is no link.
    QCOMPARE(holiday.value(QStringLiteral("level")).toString(), QStringLiteral("none"));
    const QVariantMap join = holiday.value(QStringLiteral("join")).toMap();
    QCOMPARE(join.value(QStringLiteral("url")).toString(), QStringLiteral("https://zoom.us/j/81234567890"));
    QCOMPARE(join.value(QStringLiteral("name")).toString(), QStringLiteral("Zoom"));
    const QVariantMap plain = links.judge(QStringLiteral("{\"start\":\"2026-12-14T15:00:00Z\"}"), all);
    QCOMPARE(plain.value(QStringLiteral("level")).toString(), QStringLiteral("full"));
    QVERIFY(!plain.contains(QStringLiteral("join")));
    QVERIFY(!links.lastRunError().has_value());
}

void tst_MeetingAlertsRules::stateSilencesByKeyAndShareKey()
{
    AlertEngine engine;
    engine.setEvents(QString::fromUtf8(rulesFeed));
    const QString shareB =
        engine.share(QStringLiteral("{\"title\":\"Later call\",\"start\":\"2026-12-14T15:01:00Z\"}"));
    // Event a is silenced by its own key, id and start text, until 15:01; b is silenced by its
    // share key, with no end time.
    const QVariantMap state{
        {QStringLiteral("a|2026-12-14T15:00:00Z"),
         QVariantMap{{"snoozeUntil", rulesT + rulesMinute}, {"t", rulesT}}},
        {shareB, QVariantMap{{"dismissed", true}, {"t", rulesT}}},
    };
    const QList<DueAlert> due = engine.due({}, rulesT, state);
    QCOMPARE(due.size(), 1);
    QVERIFY(due.first().isTest);
    // At 15:02 the snooze of a is over, so it returns beside the sample, while the dismissed b
    // stays away.
    QCOMPARE(engine.due({}, rulesT + 2 * rulesMinute, state).size(), 2);
}

void tst_MeetingAlertsRules::textsFollowTheTimeZoneSetBeforeTheEngine()
{
    AlertEngine newYork;
    QCOMPARE(newYork.clock(rulesT), QStringLiteral("10:00 AM"));
    QCOMPARE(newYork.span(rulesT, rulesT + 30 * rulesMinute), QStringLiteral("10:00 \u2013 10:30 AM"));
    QCOMPARE(newYork.countdown(rulesT, rulesT - 150000), QStringLiteral("in 2:30"));
    // The zone changes before the second engine is made: 15:00 UTC plus 5:30 is 8:30 PM. New York
    // is put back because TZ belongs to the whole process.
    qputenv("TZ", "Asia/Kolkata");
    tzset();
    AlertEngine kolkata;
    QCOMPARE(kolkata.clock(rulesT), QStringLiteral("8:30 PM"));
    qputenv("TZ", "America/New_York");
    tzset();
}

QTEST_GUILESS_MAIN(tst_MeetingAlertsRules)
#include "tst_MeetingAlertsRules.moc"
