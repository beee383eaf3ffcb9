/*
 * Checks which ISO 8601 texts become a point in time and which are refused. Each row is run
 * through parseISOms and parseDate, which must agree on both the value and the refusal.
 */
#include "engine/IsoDate.h"

#include <QTest>

#include <ctime>

using namespace tessel;

class tst_IsoDate : public QObject
{
    Q_OBJECT
private slots:
    // Bare days mean local midnight, so the zone has to be fixed before the first row; tzset makes
    // the C library read TZ again.
    void initTestCase()
    {
        qputenv("TZ", "America/New_York");
        tzset();
    }
    void parse_data();
    void parse();
};

void tst_IsoDate::parse_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("ms"); // NaN: no date
    const double nan = qQNaN();
    const double t = 1797260400000.0; // 2026-12-14T15:00:00Z
    QTest::addRow("UTC") << QVariant(QStringLiteral("2026-12-14T15:00:00Z")) << t;
    QTest::addRow("offset with colon") << QVariant(QStringLiteral("2026-12-14T10:00:00-05:00")) << t;
    // 20:30 minus 5:30 is 15:00 UTC, the same instant as t.
    QTest::addRow("offset without colon") << QVariant(QStringLiteral("2026-12-14T20:30:00+0530")) << t;
    QTest::addRow("fractional seconds") << QVariant(QStringLiteral("2026-12-14T15:00:00.250Z")) << t + 250;
    QTest::addRow("one fractional digit") << QVariant(QStringLiteral("2026-12-14T15:00:00.5Z")) << t + 500;
    QTest::addRow("nine fractional digits")
        << QVariant(QStringLiteral("2026-12-14T15:00:00.123456789Z")) << t + 123;
    // New York is at UTC-5 in December, so midnight is 05:00Z, ten hours before t. In the July row
    // it is at UTC-4, so midnight is 04:00Z.
    QTest::addRow("bare day is local midnight") << QVariant(QStringLiteral("2026-12-14")) << 1797224400000.0;
    QTest::addRow("bare day in summer time") << QVariant(QStringLiteral("2026-07-14")) << 1784001600000.0;
    QTest::addRow("date-time without zone") << QVariant(QStringLiteral("2026-12-14T15:00:00")) << nan;
    QTest::addRow("space for the T") << QVariant(QStringLiteral("2026-12-14 15:00:00Z")) << nan;
    QTest::addRow("no seconds") << QVariant(QStringLiteral("2026-12-14T15:00Z")) << nan;
    QTest::addRow("impossible day") << QVariant(QStringLiteral("2026-02-30T15:00:00Z")) << nan;
    QTest::addRow("impossible bare day") << QVariant(QStringLiteral("2026-13-01")) << nan;
    QTest::addRow("hour 24") << QVariant(QStringLiteral("2026-12-14T24:00:00Z")) << nan;
    QTest::addRow("ten characters that are no day") << QVariant(QStringLiteral("2026/12/14")) << nan;
    QTest::addRow("empty") << QVariant(QString()) << nan;
    // The number equals t, but a value that is not text is refused.
    QTest::addRow("a number") << QVariant(1797260400000.0) << nan;
    QTest::addRow("absent") << QVariant() << nan;
}

void tst_IsoDate::parse()
{
    QFETCH(QVariant, value);
    QFETCH(double, ms);
    const auto got = IsoDate::parseISOms(value);
    // NaN is unequal even to itself, so the marker for no date needs qIsNaN.
    if (qIsNaN(ms)) {
        QVERIFY(!got.has_value());
        QVERIFY(!IsoDate::parseDate(value).has_value());
    } else {
        QVERIFY(got.has_value());
        QCOMPARE(*got, ms);
        QCOMPARE(double(IsoDate::parseDate(value)->toMSecsSinceEpoch()), ms);
    }
}

QTEST_GUILESS_MAIN(tst_IsoDate)
#include "tst_IsoDate.moc"
