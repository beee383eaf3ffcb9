/*
 * Checks how Feedback::preparedScreenshot() fits a picture to an edge limit and a byte budget. The
 * tests feed it generated images, smooth gradients that compress well and noise that does not, and
 * read back the format and size of the result. Where the exact encode matters, they compare bytes
 * with a JPEG made by the local helper. The last test checks the rule for successive edge targets
 * on its own.
 */
#include "FeedbackImages.h"
#include "FeedbackTestKit.h"
#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackScreenshotPrep.h"

#include <QTest>

using namespace tessel;
using tessel::test::encoded;
using tessel::test::formatAndSize;
using tessel::test::gradientImage;
using tessel::test::noiseImage;

namespace {
// The same picture scaled to `size` and encoded by hand: what one attempt at `quality` gives.
QByteArray attempt(const QByteArray &source, const QSize &size, int quality)
{
    // The order matters: QBuffer takes new data only while closed, and the reader must know the
    // scaled size before read(). Scaling inside the reader is part of the recipe, as another
    // scaler could give other pixels and break the byte comparisons.
    QBuffer buffer;
    buffer.setData(source);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setScaledSize(size);
    return encoded(reader.read(), "jpeg", quality);
}
} // namespace

// Fitting a picture to the feedback service's limits before it is uploaded.
class tst_FeedbackScreenshotPrep : public QObject
{
    Q_OBJECT
private slots:
    void aFittingJpegGoesAsItIs();
    void aLargePngBecomesA1600PixelJpegAtQuality80();
    void aSmallerPictureIsNeverEnlarged();
    void limitsAreRaisedToTheirFloors_data();
    void limitsAreRaisedToTheirFloors();
    void fiveEncodesOverBudgetGiveTheSmallest();
    void nonImagesGiveNone_data();
    void nonImagesGiveNone();
    void theNextTargetFollowsTheShrinkRule();
};

void tst_FeedbackScreenshotPrep::aFittingJpegGoesAsItIs()
{
    test::FeedbackWorld world;
    QByteArray jpeg = encoded(noiseImage(1200, 800), "jpeg", 40);
    QVERIFY(jpeg.size() < 900000);
    // The padding brings the file to exactly 900,000 bytes without changing the picture. A fresh
    // encode would lose it, so equality below proves that the input was passed through.
    jpeg.append(QByteArray(900000 - jpeg.size(), '\0')); // readers stop at the end-of-image mark
    QCOMPARE(formatAndSize(jpeg), qMakePair(QByteArray("jpeg"), QSize(1200, 800)));
    QCOMPARE(Feedback::preparedScreenshot(jpeg), jpeg);
    // The same bytes over a smaller edge limit are shrunk.
    const auto shrunk = Feedback::preparedScreenshot(jpeg, 1000);
    QVERIFY(shrunk && *shrunk != jpeg);
    // 800 × 1000 / 1200 is 666.7, rounded to 667.
    QCOMPARE(formatAndSize(*shrunk).second, QSize(1000, 667));
}

void tst_FeedbackScreenshotPrep::aLargePngBecomesA1600PixelJpegAtQuality80()
{
    test::FeedbackWorld world;
    const QByteArray png = encoded(gradientImage(3000, 2000), "png");
    const auto prepared = Feedback::preparedScreenshot(png);
    QVERIFY(prepared);
    QCOMPARE(formatAndSize(*prepared), qMakePair(QByteArray("jpeg"), QSize(1600, 1067)));
    // Equal bytes show that the first attempt, edge 1600 at quality 80, was taken. The height is
    // 2000 × 1600 / 3000 = 1066.7, rounded to 1067.
    QCOMPARE(*prepared, attempt(png, QSize(1600, 1067), 80));
}

void tst_FeedbackScreenshotPrep::aSmallerPictureIsNeverEnlarged()
{
    test::FeedbackWorld world;
    const auto prepared = Feedback::preparedScreenshot(encoded(gradientImage(1000, 800), "png"));
    QVERIFY(prepared);
    // The longer edge is already under 1600, so the PNG changes format but keeps its size.
    QCOMPARE(formatAndSize(*prepared), qMakePair(QByteArray("jpeg"), QSize(1000, 800)));
}

void tst_FeedbackScreenshotPrep::limitsAreRaisedToTheirFloors_data()
{
    QTest::addColumn<int>("maxLongEdge");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QSize>("size");
    // Under a 100-byte budget every attempt would miss and the smallest (the fifth) would win; at the
    // 16,000-byte floor the first attempt fits.
    QTest::addRow("bytes 100 → 16,000") << 1600 << 100 << QSize(400, 300);
    // An edge of 64 gives a height of 300 × 64 / 400 = 48.
    QTest::addRow("edge 10 → 64") << 10 << 1500000 << QSize(64, 48);
}

void tst_FeedbackScreenshotPrep::limitsAreRaisedToTheirFloors()
{
    QFETCH(int, maxLongEdge);
    QFETCH(int, maxBytes);
    QFETCH(QSize, size);
    test::FeedbackWorld world;
    const auto prepared =
        Feedback::preparedScreenshot(encoded(gradientImage(400, 300), "png"), maxLongEdge, maxBytes);
    QVERIFY(prepared);
    QVERIFY(prepared->size() <= FeedbackScreenshotPrep::minimumBytes);
    QCOMPARE(formatAndSize(*prepared).second, size);
}

void tst_FeedbackScreenshotPrep::fiveEncodesOverBudgetGiveTheSmallest()
{
    test::FeedbackWorld world;
    // Noise compresses so badly that even the fifth attempt misses 16,000 bytes. The caller still
    // gets that result, not none.
    const QByteArray png = encoded(noiseImage(2400, 1600), "png");
    const auto prepared = Feedback::preparedScreenshot(png, std::nullopt, 16000);
    QVERIFY(prepared);
    QVERIFY(prepared->size() > 16000);
    // 1600, 1200, 900, 675, 506 at 80, 70, 60, 50, 50: the last is the smallest.
    QCOMPARE(formatAndSize(*prepared).second, QSize(506, 337));
    // The height is 1600 × 506 / 2400 = 337.3, rounded to 337.
    QCOMPARE(*prepared, attempt(png, QSize(506, 337), 50));
}

void tst_FeedbackScreenshotPrep::nonImagesGiveNone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addRow("empty") << QByteArray();
    QTest::addRow("text") << QByteArray("not a picture at all");
    // Forty bytes hold the PNG signature and the whole header chunk, 33 bytes together, but no
    // pixels. The format and size can still be read, so it is the decoding that has to fail.
    QTest::addRow("a cut-off PNG") << encoded(gradientImage(300, 200), "png").left(40);
}

void tst_FeedbackScreenshotPrep::nonImagesGiveNone()
{
    QFETCH(QByteArray, bytes);
    test::FeedbackWorld world;
    QCOMPARE(Feedback::preparedScreenshot(bytes), std::nullopt);
}

void tst_FeedbackScreenshotPrep::theNextTargetFollowsTheShrinkRule()
{
    QList<int> targets{1600};
    while (targets.size() < 5)
        targets.append(FeedbackScreenshotPrep::nextTarget(targets.last()));
    QCOMPARE(targets, (QList<int>{1600, 1200, 900, 675, 506}));
    // Three quarters of 400 would be 300, so the plain three-quarter step seen above (675 to 506,
    // rounded down) does not hold for small edges.
    QCOMPARE(FeedbackScreenshotPrep::nextTarget(400), 320);
}

QTEST_GUILESS_MAIN(tst_FeedbackScreenshotPrep)
#include "tst_FeedbackScreenshotPrep.moc"
