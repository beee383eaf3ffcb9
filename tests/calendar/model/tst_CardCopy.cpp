/*
 * Checks the line of text that describes an occurrence, and the equality and hashing of cards that
 * may carry one. The table rows supply the fields of an occurrence titled "Standup", and the test
 * builds it and compares the whole text. The last test varies only the optional occurrence, so the
 * other card fields cannot account for a difference.
 */
#include "calendar/model/CardCopy.h"

#include <QSet>
#include <QTest>

using namespace tessel::calendar;

class tst_CardCopy : public QObject
{
    Q_OBJECT

private slots:
    void describe_data();
    void describe();
    void equalityAndHashCoverTheOccurrence();
};

void tst_CardCopy::describe_data()
{
    // Rows must stream their values in this column order and with these exact types, which is why
    // guest counts are written as qint64(0) and not as a plain 0.
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("hasAttendees");
    QTest::addColumn<qint64>("guests");
    QTest::addColumn<bool>("declined");
    QTest::addColumn<bool>("tentative");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("expected");

    // Marks a row whose location stays unset, as distinct from one that is set but blank.
    const QString none = QStringLiteral("<none>");
    QTest::addRow("nothing to say gives the title")
        << false << false << qint64(0) << false << false << none << QStringLiteral("Standup");
    // Pending is enough for "invitation" even without attendees, and a count of one takes the
    // singular.
    QTest::addRow("pending invitation with one guest")
        << true << false << qint64(1) << false << false << none
        << QStringLiteral("invitation, 1 guest, awaiting your answer");
    QTest::addRow("attendees and many guests, declined")
        << false << true << qint64(3) << true << false << none
        << QStringLiteral("invitation, 3 guests, you declined");
    // With all three answer flags set only the pending phrase appears, and zero guests add no
    // phrase.
    QTest::addRow("pending wins over declined and maybe")
        << true << true << qint64(0) << true << true << none
        << QStringLiteral("invitation, awaiting your answer");
    QTest::addRow("pending, three guests, a padded place")
        << true << false << qint64(3) << false << false << QStringLiteral("  Room 4 ")
        << QStringLiteral("invitation, 3 guests, awaiting your answer, Room 4");
    QTest::addRow("maybe") << false << false << qint64(0) << false << true << none
                           << QStringLiteral("you said maybe");
    // The newline stops the trimming at the end: the tab and space after it go, but it stays
    // itself. QString::trimmed() would remove it too and fail this row.
    QTest::addRow("place trimmed of spaces and tabs only")
        << false << false << qint64(0) << false << false << QStringLiteral(" \tRoom 4\n\t ")
        << QStringLiteral("Room 4\n");
    // The place trims to nothing, so the title is used just as if no location were set.
    QTest::addRow("blank place adds nothing") << false << false << qint64(0) << false << false
                                              << QStringLiteral(" \t ") << QStringLiteral("Standup");
    QTest::addRow("negative guest count adds nothing")
        << false << true << qint64(-2) << false << false << none << QStringLiteral("invitation");
}

void tst_CardCopy::describe()
{
    QFETCH(bool, pending);
    QFETCH(bool, hasAttendees);
    QFETCH(qint64, guests);
    QFETCH(bool, declined);
    QFETCH(bool, tentative);
    QFETCH(QString, location);
    QFETCH(QString, expected);

    Occurrence o;
    o.title = QStringLiteral("Standup");
    o.pending = pending;
    o.hasAttendees = hasAttendees;
    o.guests = guests;
    o.declined = declined;
    o.tentative = tentative;
    if (location != QStringLiteral("<none>")) o.location = location;
    QCOMPARE(CardCopy::describe(o), expected);
}

void tst_CardCopy::equalityAndHashCoverTheOccurrence()
{
    Occurrence o;
    o.id = QStringLiteral("evt|a/1");
    o.title = QStringLiteral("Review");
    const CardCopy bare{o.id, QStringLiteral("Work"), QStringLiteral("Review"), std::nullopt};
    const CardCopy withOccurrence{o.id, QStringLiteral("Work"), QStringLiteral("Review"), o};
    QVERIFY(bare != withOccurrence);
    // The expected card is built separately, so equality is by value. The outer parentheses keep
    // the commas inside the braces from splitting the macro's arguments.
    QCOMPARE(withOccurrence, (CardCopy{o.id, QStringLiteral("Work"), QStringLiteral("Review"), o}));

    // Only the title inside the occurrence changes, while the card's own fields stay equal, so
    // comparing the occurrence by id alone would fail.
    Occurrence renamed = o;
    renamed.title = QStringLiteral("Review (moved)");
    const CardCopy withRenamed{o.id, QStringLiteral("Work"), QStringLiteral("Review"), renamed};
    QVERIFY(withOccurrence != withRenamed);

    // Four cards go in and the repeated one drops out, leaving three. This relies on equal cards
    // having equal hashes.
    const QSet<CardCopy> set{bare, withOccurrence, withRenamed, bare};
    QCOMPARE(set.size(), 3);
}

QTEST_GUILESS_MAIN(tst_CardCopy)
#include "tst_CardCopy.moc"
