#include "menubar/clock/BarFont.h"
#include "menubar/clock/DateTile.h"
#include "menubar/clock/StackedClock.h"
#include "platform/Appearance.h"
#include "support/ClockWorld.h"

#include <QFontMetricsF>
#include <QTest>
#include <QTimeZone>

#include <cmath>

using namespace tessel;
using namespace tessel::menubar;

namespace {
// The first column (in points) holding any visible pixel, or -1.
double stackedFirstInkedColumn(const QImage &image)
{
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y).alpha() > 40) return x / image.devicePixelRatio();
    return -1;
}
} // namespace

// The date tile's geometry and legibility, and the stacked clock's layout, colours and fit.
class tst_StackedClock : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::pinClockWorld(); }
    void tileGeometryAtThirteen();
    void tileDrawing();
    void contrast_data();
    void contrast();
    void band();
    void linesHaveNoCommas();
    void quietFollowsAppearance();
    void textColumnStartsAfterThePill();
    void inkFitsTheBar();
};

void tst_StackedClock::tileGeometryAtThirteen()
{
    const DateTile::Geometry g = DateTile::geometry(13);
    QCOMPARE(g.side, 16);
    QCOMPARE(g.band, 7); // 0.42 × 16 = 6.72
    QCOMPARE(g.radius, 2.88);
    QCOMPARE(g.dayFont, 8.0);
    QCOMPARE(g.weekdayFont, 4.8);
    QCOMPARE(DateTile::geometry(13.5).side, 17); // halves away from zero
}

void tst_StackedClock::tileDrawing()
{
    const Appearance::Scope light(false);
    const BarFont::RatioScope sharp(4);
    const QImage tile =
        DateTile::image(test::clockWorldAt(2026, 11, 28, 19, 5), QTimeZone::systemTimeZone(), 13);
    QCOMPARE(tile.deviceIndependentSize(), QSizeF(16, 16));
    QCOMPARE(tile.text(QStringLiteral("Description")), QStringLiteral("SAT 28"));
    const qreal r = tile.devicePixelRatio();
    // The band carries the gold at its left edge (the weekday sits in the middle), the page below is
    // the label colour, and the day's digits are punched through to transparency.
    QCOMPARE(tile.pixelColor(int(1 * r), int(3.5 * r)).rgb(), DateTile::band().rgb());
    QCOMPARE(tile.pixelColor(int(1 * r), int(10 * r)).rgb(), QColor(0, 0, 0).rgb());
    int punched = 0;
    for (int x = int(3 * r); x < int(13 * r); ++x)
        for (int y = int(8 * r); y < int(15 * r); ++y)
            punched += tile.pixelColor(x, y).alpha() == 0 ? 1 : 0;
    QVERIFY2(punched > 4, "the day number is cut out of the page");
    // Rounded corners stay clear.
    QCOMPARE(tile.pixelColor(0, 0).alpha(), 0);
}

void tst_StackedClock::contrast_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("expected");
    QTest::addRow("black on white is 21") << QColor(0, 0, 0) << QColor(255, 255, 255) << 21.0;
    QTest::addRow("white on black is 21") << QColor(255, 255, 255) << QColor(0, 0, 0) << 21.0;
    QTest::addRow("a colour on itself is 1") << QColor(138, 107, 60) << QColor(138, 107, 60) << 1.0;
}

void tst_StackedClock::contrast()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, expected);
    QVERIFY(qAbs(DateTile::contrast(a, b) - expected) < 1e-9);
    QCOMPARE(DateTile::contrast(a, b), DateTile::contrast(b, a));
    const QColor grey(85, 85, 85), cream(242, 237, 230);
    QCOMPARE(DateTile::contrast(grey, cream), DateTile::contrast(cream, grey));
}

void tst_StackedClock::band()
{
    const QColor white(255, 255, 255);
    QVERIFY(DateTile::contrast(DateTile::gold(), white) >= 4.5);
    QCOMPARE(DateTile::band().rgb(), DateTile::gold().rgb());

    // A light yellow darkens in 5 % steps and stops at the first step that reaches 4.5.
    const QColor yellow(250, 235, 140);
    const QColor banded = DateTile::band(yellow);
    QVERIFY(DateTile::contrast(banded, white) >= 4.5);
    const double k = banded.redF() / yellow.redF();
    const int steps = int(std::round((1 - k) / 0.05));
    QVERIFY(steps >= 1 && steps <= 14);
    const double previous = 1 - 0.05 * (steps - 1);
    const QColor before = QColor::fromRgbF(float(previous * yellow.redF()), float(previous * yellow.greenF()),
                                           float(previous * yellow.blueF()));
    QVERIFY(DateTile::contrast(before, white) < 4.5);

    // White needs 11 steps: 0.50 of each channel is still under 4.5, 0.45 reaches it.
    const QColor darkest = DateTile::band(white);
    QVERIFY(qAbs(darkest.redF() - 0.45) < 1e-3);
    QVERIFY(DateTile::contrast(QColor::fromRgbF(0.5f, 0.5f, 0.5f), white) < 4.5);
}

void tst_StackedClock::linesHaveNoCommas()
{
    const StackedClock::Lines lines =
        StackedClock::lines(test::clockWorldAt(2026, 11, 28, 19, 5), QTimeZone::systemTimeZone());
    QCOMPARE(lines.date, QStringLiteral("Sat Nov 28"));
    QCOMPARE(lines.time, QStringLiteral("7:05\u202FPM"));
}

void tst_StackedClock::quietFollowsAppearance()
{
    QCOMPARE(StackedClock::quietLight(), QColor(85, 85, 85));
    QCOMPARE(StackedClock::quietDark(), QColor(174, 174, 174));
    {
        const Appearance::Scope light(false);
        QCOMPARE(StackedClock::quiet(), StackedClock::quietLight());
    }
    const Appearance::Scope dark(true);
    QCOMPARE(StackedClock::quiet(), StackedClock::quietDark());
}

void tst_StackedClock::textColumnStartsAfterThePill()
{
    const QDateTime when = test::clockWorldAt(2026, 11, 28, 19, 5);
    const QImage bare = StackedClock::image(when, QTimeZone::systemTimeZone(), std::nullopt);
    QCOMPARE(bare.deviceIndependentSize().height(), 22.0);
    QCOMPARE(bare.text(QStringLiteral("Description")), QStringLiteral("7:05\u202FPM, Sat Nov 28"));
    const double start = stackedFirstInkedColumn(bare);
    QVERIFY2(start >= 0 && start < 2, qPrintable(QString::number(start)));

    QImage pill(60, 22, QImage::Format_ARGB32_Premultiplied); // an empty pill: only its width shows
    pill.fill(Qt::transparent);
    const QImage withPill = StackedClock::image(when, QTimeZone::systemTimeZone(), pill);
    const double shifted = stackedFirstInkedColumn(withPill);
    QVERIFY2(shifted >= 65 && shifted < 67, qPrintable(QString::number(shifted)));
    QCOMPARE(withPill.deviceIndependentSize().width() - bare.deviceIndependentSize().width(), 65.0);
}

void tst_StackedClock::inkFitsTheBar()
{
    // The two lines' ink must fit a 16.5-point bar at the menu bar size of 13, while stacking the
    // lines' boxes (the old layout) would not: the check would catch a layout that overflows.
    QCOMPARE(BarFont::pointSize(), 13.0);
    const QDateTime when(QDate(2026, 11, 29), QTime(9, 33), QTimeZone("America/New_York"));
    const double ink = StackedClock::inkHeight(when, QTimeZone("America/New_York"));
    QVERIFY2(ink <= 16.5, qPrintable(QString::number(ink)));
    QVERIFY(ink > 10);
    const double boxes = QFontMetricsF(StackedClock::timeFont(13)).height() +
                         QFontMetricsF(BarFont::system(std::round(13 * 0.72))).height() - 1;
    QVERIFY2(boxes > 16.5, qPrintable(QString::number(boxes)));
    qInfo("two-line clock: ink %.1fpt (line boxes were %.1fpt)", ink, boxes);
}

QTEST_MAIN(tst_StackedClock)
#include "tst_StackedClock.moc"
