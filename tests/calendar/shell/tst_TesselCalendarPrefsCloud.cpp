/*
 * Checks how calendar rows from a cloud feed pass through the static settings facade into the
 * process-wide CloudFill, and how background judging turns held rows into pending counts per
 * account. Both tests share that one fill, so generations are compared with a value read at the
 * start of the test, not with fixed numbers.
 */
#include "calendar/shell/TesselCalendarPrefs.h"
#include "calendar/store/CloudFill.h"
#include "calendar/store/EventStore.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QJsonDocument>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// Text that does not parse gives an empty object and no error, so a typo in a row shows up only in
// later counts.
QJsonObject feedRow(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}
} // namespace

class tst_TesselCalendarPrefsCloud : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void rowsReachTheCloudFill();
    void judgedOnlyWithAccess();
};

void tst_TesselCalendarPrefsCloud::rowsReachTheCloudFill()
{
    test::TempHome home;
    CloudFill &fill = CloudFill::shared();
    const QDateTime from(QDate(2026, 3, 3), QTime(0, 0), QTimeZone("Europe/Berlin"));
    const QDateTime to = from.addDays(16);
    const QList<QJsonObject> withIDs{
        feedRow(
            R"({"id":"a","title":"Lunch","start":"2026-03-05T11:00:00Z","calendarId":"ann.lee@example.com"})"),
        feedRow(
            R"({"id":"b","status":"cancelled","start":"2026-03-05T11:00:00Z","calendarId":"x@example.com"})")};
    const qint64 g = fill.generation();
    TesselCalendarPrefs::setCloudRows(withIDs, from, to);
    QCOMPARE(fill.generation(), g + 1);
    // Two rows go in and one is held; b differs by its cancelled status and its missing title.
    QCOMPARE(fill.rows().size(), 1);
    QCOMPARE(fill.range(), std::optional(CloudFill::Range{from, to}));
    // The same rows over the same range are no change, so the generation stays at g + 1.
    TesselCalendarPrefs::setCloudRows(withIDs, from, to);
    QCOMPARE(fill.generation(), g + 1);
    // Rows without an id get new ones on every answer: each answer is a change.
    const QList<QJsonObject> noIDs{
        feedRow(R"({"title":"Lunch","start":"2026-03-05T11:00:00Z","calendarId":"ann.lee@example.com"})")};
    TesselCalendarPrefs::setCloudRows(noIDs, from, to);
    TesselCalendarPrefs::setCloudRows(noIDs, from, to);
    QCOMPARE(fill.generation(), g + 3);
}

void tst_TesselCalendarPrefsCloud::judgedOnlyWithAccess()
{
    test::TempHome home;
    CloudFill &fill = CloudFill::shared();
    // The kept store loads around today, so the feed's window does too.
    const QDateTime from = QDate::currentDate().startOfDay();
    QJsonObject row = feedRow(R"({"id":"p1","title":"Made on the phone","calendarId":"ann.lee@example.com",)"
                              R"("calendarName":"Work"})");
    row["start"] = from.addDays(2).toUTC().toString(Qt::ISODate);
    TesselCalendarPrefs::setCloudRows({row}, from, from.addDays(16));
    // No calendar folder: nothing is judged.
    TesselCalendarPrefs::judgeFillInBackground();
    // Nothing announces that judging was skipped, so a wrong result gets 200 ms to appear before
    // its absence is checked.
    QTest::qWait(200);
    QVERIFY(fill.pending().isEmpty());

    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    TesselCalendarPrefs::judgeFillInBackground();
    // The row set earlier is still held, so once the folder exists a new call is enough; the
    // result arrives later and is polled for.
    QTRY_COMPARE(fill.pending().size(), 1);
    QCOMPARE(fill.pending().first().account, QStringLiteral("ann.lee@example.com"));
    QCOMPARE(fill.pending().first().count, 1);
}

QTEST_GUILESS_MAIN(tst_TesselCalendarPrefsCloud)
#include "tst_TesselCalendarPrefsCloud.moc"
