#include "platform/LiningText.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTest>

using namespace tessel;

namespace {
QFont liningSerif(const QString &file, int pixels)
{
    const int id = QFontDatabase::addApplicationFont(file);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    QFont font(families.value(0));
    font.setPixelSize(pixels);
    return font;
}

// The height of a glyph's outline.
qreal liningInkHeight(const QRawFont &raw, quint32 glyph)
{
    return raw.pathForGlyph(glyph).boundingRect().height();
}
} // namespace

// Digits of the serif display faces in lining figures, whatever the faces' defaults.
class tst_LiningText : public QObject
{
    Q_OBJECT
private slots:
    void digitsStandAtCapHeight_data();
    void digitsStandAtCapHeight();
    void drawsWhatItShaped();
    void plainFaceDrawsAsQtDoes();
};

void tst_LiningText::digitsStandAtCapHeight_data()
{
    QTest::addColumn<QString>("file");
    QTest::addRow("Cormorant Garamond") << QStringLiteral(":/fonts/CormorantGaramond-Medium.ttf");
    QTest::addRow("EB Garamond") << QStringLiteral(":/fonts/EBGaramond12-Regular.otf");
}

void tst_LiningText::digitsStandAtCapHeight()
{
    QFETCH(QString, file);
    const QFont font = liningSerif(file, 60);
    const QRawFont raw = QRawFont::fromFont(font);
    QVERIFY(raw.isValid());
    const QString text = QStringLiteral("1:22");
    const LiningText line(text, font);
    QVERIFY(line.shaped());
    const QList<quint32> lining = line.glyphs().glyphIndexes();
    QCOMPARE(lining.size(), 4);

    // The face's own figures: the "1" is an old-style one, short as an "I" in small capitals.
    const QList<quint32> plain = raw.glyphIndexesForString(text);
    QVERIFY(liningInkHeight(raw, plain.at(0)) <
            0.9 * liningInkHeight(raw, raw.glyphIndexesForString(QStringLiteral("H")).at(0)));
    // Shaped with the lining feature: another glyph, as tall as the capitals, and as tall as the "2".
    QVERIFY(lining.at(0) != plain.at(0));
    const qreal capital = liningInkHeight(raw, raw.glyphIndexesForString(QStringLiteral("H")).at(0));
    QVERIFY2(std::abs(liningInkHeight(raw, lining.at(0)) - capital) < 0.12 * capital,
             qPrintable(QStringLiteral("%1 vs %2").arg(liningInkHeight(raw, lining.at(0))).arg(capital)));
    QVERIFY(std::abs(liningInkHeight(raw, lining.at(2)) - capital) < 0.12 * capital);
    QVERIFY(line.width() > 0);
}

void tst_LiningText::drawsWhatItShaped()
{
    const QFont font = liningSerif(QStringLiteral(":/fonts/CormorantGaramond-Medium.ttf"), 60);
    const LiningText line(QStringLiteral("1:22"), font);
    QImage image(300, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        line.drawCentred(painter, QRectF(0, 0, 300, 100));
    }
    // Ink in the middle of the image, spread about the centre like the line's width.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    QVERIFY(right > left);
    QVERIFY(std::abs((left + right) / 2.0 - 150) < 6);
    QVERIFY(right - left + 1 <= line.width() + 2);
    QVERIFY(right - left + 1 >= 0.7 * line.width());
}

void tst_LiningText::plainFaceDrawsAsQtDoes()
{
    // A face without the feature keeps Qt's own shaping and measures as Qt does.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    if (QRawFont::fromFont(font).familyName() != QLatin1String("DejaVu Sans"))
        QSKIP("DejaVu Sans is not installed");
    const LiningText line(QStringLiteral("1:22"), font);
    QVERIFY(!line.shaped());
    QCOMPARE(line.width(), QFontMetricsF(font).horizontalAdvance(QStringLiteral("1:22")));
}

QTEST_MAIN(tst_LiningText)
#include "tst_LiningText.moc"
