/*
 * Checks how CloudFill turns the feed's JSON into rows, field by field. Tests start from one valid
 * object, baseRow(), change or add keys, and run it through CloudFill::rows(); dates, links,
 * reminders and sources are also parsed directly through their own static functions. Malformed
 * input is expected to drop the row or leave the field unset, depending on the field. Results for
 * bare dates depend on the process time zone, so initTestCase() fixes it before any test runs.
 */
#include "calendar/store/CloudFill.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <ctime>

using namespace tessel::calendar;

namespace {
// Broken JSON text yields an empty object, not an error, so a typo in a literal shows up only as
// missing fields.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Holds just what a valid row needs, plus a padded title. There is no end, so the default length
// applies.
QJsonObject baseRow()
{
    return json(
        R"({"id":"r1","title":"  Budget  ","start":"2025-03-14T09:30:00Z","calendarId":"ann@example.com"})");
}
} // namespace

class tst_CloudFillRows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Bare dates are read as local midnight, so the zone has to be the same on every machine.
        // tzset() makes the C library pick up the new value.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void date_data();
    void date();
    void dropsAndDefaults();
    void bareDate();
    void randomIDs();
    void place_data();
    void place();
    void link_data();
    void link();
    void reminders();
    void source_data();
    void source();
    void sourceFrom();
    void repeats_data();
    void repeats();
};

void tst_CloudFillRows::date_data()
{
    QTest::addColumn<QJsonValue>("value");
    // An invalid QDateTime stands for "no date"; date() below compares its validity with
    // has_value().
    QTest::addColumn<QDateTime>("expected"); // invalid: no date
    const QDateTime utc930(QDate(2025, 3, 14), QTime(9, 30), QTimeZone::utc());
    QTest::addRow("Z") << QJsonValue("2025-03-14T09:30:00Z") << utc930;
    QTest::addRow("fraction") << QJsonValue("2025-03-14T09:30:00.250Z") << utc930.addMSecs(250);
    // 10:30 at +01:00 is 09:30 UTC, the same instant as the first row.
    QTest::addRow("offset") << QJsonValue("2025-03-14T10:30:00+01:00") << utc930;
    QTest::addRow("bare date is local midnight")
        << QJsonValue("2025-03-14") << QDateTime(QDate(2025, 3, 14), QTime(0, 0), QTimeZone("Europe/Berlin"));
    // Without a zone the instant would be ambiguous, so a time of day that lacks one is refused,
    // with a space or with a T.
    QTest::addRow("space, no zone") << QJsonValue("2025-03-14 09:30") << QDateTime();
    QTest::addRow("no zone") << QJsonValue("2025-03-14T09:30:00") << QDateTime();
    // Has the length and shape of a bare date, but there is no month 13.
    QTest::addRow("ten characters, not a day") << QJsonValue("2025-13-01") << QDateTime();
    QTest::addRow("ten characters with a combining mark")
        << QJsonValue(QString::fromUtf8("2025-03-1\u00e4")) << QDateTime();
    QTest::addRow("number") << QJsonValue(1741944600) << QDateTime();
    QTest::addRow("empty") << QJsonValue("") << QDateTime();
}

void tst_CloudFillRows::date()
{
    QFETCH(QJsonValue, value);
    QFETCH(QDateTime, expected);
    const auto d = CloudFill::date(value);
    QCOMPARE(d.has_value(), expected.isValid());
    // Compared as instants, because two QDateTime values may name the same moment in different
    // zones.
    if (d) QCOMPARE(d->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
}

void tst_CloudFillRows::dropsAndDefaults()
{
    QJsonObject capital = baseRow();
    // The status is compared case-sensitively: "Cancelled" is not "cancelled", so this row stays.
    capital["status"] = "Cancelled";
    QJsonObject cancelled = baseRow();
    cancelled["status"] = "cancelled";
    QJsonObject spaceStart = baseRow();
    spaceStart["start"] = "2025-03-14 09:30";
    QJsonObject numberStart = baseRow();
    numberStart["start"] = 1741944600;
    QJsonObject noCalendar = baseRow();
    noCalendar.remove("calendarId");
    QJsonObject emptyCalendar = baseRow();
    emptyCalendar["calendarId"] = "";
    const QList<CloudFill::Row> rows =
        CloudFill::rows({capital, cancelled, spaceStart, numberStart, noCalendar, emptyCalendar, baseRow()});
    // Of seven objects, capital and the plain base row survive. The others fall to a cancelled
    // status, an unreadable start (two of them) or a missing or empty calendarId.
    QCOMPARE(rows.size(), 2);
    const CloudFill::Row &r = rows.last();
    QCOMPARE(r.id, QStringLiteral("r1"));
    QCOMPARE(r.title, QStringLiteral("Budget"));
    // No end was given, so it becomes start plus one hour.
    QCOMPARE(r.end, r.start.addSecs(3600));
    QCOMPARE(r.allDay, false);
    QCOMPARE(r.location, std::nullopt);
    QCOMPARE(r.source, std::nullopt);
    QCOMPARE(r.attendees, QStringList());
    QCOMPARE(r.reminders, std::nullopt);
    QCOMPARE(r.selfResponse, QString());
    QCOMPARE(r.repeats, false);

    QJsonObject mixed = baseRow();
    mixed["attendees"] = QJsonArray{"ann@example.com", 3};
    // One entry that is not a string voids the whole list, not just itself.
    QCOMPARE(CloudFill::rows({mixed}).first().attendees, QStringList());
    mixed["attendees"] = QJsonArray{"Ann@Example.com", " bo "};
    // Valid names are kept exactly as sent, without trimming or case folding.
    QCOMPARE(CloudFill::rows({mixed}).first().attendees, (QStringList{"Ann@Example.com", " bo "}));
}

void tst_CloudFillRows::bareDate()
{
    QJsonObject o = baseRow();
    o["start"] = "2025-03-14";
    o["allDay"] = true;
    const CloudFill::Row r = CloudFill::rows({o}).first();
    QCOMPARE(r.start, QDateTime(QDate(2025, 3, 14), QTime(0, 0), QTimeZone("Europe/Berlin")));
    // The one-hour default holds for all-day rows too; the end is not moved to the next midnight.
    QCOMPARE(r.end, r.start.addSecs(3600));
    QVERIFY(r.allDay);
}

void tst_CloudFillRows::randomIDs()
{
    QJsonObject o = baseRow();
    o.remove("id");
    const QList<CloudFill::Row> a = CloudFill::rows({o});
    const QList<CloudFill::Row> b = CloudFill::rows({o});
    QVERIFY(!a.first().id.isEmpty());
    QCOMPARE(a.first().id, a.first().id.toUpper());
    // Each parse makes up a new id, so two parses of the same object compare unequal. A feed
    // without ids therefore looks changed every time.
    QVERIFY(a != b);
    o["id"] = 12;
    // A numeric id is not converted but replaced. 36 is the length of a UUID written without
    // braces: 32 hex digits and 4 hyphens.
    QVERIFY(CloudFill::rows({o}).first().id.size() == 36);
}

void tst_CloudFillRows::place_data()
{
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QString>("expected"); // empty: none
    // An empty "where" is still a string, so it wins and leaves the row without a place. Only a
    // value of another type, as in the last row, lets "location" through.
    QTest::addRow("empty where beats location") << json(R"({"where":"","location":"Room 4"})") << "";
    QTest::addRow("location trimmed") << json(R"({"location":"  Room 4 "})") << "Room 4";
    QTest::addRow("where wins") << json(R"({"where":"Hall","location":"Room 4"})") << "Hall";
    QTest::addRow("where not a string") << json(R"({"where":5,"location":"Room 4"})") << "Room 4";
}

void tst_CloudFillRows::place()
{
    QFETCH(QJsonObject, extra);
    QFETCH(QString, expected);
    QJsonObject o = baseRow();
    // Lays the extra keys over the base row, replacing any that are already there.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o[it.key()] = it.value();
    const auto location = CloudFill::rows({o}).first().location;
    QCOMPARE(location.value_or(QString()), expected);
    // A blank place has to be unset, not an empty string; value_or() alone could not tell the two
    // apart.
    QCOMPARE(location.has_value(), !expected.isEmpty());
}

void tst_CloudFillRows::link_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("expected");
    QTest::addRow("https") << QJsonValue("https://meet.google.com/abc") << true;
    QTest::addRow("http") << QJsonValue("http://example.com/x") << true;
    QTest::addRow("no scheme") << QJsonValue("example.com/x") << false;
    QTest::addRow("ftp") << QJsonValue("ftp://example.com/x") << false;
    // QUrl lowers the scheme while parsing, so this refusal has to come from the text as it was
    // sent.
    QTest::addRow("upper-case scheme") << QJsonValue("HTTPS://example.com") << false;
    QTest::addRow("no host") << QJsonValue("https:///path") << false;
    QTest::addRow("number") << QJsonValue(42) << false;
    // An object is not searched for a link inside it.
    QTest::addRow("object") << QJsonValue(QJsonObject{{"url", "https://example.com"}}) << false;
}

void tst_CloudFillRows::link()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, expected);
    QCOMPARE(CloudFill::link(value).has_value(), expected);
}

void tst_CloudFillRows::reminders()
{
    // The result is sorted, 30 and 10 becoming 10 and 30. An entry without minutes is skipped, and
    // one without a method still counts.
    QCOMPARE(
        CloudFill::reminders(json(
            R"({"useDefault":false,"overrides":[{"minutes":30,"method":"popup"},{"minutes":10},{"method":"email"}]})")),
        std::optional<QList<qint64>>(QList<qint64>{10, 30}));
    // An empty list and nullopt differ: useDefault false without overrides gives a list with
    // nothing in it.
    QCOMPARE(CloudFill::reminders(json(R"({"useDefault":false})")),
             std::optional<QList<qint64>>(QList<qint64>{}));
    // Overrides count only when useDefault is the boolean false. If it is true, missing or the
    // string "false", the result is nullopt, whatever else is there.
    QCOMPARE(CloudFill::reminders(json(R"({"useDefault":true,"overrides":[{"minutes":5}]})")), std::nullopt);
    QCOMPARE(CloudFill::reminders(json(R"({"overrides":[{"minutes":5}]})")), std::nullopt);
    QCOMPARE(CloudFill::reminders(json(R"({"useDefault":"false"})")), std::nullopt);
    QCOMPARE(CloudFill::reminders(QJsonValue(5)), std::nullopt);
}

void tst_CloudFillRows::source_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("by");
    QTest::addColumn<bool>("automated");
    // Where present is false the last two columns are fillers; source() returns before it reads
    // them.
    QTest::addRow("blank by") << QJsonValue(json(R"({"by":"   "})")) << false << "" << false;
    QTest::addRow("not an object") << QJsonValue("tiveris") << false << "" << false;
    // Known labels are found regardless of case and replaced by a display name; unknown ones such
    // as "calendar-bot" keep their spelling.
    QTest::addRow("label in other case")
        << QJsonValue(json(R"({"by":"TIVERIS-Write"})")) << true << "Tiveris" << true;
    QTest::addRow("daily brief") << QJsonValue(json(R"({"by":"rk-daily-brief"})")) << true << "Daily Brief"
                                 << true;
    QTest::addRow("a person") << QJsonValue(json(R"({"by":"Dana"})")) << true << "Dana" << false;
    // "ai" and "bot" count only as words of their own: names that hold them are people.
    QTest::addRow("ai inside a name") << QJsonValue(json(R"({"by":"Aidan"})")) << true << "Aidan" << false;
    QTest::addRow("bot inside a name") << QJsonValue(json(R"({"by":"Abbott"})")) << true << "Abbott" << false;
    QTest::addRow("ai ending a name")
        << QJsonValue(json(R"({"by":"Kai Moreno"})")) << true << "Kai Moreno" << false;
    QTest::addRow("Maria") << QJsonValue(json(R"({"by":"Maria"})")) << true << "Maria" << false;
    QTest::addRow("ai as a word") << QJsonValue(json(R"({"by":"Scheduling AI"})")) << true << "Scheduling AI"
                                  << true;
    QTest::addRow("bot after a hyphen")
        << QJsonValue(json(R"({"by":"calendar-bot"})")) << true << "calendar-bot" << true;
    QTest::addRow("bot alone") << QJsonValue(json(R"({"by":"BOT"})")) << true << "BOT" << true;
    // Contains neither "ai" nor "bot" and still counts as automated, so those two are not the only
    // marks.
    QTest::addRow("a mark inside a word")
        << QJsonValue(json(R"({"by":"resync-job"})")) << true << "resync-job" << true;
}

void tst_CloudFillRows::source()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, present);
    QFETCH(QString, by);
    QFETCH(bool, automated);
    const auto s = CloudFill::Source::parse(value);
    QCOMPARE(s.has_value(), present);
    if (!s) return;
    QCOMPARE(s->by, by);
    QCOMPARE(s->isAutomated(), automated);
}

void tst_CloudFillRows::sourceFrom()
{
    const auto web = CloudFill::Source::parse(
        json(R"({"by":"Dana","from":" https://example.com/page ","org":"  ","why":"met"})"));
    // QVERIFY leaves the function on failure, so the accesses below never touch an empty optional.
    QVERIFY(web);
    // After trimming, a web address goes to from and leaves fromText unset; other text does the
    // reverse, as the mail case shows. A blank org counts as none.
    QCOMPARE(web->from, std::optional<QUrl>(QUrl(QStringLiteral("https://example.com/page"))));
    QCOMPARE(web->fromText, std::nullopt);
    QCOMPARE(web->org, std::nullopt);
    QCOMPARE(web->why, std::optional<QString>(QStringLiteral("met")));
    const auto mail = CloudFill::Source::parse(
        json(R"({"by":"Dana","from":"Re: dinner plans","at":"2025-03-14T09:30:00Z"})"));
    QVERIFY(mail);
    QCOMPARE(mail->from, std::nullopt);
    // "Re:" looks like a URL scheme, so a colon after a word must not be enough to take the text
    // for a link.
    QCOMPARE(mail->fromText, std::optional<QString>(QStringLiteral("Re: dinner plans")));
    QVERIFY(mail->at);
}

void tst_CloudFillRows::repeats_data()
{
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<bool>("expected");
    // An empty series id says nothing by itself, so the rule decides. Either a non-empty id or at
    // least one rule is enough.
    QTest::addRow("empty series id, one rule")
        << json(R"({"recurringEventId":"","recurrence":["RRULE:FREQ=DAILY"]})") << true;
    QTest::addRow("series id") << json(R"({"recurringEventId":"abc"})") << true;
    QTest::addRow("empty rules") << json(R"({"recurrence":[]})") << false;
    QTest::addRow("neither") << QJsonObject() << false;
}

void tst_CloudFillRows::repeats()
{
    QFETCH(QJsonObject, extra);
    QFETCH(bool, expected);
    QJsonObject o = baseRow();
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o[it.key()] = it.value();
    QCOMPARE(CloudFill::rows({o}).first().repeats, expected);
}

QTEST_GUILESS_MAIN(tst_CloudFillRows)
#include "tst_CloudFillRows.moc"
