// The weather's hour line and its chart module: with the module the line is a Qt Charts chart drawn in
// the accent colour, with a dot on each hour; without it the line draws nothing, says why, and the
// hours card around it is whole. Pictures go to $TESSEL_SHOT_DIR/hour-line when set.

#include "calendar/look/Theme.h"
#include "calendar/weather/HourLine.h"
#include "calendar/weather/WeatherHoursCard.h"
#include "platform/OnDemandModule.h"
#include "support/ShotFolder.h"

#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

namespace {
const QList<double> hourLineTemps{12, 14, 17, 16, 11, 9, 10};

// The number of pixels within a few steps of `colour`.
int hourLineInk(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 200 && std::abs(pixel.red() - colour.red()) < 24 &&
                std::abs(pixel.green() - colour.green()) < 24 && std::abs(pixel.blue() - colour.blue()) < 24)
                ++count;
        }
    return count;
}

QImage hourLineShot(QWidget &widget, const QString &name)
{
    widget.show();
    QCoreApplication::processEvents();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    static test::ShotFolder shots(QStringLiteral("hour-line"));
    image.save(shots.file(name + QStringLiteral(".png")));
    return image;
}
} // namespace

class tst_HourLine : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { OnDemandModule::setFoldersForTests({}); }

    void theModuleDrawsTheChart()
    {
        HourLine line(hourLineTemps);
        QVERIFY2(line.chart(), qPrintable(line.chartError()));
        QCOMPARE(line.chartError(), QString());
        QVERIFY(line.chart()->inherits("QChartView"));
        QCOMPARE(line.chart()->parentWidget(), &line);
        line.setFixedSize(WeatherHoursCard::columnWidth * int(hourLineTemps.size()),
                          WeatherHoursCard::lineHeight);
        const QColor accent = Theme::accent().resolve(line.palette());
        const QImage image = hourLineShot(line, QStringLiteral("with-module"));
        // The line and its dots in the accent colour, on a transparent ground.
        QVERIFY2(hourLineInk(image, accent) > 100, qPrintable(QString::number(hourLineInk(image, accent))));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        // The highest hour (17 °C, the third) sits near the top, the lowest (9 °C, the sixth) near the
        // bottom: in the middle of their columns, the accent lies in the upper or lower half.
        const auto inkIn = [&](int column, bool upper) {
            const int x0 = column * WeatherHoursCard::columnWidth + WeatherHoursCard::columnWidth / 2 - 3;
            const int y0 = upper ? 0 : image.height() / 2;
            return hourLineInk(image.copy(x0, y0, 6, image.height() / 2), accent);
        };
        QVERIFY(inkIn(2, true) > 0 && inkIn(2, false) == 0);
        QVERIFY(inkIn(5, false) > 0 && inkIn(5, true) == 0);
    }

    void withoutTheModuleTheLineDrawsNothing()
    {
        QTemporaryDir empty;
        OnDemandModule::setFoldersForTests({empty.path()});
        HourLine line(hourLineTemps);
        QCOMPARE(line.chart(), nullptr);
        QVERIFY2(line.chartError().contains(QLatin1String("libtessel-hourchart.so")),
                 qPrintable(line.chartError()));
        QVERIFY(line.chartError().contains(empty.path()));
        line.setFixedSize(WeatherHoursCard::columnWidth * int(hourLineTemps.size()),
                          WeatherHoursCard::lineHeight);
        const QImage image = hourLineShot(line, QStringLiteral("without-module"));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixelColor(x, y).alpha(), 0);
        // A palette change has nothing to recolour.
        QPalette palette = line.palette();
        palette.setColor(QPalette::Window, Qt::black);
        line.setPalette(palette);
        QCOMPARE(line.chart(), nullptr);
    }

    void theCardKeepsItsHoursWithoutTheModule()
    {
        QTemporaryDir empty;
        OnDemandModule::setFoldersForTests({empty.path()});
        QList<WeatherHour> hours;
        for (int i = 0; i < 4; ++i)
            hours.append({double(800000000 + 3600 * i), 10.0 + i, QStringLiteral("sun.max.fill"), 0});
        WeatherHoursCard card(hours);
        const HourLine *line = card.findChild<HourLine *>();
        QVERIFY(line);
        QCOMPARE(line->chart(), nullptr);
        QCOMPARE(line->size().width(), WeatherHoursCard::columnWidth * 4);
        QStringList texts;
        for (const QLabel *label : card.findChildren<QLabel *>())
            texts.append(label->text());
        QVERIFY2(texts.contains(QStringLiteral("Now")), qPrintable(texts.join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(tst_HourLine)
#include "tst_HourLine.moc"
