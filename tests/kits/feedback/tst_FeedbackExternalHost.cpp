/*
 * Feeds made-up window lists to the window search and plain texts to the log writer, with no
 * window system involved. Each list row differs from a usual, acceptable window in about one
 * property, so a failing row points to the rule that broke. The log test reads the written line
 * back as JSON and expects the same text.
 */
#include "kits/feedback/FeedbackExternalHost.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tessel;

namespace {
// An invalid QVariant or empty bounds leave the key out altogether, so a row can tell a missing
// value from a zero.
QVariantMap hostWindow(const QVariant &pid, const QVariant &layer, const QVariant &alpha,
                       const QVariantMap &bounds)
{
    QVariantMap entry;
    if (pid.isValid()) entry.insert(QString::fromLatin1(FeedbackExternalHost::ownerPIDKey), pid);
    if (layer.isValid()) entry.insert(QString::fromLatin1(FeedbackExternalHost::layerKey), layer);
    if (alpha.isValid()) entry.insert(QString::fromLatin1(FeedbackExternalHost::alphaKey), alpha);
    if (!bounds.isEmpty()) entry.insert(QString::fromLatin1(FeedbackExternalHost::boundsKey), bounds);
    return entry;
}

// The sides are QVariants so that a row can put a text where a number belongs.
QVariantMap hostBounds(const QVariant &x, const QVariant &y, const QVariant &width, const QVariant &height)
{
    return {{QStringLiteral("X"), x},
            {QStringLiteral("Y"), y},
            {QStringLiteral("Width"), width},
            {QStringLiteral("Height"), height}};
}
} // namespace

// Host mode's two pieces this program carries: the owner's front window found in a window list, and
// the log line written to standard output.
class tst_FeedbackExternalHost : public QObject
{
    Q_OBJECT
private slots:
    void frontWindowFrame_data();
    void frontWindowFrame();
    void logLine_data();
    void logLine();
};

void tst_FeedbackExternalHost::frontWindowFrame_data()
{
    QTest::addColumn<QList<QVariantMap>>("windows");
    QTest::addColumn<std::optional<QRectF>>("frame");
    const QVariantMap usual = hostBounds(10, 50, 400, 300);
    // The list measures y from the top and the result from the bottom: 1000 - 50 - 300 = 650.
    const QRectF flipped(10, 650, 400, 300); // on a primary screen 1000 points high
    QTest::addRow("bounds flipped to bottom-left")
        << QList<QVariantMap>{hostWindow(42, 0, 1.0, usual)} << std::optional<QRectF>(flipped);
    // The transparent window is in front and larger, yet must not end the search.
    QTest::addRow("alpha 0 skipped, the next accepted")
        << QList<QVariantMap>{hostWindow(42, 0, 0.0, hostBounds(0, 0, 900, 900)),
                              hostWindow(42, 0, 1.0, usual)}
        << std::optional<QRectF>(flipped);
    // A missing alpha counts as visible, whereas a missing layer, further down, rules the window
    // out.
    QTest::addRow("no alpha key accepted")
        << QList<QVariantMap>{hostWindow(42, 0, QVariant(), usual)} << std::optional<QRectF>(flipped);
    QTest::addRow("another owner skipped")
        << QList<QVariantMap>{hostWindow(7, 0, 1.0, usual)} << std::optional<QRectF>();
    QTest::addRow("owner as a floating number matches")
        << QList<QVariantMap>{hostWindow(42.0, 0, 1.0, usual)} << std::optional<QRectF>(flipped);
    // QVariant could turn this text into 42, so the type has to be looked at before the value.
    QTest::addRow("owner as text skipped")
        << QList<QVariantMap>{hostWindow(QStringLiteral("42"), 0, 1.0, usual)} << std::optional<QRectF>();
    QTest::addRow("no layer skipped")
        << QList<QVariantMap>{hostWindow(42, QVariant(), 1.0, usual)} << std::optional<QRectF>();
    QTest::addRow("layer 3 skipped") << QList<QVariantMap>{hostWindow(42, 3, 1.0, usual)}
                                     << std::optional<QRectF>();
    // The width is enough, as the next row passes with 280; the height of 100 is what rules it
    // out.
    QTest::addRow("300 x 100 skipped")
        << QList<QVariantMap>{hostWindow(42, 0, 1.0, hostBounds(0, 0, 300, 100))} << std::optional<QRectF>();
    // Both sides are smallest accepted values in these rows; the flipped y is 1000 - 0 - 120 =
    // 880.
    QTest::addRow("280 x 120 accepted")
        << QList<QVariantMap>{hostWindow(42, 0, 1.0, hostBounds(0, 0, 280, 120))}
        << std::optional<QRectF>(QRectF(0, 880, 280, 120));
    // One side of the wrong type discards the window; it is not read as 10 or as 0.
    QTest::addRow("bounds with a text skipped")
        << QList<QVariantMap>{hostWindow(42, 0, 1.0, hostBounds(QStringLiteral("10"), 50, 400, 300))}
        << std::optional<QRectF>();
    QTest::addRow("no bounds skipped")
        << QList<QVariantMap>{hostWindow(42, 0, 1.0, {})} << std::optional<QRectF>();
    // List order decides, not size: taking the second would give 0,500 500x500.
    QTest::addRow("the first match wins")
        << QList<QVariantMap>{hostWindow(42, 0, 1.0, usual),
                              hostWindow(42, 0, 1.0, hostBounds(0, 0, 500, 500))}
        << std::optional<QRectF>(flipped);
    QTest::addRow("empty list") << QList<QVariantMap>{} << std::optional<QRectF>();
}

void tst_FeedbackExternalHost::frontWindowFrame()
{
    QFETCH(QList<QVariantMap>, windows);
    QFETCH(std::optional<QRectF>, frame);
    // Owner 42 and the height of 1000 are fixed here; the rows' numbers are worked out for them.
    QCOMPARE(FeedbackExternalHost::frontWindowFrame(windows, 42, 1000), frame);
}

void tst_FeedbackExternalHost::logLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addRow("plain") << QStringLiteral("composer opened");
    QTest::addRow("quotes and line breaks") << QStringLiteral("said \"hi\"\nthen\r\nleft\n");
    QTest::addRow("empty") << QString();
}

void tst_FeedbackExternalHost::logLine()
{
    QFETCH(QString, text);
    const QByteArray line = FeedbackExternalHost::logLine(text);
    QVERIFY(line.endsWith('\n'));
    // The reader splits the stream at line breaks, so those inside the text must be escaped and
    // the only raw one is the terminator.
    QCOMPARE(line.count('\n'), 1);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line.chopped(1), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The text must be the only member, so that a reader can tell a log line by its key.
    QCOMPARE(document.object().keys(), QStringList{QStringLiteral("log")});
    QCOMPARE(document.object().value(QStringLiteral("log")).toString(), text);
}

QTEST_GUILESS_MAIN(tst_FeedbackExternalHost)
#include "tst_FeedbackExternalHost.moc"
