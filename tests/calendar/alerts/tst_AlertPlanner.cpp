/*
 * Checks the alert planner against a set clock: noon on 15 June 2026 is passed in, so no result
 * depends on the day of the run. Hand-built event objects, settings and a set of handled shares go
 * to AlertPlanner::plan together with an AlertEngine that judges the events, and the returned
 * items are flattened to text lines and compared in order. A script wrapped round the rules lets
 * an event dictate its own verdict or share. The helpers read the system time zone, so a test
 * holds an AlertsZone before it calls them. The last tests build items by hand and check their
 * identities.
 */
#include "calendar/alerts/AlertPlanner.h"
#include "calendar/alerts/AlertsWorld.h"
#include "calendar/alerts/EventAdapter.h"
#include "engine/AlertEngine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::AlertsZone;

namespace {
// Noon on Monday 15 June 2026 in New York.
QDateTime plannerNow()
{
    // The zone is looked up at each call, so this is noon in New York only while an AlertsZone for
    // New York is alive. Without one it is noon in the machine's zone, and the expected UTC keys
    // no longer match.
    return QDateTime(QDate(2026, 6, 15), QTime(12, 0), QTimeZone::systemTimeZone());
}

// A meeting as the event adapter writes it, with two other people (the rules give it "full").
QJsonObject plannerMeeting(const QString &id, const QString &title, const QDateTime &start,
                           const QJsonObject &extra = {})
{
    // The end lies 1800 seconds, half an hour, after the start. Both dates go through
    // EventAdapter::dateText, because the planner skips an event whose start is in another form.
    QJsonObject event{{"id", id},
                      {"title", title},
                      {"start", EventAdapter::dateText(start)},
                      {"end", EventAdapter::dateText(start.addSecs(1800))},
                      {"allDay", false},
                      {"calendarId", "work"},
                      {"layer", "going"},
                      {"selfResponse", "accepted"},
                      {"transparent", false},
                      {"attendeeCount", 2}};
    // Extra keys come last because QJsonObject::insert replaces the value of a key already there.
    // That is how a row swaps the layer, the start or the end, while a new key such as "_verdict"
    // is simply added.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        event.insert(it.key(), it.value());
    return event;
}

QDateTime plannerAt(int hour, int minute, int second = 0)
{
    return QDateTime(plannerNow().date(), QTime(hour, minute, second), QTimeZone::systemTimeZone());
}

// The shipped rules, then a wrapper that answers from the event's own "_verdict" and "_share" where
// a row needs an answer the rules never give.
QString plannerRules()
{
    // The semicolon before the function guards against rules text that ends without one, where the
    // bracket could be parsed as a call. The old TCAlerts is kept in "rules" before the name is
    // bound to the wrapper, or judge would call itself. The wrapper tests for the key's presence,
    // not its value, so an empty verdict object or an empty share still replaces the rules'
    // answer.
    return *AlertEngine::engineText() + QStringLiteral(R"(
;(function () {
  var rules = TCAlerts;
  TCAlerts = {
    due: rules.due, who: rules.who, countdown: rules.countdown, span: rules.span, clock: rules.clock,
    judge: function (ev, set) { return ev && '_verdict' in ev ? ev._verdict : rules.judge(ev, set); },
    shareOf: function (ev) { return ev && '_share' in ev ? ev._share : rules.shareOf(ev); }
  };
})();
)");
}

// "<title> <fire, local hh:mm:ss>" and " full", " url=…", " name=…" when set.
QStringList plannerLines(const QList<AlertPlanItem> &items)
{
    QStringList lines;
    // Lines keep the order the planner returned, since the order is part of what is compared. Fire
    // times are turned to local time, so 17:58 UTC prints as 13:58:00 in New York.
    for (const AlertPlanItem &item : items) {
        QString line =
            item.title + QLatin1Char(' ') + item.fire.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
        if (item.full) line += QStringLiteral(" full");
        if (item.joinURL) line += QStringLiteral(" url=") + *item.joinURL;
        if (item.joinName) line += QStringLiteral(" name=") + *item.joinName;
        lines.append(line);
    }
    return lines;
}
} // namespace

// The alert planner's decisions: lead, the strict bounds of its window, duplicates, shares handled
// elsewhere, levels, join links, a missing end and its order; and the identities of planned items.
class tst_AlertPlanner : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls the slot with the _data suffix first to fill the table for its partner. The
    // two names must change together, or the test runs without rows and its QFETCH fails.
    void plans_data();
    void plans();
    void itemCarriesKeyShareAndSpan();
    void notLoadedRulesPlanNothing();
    void stableID();
    void notificationIDs_data();
    void notificationIDs();
};

void tst_AlertPlanner::plans_data()
{
    // The rows are built from local dates, so the zone is needed here as well as in plans(), which
    // holds its own.
    AlertsZone inZone("America/New_York");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QJsonArray>("events");
    QTest::addColumn<QStringList>("handled");
    QTest::addColumn<QStringList>("expected");

    const QVariantMap none;
    const QVariantMap lead10{{"lead", 10}};
    const QDateTime now = plannerNow();
    const QJsonObject two = plannerMeeting("e1", "Sync", plannerAt(14, 0));

    // 14:00 less 10 minutes is 13:50. A lead that is missing, fractional or text falls back to 2
    // minutes, hence 13:58 in the rows below, while the double 10.0 has no fraction and counts as
    // 10.
    QTest::addRow("lead 10 fires at 13:50")
        << lead10 << QJsonArray{two} << QStringList() << QStringList{"Sync 13:50:00 full"};
    QTest::addRow("no lead fires at 13:58")
        << none << QJsonArray{two} << QStringList() << QStringList{"Sync 13:58:00 full"};
    QTest::addRow("lead 10.0 is whole") << QVariantMap{{"lead", 10.0}} << QJsonArray{two} << QStringList()
                                        << QStringList{"Sync 13:50:00 full"};
    QTest::addRow("lead 2.5 is no whole number") << QVariantMap{{"lead", 2.5}} << QJsonArray{two}
                                                 << QStringList() << QStringList{"Sync 13:58:00 full"};
    QTest::addRow("lead as text") << QVariantMap{{"lead", "10"}} << QJsonArray{two} << QStringList()
                                  << QStringList{"Sync 13:58:00 full"};

    // The window: later than now + 5 s and earlier than now + 36 h, both strict.
    QTest::addRow("fire at now + 5 s") << none << QJsonArray{plannerMeeting("e", "Edge", now.addSecs(125))}
                                       << QStringList() << QStringList();
    // With the default lead of 120 seconds, a start at now + 126 s fires at now + 6 s, just inside
    // the window. In the row above, 125 - 120 = 5 falls on the bound and is left out.
    QTest::addRow("fire at now + 6 s") << none << QJsonArray{plannerMeeting("e", "Edge", now.addSecs(126))}
                                       << QStringList() << QStringList{"Edge 12:00:06 full"};
    // 129600 seconds are 36 hours and the added 120 are the lead, so the alert falls exactly on
    // the upper bound. One second less gives 23:59:59 on 16 June, since noon plus 36 hours is
    // midnight.
    QTest::addRow("fire at now + 36 h")
        << none << QJsonArray{plannerMeeting("e", "Far", now.addSecs(129600 + 120))} << QStringList()
        << QStringList();
    QTest::addRow("fire a second inside 36 h")
        << none << QJsonArray{plannerMeeting("e", "Far", now.addSecs(129600 + 119))} << QStringList()
        << QStringList{"Far 23:59:59 full"};
    QTest::addRow("already going on") << none << QJsonArray{plannerMeeting("e", "Now", now.addSecs(-600))}
                                      << QStringList() << QStringList();

    // One item per alert key: the first event the rules give a level.
    const QJsonObject birthday = plannerMeeting("dup", "First", plannerAt(14, 0), {{"layer", "dates"}});
    // The first event is on the birthday layer and gets no alert from the rules, so it must not
    // use up the key. "Second" takes the key, and "Third" is dropped as its duplicate.
    QTest::addRow("the same id and start twice")
        << none
        << QJsonArray{birthday, plannerMeeting("dup", "Second", plannerAt(14, 0)),
                      plannerMeeting("dup", "Third", plannerAt(14, 0))}
        << QStringList() << QStringList{"Second 13:58:00 full"};
    QTest::addRow("the same id at two starts")
        << none
        << QJsonArray{plannerMeeting("dup", "A", plannerAt(14, 0)),
                      plannerMeeting("dup", "B", plannerAt(15, 0))}
        << QStringList() << QStringList{"A 13:58:00 full", "B 14:58:00 full"};

    // Shares handled on another computer.
    const QJsonObject handledOne = plannerMeeting("h", "Handled", plannerAt(14, 0), {{"_share", "abc"}});
    // "abc" is in the handled set and removes the first event. "Sync" has no "_share" key, so its
    // share comes from the rules and does not match.
    QTest::addRow("a share handled elsewhere")
        << none << QJsonArray{handledOne, two} << QStringList{"abc"} << QStringList{"Sync 13:58:00 full"};
    // The empty text is in the handled set too, so a plain lookup would drop this event. An empty
    // share has to be told apart before the set is asked.
    QTest::addRow("an empty share is never handled")
        << none << QJsonArray{plannerMeeting("h", "NoShare", plannerAt(14, 0), {{"_share", ""}})}
        << QStringList{""} << QStringList{"NoShare 13:58:00 full"};

    // Levels.
    QTest::addRow("alone is a banner")
        << none << QJsonArray{plannerMeeting("b", "Solo", plannerAt(14, 0), {{"attendeeCount", 0}})}
        << QStringList() << QStringList{"Solo 13:58:00"};
    // The wrapper returns an empty object, so there is no level at all. This row and the next,
    // with the number 3, plan nothing, because a level counts only when it is text.
    QTest::addRow("no level") << none
                              << QJsonArray{plannerMeeting("v", "NoLevel", plannerAt(14, 0),
                                                           {{"_verdict", QJsonObject()}})}
                              << QStringList() << QStringList();
    QTest::addRow("a level that is no text")
        << none
        << QJsonArray{plannerMeeting("v", "Three", plannerAt(14, 0),
                                     {{"_verdict", QJsonObject{{"level", 3}}}})}
        << QStringList() << QStringList();
    // Unlike a missing level, an unfamiliar text still gives an item, only without the full flag.
    QTest::addRow("an unknown level is no full one")
        << none
        << QJsonArray{plannerMeeting("v", "Odd", plannerAt(14, 0),
                                     {{"_verdict", QJsonObject{{"level", "loud"}}}})}
        << QStringList() << QStringList{"Odd 13:58:00"};
    QTest::addRow("a declined meeting")
        << none
        << QJsonArray{plannerMeeting("d", "Pitch", plannerAt(14, 0),
                                     {{"selfResponse", "declined"}, {"layer", "no"}})}
        << QStringList() << QStringList();

    // Join links.
    QTest::addRow("a call link") << none
                                 << QJsonArray{plannerMeeting(
                                        "j", "Call", plannerAt(14, 0),
                                        {{"meetLink", "https://meet.google.com/abc-defg-hij"}})}
                                 << QStringList()
                                 << QStringList{"Call 13:58:00 full url=https://meet.google.com/abc-defg-hij "
                                                "name=Google Meet"};
    // The verdict is supplied whole, so the rules cannot add a name for the link. joinName stays
    // unset and the line ends after the URL.
    QTest::addRow("a link without a name")
        << none
        << QJsonArray{plannerMeeting(
               "j", "Bare", plannerAt(14, 0),
               {{"_verdict",
                 QJsonObject{{"level", "full"}, {"join", QJsonObject{{"url", "https://x.example/j"}}}}}})}
        << QStringList() << QStringList{"Bare 13:58:00 full url=https://x.example/j"};

    // Dates: a start that cannot be read is skipped, whatever the rules would say.
    QTest::addRow("a start in another form")
        << none
        << QJsonArray{plannerMeeting("s", "Loose", plannerAt(14, 0), {{"start", "2026-06-15T18:00:00Z"}})}
        << QStringList() << QStringList();

    // Order: by fire time; equal fire times keep the events' order.
    QTest::addRow("earliest first, ties in order")
        << none
        << QJsonArray{plannerMeeting("c", "C", plannerAt(15, 0)), plannerMeeting("b", "B", plannerAt(14, 0)),
                      plannerMeeting("a", "A", plannerAt(14, 0)), plannerMeeting("z", "Z", plannerAt(13, 0))}
        << QStringList()
        << QStringList{"Z 12:58:00 full", "B 13:58:00 full", "A 13:58:00 full", "C 14:58:00 full"};
}

void tst_AlertPlanner::plans()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QJsonArray, events);
    QFETCH(QStringList, handled);
    QFETCH(QStringList, expected);
    AlertsZone inZone("America/New_York");
    AlertEngine engine(plannerRules(), AlertEngine::Face::calendarWindow);
    // A script error in the wrapper would leave the engine not ready, and the rows that expect an
    // empty plan would then pass for the wrong reason.
    QVERIFY(engine.ready());
    QList<QJsonObject> objects;
    for (const QJsonValue &event : events)
        objects.append(event.toObject());
    const QList<AlertPlanItem> items = AlertPlanner::plan(objects, settings, plannerNow(), engine,
                                                          QSet<QString>(handled.begin(), handled.end()));
    QCOMPARE(plannerLines(items), expected);
}

void tst_AlertPlanner::itemCarriesKeyShareAndSpan()
{
    AlertsZone inZone("America/New_York");
    AlertEngine engine(AlertEngine::engineText(), AlertEngine::Face::calendarWindow);
    const QDateTime start = plannerAt(14, 0);
    // Only the end is made unreadable. Unlike a bad start, it must not keep the event out of the
    // plan.
    const QJsonObject broken = plannerMeeting("cal:e.ics", "Sync", start, {{"end", "later"}});
    const QList<AlertPlanItem> items = AlertPlanner::plan({broken}, {}, plannerNow(), engine, {});
    QCOMPARE(items.size(), 1);
    const AlertPlanItem &item = items.constFirst();
    // New York is at UTC-4 in June, so 14:00 stands in the key as 18:00 with milliseconds and a Z.
    QCOMPARE(item.key, QStringLiteral("cal:e.ics|2026-06-15T18:00:00.000Z"));
    QCOMPARE(item.start, start);
    QCOMPARE(item.fire, start.addSecs(-120));
    QCOMPARE(item.share, engine.share(QString::fromUtf8(QJsonDocument(broken).toJson())));
    QVERIFY(item.share.startsWith(QLatin1String("tc1:")));
    // An end that cannot be read gives an hour.
    QCOMPARE(item.span, QStringLiteral("2:00 \u2013 3:00 PM"));
}

void tst_AlertPlanner::notLoadedRulesPlanNothing()
{
    AlertsZone inZone("America/New_York");
    // The same meeting at 14:00 is planned under working rules, so the empty result can only come
    // from the engine that did not load.
    AlertEngine broken(QStringLiteral("this is not a script {"), AlertEngine::Face::calendarWindow);
    QVERIFY(!broken.ready());
    QCOMPARE(AlertPlanner::plan({plannerMeeting("e", "Sync", plannerAt(14, 0))}, {}, plannerNow(), broken, {})
                 .size(),
             0);
}

void tst_AlertPlanner::stableID()
{
    AlertPlanItem item;
    item.key = QStringLiteral("evt|2026-06-15T18:00:00.000Z");
    // This is 1781546280 seconds after 1970; less the 978307200 seconds up to 2001 it is
    // 803239080, the number after the @ in the hashed text.
    item.fire = QDateTime(QDate(2026, 6, 15), QTime(17, 58), Qt::UTC);
    // SHA-256 of "evt|2026-06-15T18:00:00.000Z@803239080", as another implementation computes it.
    QCOMPARE(item.stableID().toString(QUuid::WithoutBraces).toUpper(),
             QStringLiteral("0E7A0E07-A2AC-50B1-83CF-452EBD89FC69"));
    // The version and variant bits are written over the hash: the third group of the id begins
    // with 5 and the fourth with 8. QUuid::Sha1 is the name of version 5, although the digest here
    // is SHA-256.
    QCOMPARE(item.stableID().version(), QUuid::Sha1);
    QCOMPARE(item.stableID().variant(), QUuid::DCE);

    AlertPlanItem sameSecond = item;
    // 999 ms stay within the same whole second, and the title takes no part in the hash, so a
    // renamed meeting keeps its id.
    sameSecond.fire = item.fire.addMSecs(999);
    sameSecond.title = QStringLiteral("Another title");
    QCOMPARE(sameSecond.stableID(), item.stableID());
    AlertPlanItem later = item;
    later.fire = item.fire.addSecs(1);
    QVERIFY(later.stableID() != item.stableID());
    AlertPlanItem otherKey = item;
    otherKey.key = QStringLiteral("evt|2026-06-15T18:00:00.001Z");
    QVERIFY(otherKey.stableID() != item.stableID());

    // Seconds since 2001 are cut toward zero, before 2001 too.
    QCOMPARE(secondsSince2001(QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59, 500), Qt::UTC)), qint64(0));
    // The check above lies half a second before 2001 and gives 0, where rounding down would give
    // -1. Here 1.9 seconds give 1.
    QCOMPARE(secondsSince2001(QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 900), Qt::UTC)), qint64(1));
}

void tst_AlertPlanner::notificationIDs_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("prefix");
    QTest::addRow("a meeting") << QStringLiteral("evt|2026-06-15T18:00:00.000Z")
                               << QStringLiteral("tc.alert.");
    // The longer prefix is for a key that begins with "test|". The last row has the same letters
    // further in and stays an ordinary alert.
    QTest::addRow("the sample") << QStringLiteral("test|803239080") << QStringLiteral("tc.alert.test.");
    QTest::addRow("test inside the id") << QStringLiteral("my-test|1") << QStringLiteral("tc.alert.");
}

void tst_AlertPlanner::notificationIDs()
{
    QFETCH(QString, key);
    QFETCH(QString, prefix);
    AlertPlanItem item;
    item.key = key;
    item.fire = QDateTime(QDate(2026, 6, 15), QTime(17, 58), Qt::UTC);
    const QString id = item.notificationID();
    // QUuid::toString gives lower-case digits, so the expected text is raised to upper case before
    // the two are compared.
    QCOMPARE(id, prefix + item.stableID().toString(QUuid::WithoutBraces).toUpper());
    // A UUID without braces is 32 hex digits and 4 dashes.
    QCOMPARE(id.mid(prefix.size()).size(), 36);
    QCOMPARE(id.mid(prefix.size()), id.mid(prefix.size()).toUpper());
}

// The Q_OBJECT class is declared in a source file, so moc's output has to be included after it, or
// its meta-object is not defined at link time.
QTEST_MAIN(tst_AlertPlanner)
#include "tst_AlertPlanner.moc"
