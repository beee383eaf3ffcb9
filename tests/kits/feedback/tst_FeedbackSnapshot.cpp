/*
 * Checks where the bytes of a snapshot come from and what they hold. captureSnapshot() asks the
 * host's provider first and falls back to the active window, while captureWindowSnapshot() answers
 * at once and can be given a window. Results are decoded again, so format and pixel size are
 * tested rather than the mere presence of bytes. Tests that rely on the active window wait for
 * activation before they capture.
 */
#include "FeedbackTestKit.h"
#include "kits/feedback/Feedback.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QTest>

#include <memory>

using namespace tessel;
using tessel::test::FeedbackWorld;

namespace {
// The outer optional tells whether an answer came at all, the inner one whether that answer holds
// a picture. Tests check the outer one first, since "no picture" is a valid answer.
std::optional<std::optional<QByteArray>> captureAndWait()
{
    return test::waitFor<std::optional<QByteArray>>(
        [](std::function<void(std::optional<QByteArray>)> done) { Feedback::captureSnapshot(done); });
}

// The format and size of encoded image bytes, read back.
QPair<QByteArray, QSize> decoded(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The format is asked for before read() moves the buffer on. Bytes that are no image give an
    // empty format and a size of 0 x 0.
    const QByteArray format = reader.format();
    return {format, reader.read().size()};
}

// Returns before the window is active, so callers wait for that themselves. They also keep the
// pointer to the end of the test, because dropping it closes the window.
std::unique_ptr<QLabel> shownWindow()
{
    auto window = std::make_unique<QLabel>(QStringLiteral("A window to send"));
    window->resize(320, 200);
    window->show();
    window->activateWindow();
    return window;
}
} // namespace

// The picture a report takes of the program: the host's, else the window's as JPEG, else none.
class tst_FeedbackSnapshot : public QObject
{
    Q_OBJECT
private slots:
    void noWindowGivesNone();
    void aGivenWindowIsAJpegOfItsSize();
    void theActiveWindowIsTakenWithoutAProvider();
    void theProvidersBytesWin();
    void aProviderWithNoneFallsBackToTheWindow();
};

void tst_FeedbackSnapshot::noWindowGivesNone()
{
    FeedbackWorld world;
    QCOMPARE(Feedback::captureWindowSnapshot(), std::nullopt);
    const auto captured = captureAndWait();
    QVERIFY(captured);
    QCOMPARE(*captured, std::nullopt);
}

void tst_FeedbackSnapshot::aGivenWindowIsAJpegOfItsSize()
{
    FeedbackWorld world;
    QLabel window(QStringLiteral("Not shown"));
    window.resize(240, 160);
    // A window passed in needs to be neither shown nor active. At a pixel ratio of 2 its 240 x 160
    // become a JPEG of 480 x 320.
    const auto bytes = Feedback::captureWindowSnapshot(&window);
    QVERIFY(bytes);
    const auto [format, size] = decoded(*bytes);
    QCOMPARE(format, QByteArray("jpeg"));
    QCOMPARE(size, QSize(240, 160) * window.devicePixelRatio());
}

void tst_FeedbackSnapshot::theActiveWindowIsTakenWithoutAProvider()
{
    FeedbackWorld world;
    const auto window = shownWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get(), tessel::test::mustComeMs));
    const auto captured = captureAndWait();
    QVERIFY(captured && *captured);
    QCOMPARE(decoded(**captured).first, QByteArray("jpeg"));
    QCOMPARE(decoded(**captured).second, QSize(320, 200) * window->devicePixelRatio());
}

void tst_FeedbackSnapshot::theProvidersBytesWin()
{
    FeedbackWorld world;
    const auto window = shownWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get(), tessel::test::mustComeMs));
    Feedback::configure([](FeedbackConfiguration &configuration) {
        // These bytes are no image on purpose: they must come back unchanged, which also shows
        // that the provider's answer is not encoded again.
        configuration.snapshotProvider = [](FeedbackConfiguration::DataCompletion done) {
            done(QByteArray("host picture"));
        };
    });
    const auto captured = captureAndWait();
    QVERIFY(captured);
    QCOMPARE(*captured, std::optional<QByteArray>("host picture"));
}

void tst_FeedbackSnapshot::aProviderWithNoneFallsBackToTheWindow()
{
    FeedbackWorld world;
    const auto window = shownWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get(), tessel::test::mustComeMs));
    Feedback::configure([](FeedbackConfiguration &configuration) {
        configuration.snapshotProvider = [](FeedbackConfiguration::DataCompletion done) {
            // The provider does answer, only without a picture. The JPEG expected below can then
            // come from nothing but the active window.
            done(std::nullopt);
        };
    });
    const auto captured = captureAndWait();
    QVERIFY(captured && *captured);
    QCOMPARE(decoded(**captured).first, QByteArray("jpeg"));
}

QTEST_MAIN(tst_FeedbackSnapshot)
#include "tst_FeedbackSnapshot.moc"
