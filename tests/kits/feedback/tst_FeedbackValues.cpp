/*
 * Pins the fixed texts and rules of the feedback values in tables, without a window or a service.
 * Intents are checked in both directions, from kind to texts and from id back to kind. Upload
 * errors are checked for their wording and for whether a retry makes sense, and accents for the
 * ink that is drawn on them.
 */
#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackIntent.h"
#include "kits/feedback/FeedbackScreenshotUploadError.h"

#include <QColor>
#include <QTest>

using namespace tessel;
using Error = tessel::Feedback::ScreenshotUploadError;

// The hub's small vocabularies: what a person can send, why an upload failed, which ink reads on an
// accent.
class tst_FeedbackValues : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the slot ending in _data first, then the slot of the same name once for each
    // row, where QFETCH reads the columns by name.
    void intentTexts_data();
    void intentTexts();
    void intentFromId_data();
    void intentFromId();
    void uploadErrors_data();
    void uploadErrors();
    void accentInk_data();
    void accentInk();
};

void tst_FeedbackValues::intentTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("texts"); // id, label, short label, icon, prompt, noun
    QTest::addRow("idea") << int(FeedbackIntent::idea) << QStringList{"idea",
                                                                      "Share an idea",
                                                                      "Idea",
                                                                      "lightbulb.fill",
                                                                      "What would make this better for you?",
                                                                      "idea"};
    QTest::addRow("bug") << int(FeedbackIntent::bug)
                         << QStringList{"bug",
                                        "Report a bug",
                                        "Bug",
                                        "ladybug.fill",
                                        "What went wrong? What did you expect to happen instead?",
                                        "report"};
    QTest::addRow("praise") << int(FeedbackIntent::praise)
                            << QStringList{"praise",
                                           "Send feedback",
                                           "Feedback",
                                           "text.bubble.fill",
                                           "What's on your mind? We read every word.",
                                           "feedback"};
}

void tst_FeedbackValues::intentTexts()
{
    QFETCH(int, kind);
    QFETCH(QStringList, texts);
    // The table carries the kind as an int, so it is cast back to build the intent.
    const FeedbackIntent intent{FeedbackIntent::Kind(kind)};
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE((QStringList{intent.id(), intent.label(), intent.shortLabel(), intent.icon(), intent.prompt(),
                          intent.noun()}),
             texts);
    // The kind's number doubles as the index into allCases(), so reordering either the enum or the
    // list alone breaks this.
    QCOMPARE(FeedbackIntent::allCases().at(kind), intent);
}

void tst_FeedbackValues::intentFromId_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("kind"); // -1: none
    QTest::addRow("idea") << "idea" << int(FeedbackIntent::idea);
    QTest::addRow("bug") << "bug" << int(FeedbackIntent::bug);
    QTest::addRow("praise") << "praise" << int(FeedbackIntent::praise);
    // The id is matched exactly: neither case nor surrounding spaces are forgiven, so "Idea" and "
    // bug" give no intent.
    QTest::addRow("the short label Idea builds none") << "Idea" << -1;
    QTest::addRow("padded builds none") << " bug" << -1;
    QTest::addRow("empty builds none") << "" << -1;
}

void tst_FeedbackValues::intentFromId()
{
    QFETCH(QString, id);
    QFETCH(int, kind);
    const auto intent = FeedbackIntent::fromId(id);
    // For the rows with -1 the comparison expects false, and the kind below is read only when
    // there is an intent.
    QCOMPARE(intent.has_value(), kind >= 0);
    if (intent) QCOMPARE(int(intent->kind()), kind);
}

void tst_FeedbackValues::uploadErrors_data()
{
    QTest::addColumn<Error>("error");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("retryable");
    // Of the 4xx rows only 408, 413 and 429 may be retried. The neighbours 499 and 500 mark the
    // edge from which server errors count as retryable.
    QTest::addRow("HTTP 404") << Error::http(404) << "HTTP 404" << false;
    QTest::addRow("HTTP 408") << Error::http(408) << "HTTP 408" << true;
    QTest::addRow("HTTP 413") << Error::http(413) << "HTTP 413" << true;
    QTest::addRow("HTTP 429") << Error::http(429) << "HTTP 429" << true;
    QTest::addRow("HTTP 499") << Error::http(499) << "HTTP 499" << false;
    QTest::addRow("HTTP 500") << Error::http(500) << "HTTP 500" << true;
    QTest::addRow("HTTP 503") << Error::http(503) << "HTTP 503" << true;
    // Neither a status of 0 nor a redirect is worth a retry. A lost connection has its own
    // transport error, which is retryable and carries the reason in its summary.
    QTest::addRow("HTTP 0, no HTTP answer") << Error::http(0) << "HTTP 0" << false;
    QTest::addRow("HTTP 302") << Error::http(302) << "HTTP 302" << false;
    QTest::addRow("transport") << Error::transport(QStringLiteral("Connection refused"))
                               << "network error (Connection refused)" << true;
    QTest::addRow("not configured") << Error::notConfigured() << "Feedback.appKey is not set" << false;
    QTest::addRow("bad response") << Error::badResponse() << "the hub answered without a screenshot id"
                                  << true;
}

void tst_FeedbackValues::uploadErrors()
{
    QFETCH(Error, error);
    QFETCH(QString, summary);
    QFETCH(bool, retryable);
    QCOMPARE(error.summary(), summary);
    QCOMPARE(error.retryable(), retryable);
}

void tst_FeedbackValues::accentInk_data()
{
    // QColor compares its stored components, so the expected ink is built from the same fractions
    // as the real one; a colour that only looks alike would fail.
    const QColor dark = QColor::fromRgbF(0.1f, 0.1f, 0.12f, 1.0f);
    QTest::addColumn<QColor>("accent");
    QTest::addColumn<QColor>("ink");
    // The numbers in the row names are the luminance of the accent. Blue at 0.0722 gets white and
    // the default accent at about 0.67 gets dark ink, so the cut lies between these two, and pure
    // green at 0.7152 falls on the dark side.
    QTest::addRow("white: dark ink") << QColor(Qt::white) << dark;
    QTest::addRow("the default accent (about 0.67): dark ink")
        << FeedbackConfiguration::defaultAccent() << dark;
    QTest::addRow("black: white") << QColor(Qt::black) << QColor(Qt::white);
    QTest::addRow("pure blue (0.0722): white") << QColor(Qt::blue) << QColor(Qt::white);
    QTest::addRow("pure green (0.7152): dark ink") << QColor(Qt::green) << dark;
    // An invalid QColor has red, green and blue of 0, so it ends up with the same ink as black.
    QTest::addRow("no colour: white") << QColor() << QColor(Qt::white);
}

void tst_FeedbackValues::accentInk()
{
    QFETCH(QColor, accent);
    QFETCH(QColor, ink);
    QCOMPARE(Feedback::accentInk(accent), ink);
}

// QColor is a plain value, so a core application without any display is enough for these tests.
QTEST_GUILESS_MAIN(tst_FeedbackValues)
#include "tst_FeedbackValues.moc"
