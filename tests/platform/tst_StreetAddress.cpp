/*
 * Feeds sample texts to StreetAddress::find() and compares the matches, in order, with the
 * expected ones. Each match is reduced to its exact text, line breaks included, and a flag that
 * tells whether it has a street or only a city. An empty list means that nothing in the text may
 * match.
 */
#include "platform/StreetAddress.h"

#include <QTest>

using namespace tessel;

class tst_StreetAddress : public QObject
{
    Q_OBJECT
private slots:
    void finds_data();
    void finds();
};

using Found = QList<QPair<QString, bool>>;
void tst_StreetAddress::finds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Found>("found");

    QTest::newRow("one line, full") << "Meet at 12 Main St, Springfield, IL 62701 after lunch."
                                    << Found{{"12 Main St, Springfield, IL 62701", true}};
    // The full stop that ends the sentence stays out of the match, while the row with "Birch St."
    // keeps the dot that belongs to the abbreviation.
    QTest::newRow("street only") << "Lobby of 400 Market Street." << Found{{"400 Market Street", true}};
    QTest::newRow("across lines") << "Where:\n  Blue Fern Cafe\n  88 W. Harbor Blvd Suite 200\n  Portland, "
                                     "OR 97204-1234\nBring a badge."
                                  << Found{{"88 W. Harbor Blvd Suite 200\n  Portland, OR 97204-1234", true}};
    QTest::newRow("a blank line between") << "88 Harbor Blvd\n\n  Portland, OR 97204\n"
                                          << Found{{"88 Harbor Blvd\n\n  Portland, OR 97204", true}};
    QTest::newRow("carriage returns") << "1600 Pennsylvania Avenue NW\r\nWashington, DC 20500"
                                      << Found{{"1600 Pennsylvania Avenue NW\r\nWashington, DC 20500", true}};
    QTest::newRow("line separator") << QString::fromUtf8("5 Elm Ln\u2028Austin, TX")
                                    << Found{{QString::fromUtf8("5 Elm Ln\u2028Austin, TX"), true}};
    QTest::newRow("abbreviation keeps its dot") << "at 7 Birch St. today" << Found{{"7 Birch St.", true}};
    QTest::newRow("unit with hash") << "Office: 221 5th Ave #4, New York, NY 10001"
                                    << Found{{"221 5th Ave #4, New York, NY 10001", true}};
    QTest::newRow("Broadway") << "Theatre at 1681 Broadway, New York, NY 10019"
                              << Found{{"1681 Broadway, New York, NY 10019", true}};
    // The first address ends at its suffix because "to" begins no city; the second takes its city
    // and state without needing a ZIP code.
    QTest::newRow("two addresses") << "From 12 Main St to 9 Oak Road, Salem, MA"
                                   << Found{{"12 Main St", true}, {"9 Oak Road, Salem, MA", true}};
    QTest::newRow("city without street")
        << "Somewhere in Springfield, IL 62701, details later" << Found{{"Springfield, IL 62701", false}};
    QTest::newRow("lower-case words are no street") << "we need 3 big rooms on the way" << Found{};
    // The 30 before "Main St" belongs to a time, so it may not be read as a house number.
    QTest::newRow("a time is no number") << "Call at 10:30 Main St office" << Found{};
    QTest::newRow("no suffix") << "Room 12 Conference Center" << Found{};
    QTest::newRow("a link") << "https://example.com/12 Main St" << Found{};
    QTest::newRow("empty") << "" << Found{};
}

void tst_StreetAddress::finds()
{
    QFETCH(QString, text);
    QFETCH(Found, found);
    Found got;
    for (const StreetAddress::Match &m : StreetAddress::find(text))
        got.append({m.text, m.hasStreet});
    // Comparing the whole lists also catches a match too many, a missing one and a wrong order.
    QCOMPARE(got, found);
}

// No application object is made: find() is called as a plain function, with no event loop.
QTEST_APPLESS_MAIN(tst_StreetAddress)
#include "tst_StreetAddress.moc"
