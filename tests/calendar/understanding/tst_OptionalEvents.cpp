/*
 * Checks how an event is recognised as optional, how the mark is taken out of its title, and how
 * the optional look is drawn. The title tests are tables of rows: isOptional looks at a whole
 * occurrence, with its calendar and its declined and canceled state, while tagged and
 * committedTitle see nothing but the title. The drawing test paints into images in memory and
 * reads the pixels back, so it needs no window. The class keeps no fields, and each row builds its
 * own input.
 */
#include "calendar/understanding/OptionalEvents.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace tessel::calendar;

class tst_OptionalEvents : public QObject
{
    Q_OBJECT
private slots:
    void isOptional_data();
    void isOptional();
    void tagged_data();
    void tagged();
    void committedTitle_data();
    void committedTitle();
    void optionalLook_data();
    void optionalLook();
};

void tst_OptionalEvents::isOptional_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<bool>("declined");
    QTest::addColumn<bool>("canceled");
    QTest::addColumn<bool>("optional");
    QTest::addRow("a plain event") << "Standup"
                                   << "Work" << false << false << false;
    // The title has no mark here, so the calendar's name is enough by itself once blanks and case
    // are ignored.
    QTest::addRow("an Optional calendar, any case, trimmed") << "Standup"
                                                             << " \toPTIONAL " << false << false << true;
    // The calendar's name has to match as a whole; beginning with the word is not enough.
    QTest::addRow("Optional Extras is not such a calendar") << "Standup"
                                                            << "Optional Extras" << false << false << false;
    QTest::addRow("optional: prefix") << "Optional: Book club"
                                      << "Work" << false << false << true;
    QTest::addRow("(optional) - prefix") << "(optional) - Book club"
                                         << "Work" << false << false << true;
    // The tag is read as pieces between commas, so the word counts beside others, wherever it
    // stands in the list and in any case.
    QTest::addRow("a trailing tag") << "Book club (team, OPTIONAL)"
                                    << "Work" << false << false << true;
    QTest::addRow("a tag without the word") << "Book club (team)"
                                            << "Work" << false << false << false;
    QTest::addRow("the word inside another word") << "Optionality review"
                                                  << "Work" << false << false << false;
    // Both the title and the calendar say optional here, and declined still overrules them.
    QTest::addRow("declined is never optional") << "Optional: Book club"
                                                << "Optional" << true << false << false;
    QTest::addRow("canceled is never optional") << "Optional: Book club"
                                                << "Work" << false << true << false;
}

void tst_OptionalEvents::isOptional()
{
    QFETCH(QString, title);
    QFETCH(QString, calendar);
    QFETCH(bool, declined);
    QFETCH(bool, canceled);
    QFETCH(bool, optional);
    // Only the four fields from the row are set; the rest keep their defaults and play no part in
    // the expected result.
    Occurrence o;
    o.title = title;
    o.calendarTitle = calendar;
    o.declined = declined;
    o.canceled = canceled;
    QCOMPARE(OptionalEvents::isOptional(o), optional);
}

void tst_OptionalEvents::tagged_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("tagged");
    QTest::addRow("a tag with the word first") << "TEST Screening (OPTIONAL, NOT REGISTERED)" << true;
    QTest::addRow("a tag of the word alone") << "TEST Mixer (OPTIONAL)" << true;
    QTest::addRow("a lead with a colon") << "Optional: TEST brunch" << true;
    // In brackets the word works as a lead without a colon or dash after it.
    QTest::addRow("a bracketed lead") << "(optional) TEST talk" << true;
    QTest::addRow("a lead with blanks before it") << "  optional - TEST talk" << true;
    QTest::addRow("a longer word") << "TEST Optionality workshop" << false;
    QTest::addRow("another word") << "TEST Options review" << false;
    QTest::addRow("a tag without the word") << "TEST Board meeting (REGISTERED)" << false;
    QTest::addRow("a tentative tag") << "TEST Call (TENTATIVE)" << false;
    // A tag counts at the end of the title and a lead at its start, so the word in brackets
    // between other words is neither.
    QTest::addRow("the word in a tag not at the end") << "TEST (optional) talk" << false;
    QTest::addRow("square brackets are no tag") << "TEST talk [optional]" << false;
}

void tst_OptionalEvents::tagged()
{
    QFETCH(QString, title);
    QFETCH(bool, tagged);
    QCOMPARE(OptionalEvents::tagged(title), tagged);
}

void tst_OptionalEvents::committedTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("committed");
    // Only the piece with the word is removed; what remains keeps its own case and its brackets.
    QTest::addRow("the other pieces of the tag stay") << "TEST Screening (OPTIONAL, NOT REGISTERED)"
                                                      << "TEST Screening (NOT REGISTERED)";
    QTest::addRow("a tag of the word goes") << "TEST Mixer (OPTIONAL)"
                                            << "TEST Mixer";
    QTest::addRow("a lead goes") << "Optional: TEST brunch"
                                 << "TEST brunch";
    QTest::addRow("nothing to take") << "TEST Dinner (REGISTERED)"
                                     << "TEST Dinner (REGISTERED)";
    // The tag is rebuilt even when the word is not in it: " a ,, b " splits into a, an empty piece
    // and b, the empty one is dropped, and the rest are joined as "a, b".
    QTest::addRow("a tag without the word is tidied") << "TEST Dinner ( a ,, b )"
                                                      << "TEST Dinner (a, b)";
    // When no piece is left, the brackets go too, along with the blank before them.
    QTest::addRow("a tag of blanks goes") << "TEST Dinner (  )"
                                          << "TEST Dinner";
    // Both marks are removed in one call: the lead with its dash goes, and "optional, room 2"
    // shrinks to "room 2".
    QTest::addRow("a lead and a tag") << "(Optional) - TEST talk (optional, room 2)"
                                      << "TEST talk (room 2)";
    QTest::addRow("blanks and tabs trimmed") << "\t TEST talk \t"
                                             << "TEST talk";
}

void tst_OptionalEvents::committedTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, committed);
    QCOMPARE(OptionalEvents::committedTitle(title), committed);
}

void tst_OptionalEvents::optionalLook_data()
{
    QTest::addColumn<double>("width");
    QTest::addRow("the default width") << 1.6;
    QTest::addRow("the month board") << 1.3;
}

void tst_OptionalEvents::optionalLook()
{
    QFETCH(double, width);
    // In points the pattern is [0.1, width × 2.4]: Qt counts it in pen widths.
    const QList<qreal> pattern = OptionalEvents::dashPattern(width);
    // The size is checked first because a failure here leaves the function before at(1) could read
    // past the end.
    QCOMPARE(pattern.size(), 2);
    // Multiplying by the width turns pen widths back into points. At 1.6 the pattern is 0.0625 and
    // 2.4, which gives 0.1 and 3.84 points. The comparison is fuzzy because dividing and
    // multiplying again may not return exactly 0.1.
    QVERIFY(qFuzzyCompare(pattern.at(0) * width, 0.1));
    QVERIFY(qFuzzyCompare(pattern.at(1) * width, width * 2.4));
    if (width == 1.6) QVERIFY(qFuzzyCompare(pattern.at(1) * width, 3.84));

    QImage plain(40, 30, QImage::Format_ARGB32);
    plain.fill(Qt::white);
    // The copy shares its pixels with plain until a painter writes to it, so plain stays white as
    // the reference.
    QImage off = plain;
    {
        // The inner block ends the painter before the image is compared.
        QPainter painter(&off);
        OptionalEvents::optionalLook(painter, QRectF(0, 0, 40, 30), false, 0xFF0000, 6, width);
    }
    // With the flag off the call must leave every pixel as it was, so the whole images are
    // compared.
    QCOMPARE(off, plain);
    QImage on = plain;
    {
        QPainter painter(&on);
        OptionalEvents::optionalLook(painter, QRectF(0, 0, 40, 30), true, 0xFF0000, 6, width);
    }
    // Dots along the top edge, with white between them; nothing in the middle.
    int red = 0;
    int clear = 0;
    // Starts 8 pixels in and stops 8 before the right side, which keeps the corners out of the
    // count.
    for (int x = 8; x < 32; ++x) {
        const QColor c = on.pixelColor(x, 0);
        // Red blended onto white keeps a high red value while green drops, so this also finds
        // softened edges of a dot. A very faint pixel, with green from 200 to 254, counts neither
        // as red nor as clear.
        if (c.red() > 200 && c.green() < 200) ++red;
        if (c == Qt::white) ++clear;
    }
    // A solid line would leave clear at 0 and a missing line would leave red at 0, so both must be
    // above 0. The message shows the two counts.
    QVERIFY2(red > 0 && clear > 0, qPrintable(QStringLiteral("%1 %2").arg(red).arg(clear)));
    QCOMPARE(on.pixelColor(20, 15), QColor(Qt::white));
}

QTEST_MAIN(tst_OptionalEvents)
#include "tst_OptionalEvents.moc"
