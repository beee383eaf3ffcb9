/*
 * Checks a text field that grows with its text, over five font sizes and four text lengths. The
 * data slot crosses these with a bold and a bordered style, and the test fills a field 320 wide,
 * waits for its height to settle and then holds the scroll bar against the line count.
 */
#include "calendar/look/Theme.h"
#include "calendar/sheets/GrowingText.h"
#include "calendar/sheets/SheetLook.h"

#include <QScrollBar>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

// The sheets' growing text field: up to its most lines the whole text shows and nothing scrolls, so no
// scroll bar stands beside a title of two lines; past them it scrolls.
class tst_GrowingText : public QObject
{
    Q_OBJECT
private slots:
    void growsWithoutScrolling_data();
    void growsWithoutScrolling();
};

void tst_GrowingText::growsWithoutScrolling_data()
{
    QTest::addColumn<qreal>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("bordered");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("words");
    const QList<qreal> sizes{12.0, 13.0, 17.0, 19.0, 22.0};
    for (const qreal px : sizes) {
        for (const int words : {2, 8, 14, 30}) {
            // The bold field stops growing at 4 lines, the bordered one below at 8. Five sizes,
            // four lengths and two styles make 40 rows.
            QTest::addRow("%gpx bold, %d words", px, words) << px << true << false << 4 << words;
            QTest::addRow("%gpx bordered, %d words", px, words) << px << false << true << 8 << words;
        }
    }
}

void tst_GrowingText::growsWithoutScrolling()
{
    QFETCH(qreal, pixels);
    QFETCH(bool, bold);
    QFETCH(bool, bordered);
    QFETCH(int, maxLines);
    QFETCH(int, words);
    QWidget window;
    window.resize(340, 600);
    auto *field = new GrowingText(QStringLiteral("Title"),
                                  SheetLook::system(pixels, bold ? QFont::Bold : QFont::Normal), Theme::ink(),
                                  1, maxLines, bordered, &window);
    field->setGeometry(0, 0, 320, field->height());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    QStringList text;
    for (int i = 0; i < words; ++i)
        text.append(QStringLiteral("review%1").arg(i));
    field->setText(text.join(QLatin1Char(' ')));
    field->resize(320, field->height());
    // The height may follow the text later through the event loop, so it is polled until it equals
    // the size hint.
    QTRY_COMPARE_WITH_TIMEOUT(field->height(), field->sizeHint().height(), 20000);
    QCoreApplication::processEvents();
    // Where the words wrap depends on the fonts of the machine, so the field's own line count
    // picks the branch.
    if (field->lineCount() <= maxLines) {
        QCOMPARE(field->verticalScrollBar()->maximum(), 0);
        QVERIFY(!field->verticalScrollBar()->isVisible());
    } else {
        QVERIFY(field->verticalScrollBar()->maximum() > 0);
        QVERIFY(field->verticalScrollBar()->isVisible());
    }
}

QTEST_MAIN(tst_GrowingText)
#include "tst_GrowingText.moc"
