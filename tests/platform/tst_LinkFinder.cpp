/*
 * Runs sample texts through LinkFinder and compares the addresses that come back. The table gives
 * each text with its full list of expected addresses, so a missed link, an extra one and a wrong
 * order fail alike. A separate test looks at the matches themselves, whose start and length must
 * cut the link as written out of the text while the url holds the completed address.
 */
#include "platform/LinkFinder.h"

#include <QTest>

using namespace tessel;

// Links found in free text: what counts as a link, where it ends, and the address it stands for.
class tst_LinkFinder : public QObject
{
    Q_OBJECT
private slots:
    void finds_data();
    void finds();
    void matchesKeepTextOrderAndPlace();
};

void tst_LinkFinder::finds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("addresses");

    const auto list = [](std::initializer_list<const char *> items) {
        QStringList out;
        for (const char *item : items)
            out.append(QString::fromUtf8(item));
        return out;
    };
    QTest::addRow("no link") << QStringLiteral("Lunch at noon, bring notes.") << QStringList();
    QTest::addRow("https address") << QStringLiteral("Join https://zoom.us/j/123?pwd=x now")
                                   << list({"https://zoom.us/j/123?pwd=x"});
    QTest::addRow("sentence full stop stays outside")
        << QStringLiteral("See https://example.com/agenda.") << list({"https://example.com/agenda"});
    // Only a mark at the end is dropped: the last address loses its question mark, while the one
    // in "?pwd=x" above stays because more of the link follows it.
    QTest::addRow("comma, colon and question mark stay outside")
        << QStringLiteral("https://a.example.com/x, https://b.example.com/y: https://c.example.com/z?")
        << list({"https://a.example.com/x", "https://b.example.com/y", "https://c.example.com/z"});
    // The opening bracket stands before "agenda", outside the link, so the closing one has no
    // partner within it.
    QTest::addRow("unbalanced closing bracket stays outside")
        << QStringLiteral("(agenda: https://example.com/a)") << list({"https://example.com/a"});
    QTest::addRow("balanced brackets stay inside")
        << QStringLiteral("https://en.example.org/wiki/Foo_(bar) here")
        << list({"https://en.example.org/wiki/Foo_(bar)"});
    QTest::addRow("www host gets http")
        << QStringLiteral("Site: www.example.com!") << list({"http://www.example.com"});
    // The slash and path make the difference: the same kind of host without them, in the next row,
    // is left as plain words.
    QTest::addRow("bare domain with a path gets http")
        << QStringLiteral("Doc at docs.example.com/plan today") << list({"http://docs.example.com/plan"});
    QTest::addRow("bare domain without a path is no link")
        << QStringLiteral("Mail example.com first") << QStringList();
    QTest::addRow("e-mail address gets mailto")
        << QStringLiteral("Ask ann.lee@example.com.") << list({"mailto:ann.lee@example.com"});
    QTest::addRow("mailto kept as written")
        << QStringLiteral("mailto:bo@example.com") << list({"mailto:bo@example.com"});
    QTest::addRow("custom scheme") << QStringLiteral("Open zoommtg://zoom.us/join?confno=1")
                                   << list({"zoommtg://zoom.us/join?confno=1"});
    QTest::addRow("file address") << QStringLiteral("file:///tmp/notes.txt")
                                  << list({"file:///tmp/notes.txt"});
    QTest::addRow("scheme with nothing after it") << QStringLiteral("https:// and more") << QStringList();
    QTest::addRow("lines and tabs end links")
        << QStringLiteral("https://a.example.com/1\nhttps://b.example.com/2\thttps://c.example.com/3")
        << list({"https://a.example.com/1", "https://b.example.com/2", "https://c.example.com/3"});
    QTest::addRow("same link twice is found twice")
        << QStringLiteral("https://example.com/x and https://example.com/x")
        << list({"https://example.com/x", "https://example.com/x"});
    QTest::addRow("angle brackets end a link")
        << QStringLiteral("<https://example.com/x>") << list({"https://example.com/x"});
    // Both samples have the dots, colons or slashes of a bare domain with a path, so a looser rule
    // for those would show up here.
    QTest::addRow("version numbers are no links")
        << QStringLiteral("v1.2/3 and 10:00/11:00") << QStringList();
}

void tst_LinkFinder::finds()
{
    QFETCH(QString, text);
    QFETCH(QStringList, addresses);
    QStringList found;
    // Fully encoded text makes the comparison exact, with no characters decoded for display.
    for (const QUrl &url : LinkFinder::urls(text))
        found.append(url.toString(QUrl::FullyEncoded));
    QCOMPARE(found, addresses);
}

void tst_LinkFinder::matchesKeepTextOrderAndPlace()
{
    // The dash is one QChar but three bytes in UTF-8: the first link starts at 9, where a byte
    // offset would be 11 and cut the wrong text.
    const QString text = QStringLiteral("Room 4 — www.example.com/a, then mail bo@example.com");
    const QList<LinkFinder::Match> matches = LinkFinder::find(text);
    // Must come before the indexing below: a failed QCOMPARE leaves the test, so matches[1] is not
    // read from a shorter list.
    QCOMPARE(matches.size(), 2);
    QCOMPARE(text.mid(matches[0].start, matches[0].length), QStringLiteral("www.example.com/a"));
    // The url has the added scheme, but the length above counts only the 17 characters that stand
    // in the text.
    QCOMPARE(matches[0].url, QUrl(QStringLiteral("http://www.example.com/a")));
    QCOMPARE(text.mid(matches[1].start, matches[1].length), QStringLiteral("bo@example.com"));
    QCOMPARE(matches[1].url.scheme(), QStringLiteral("mailto"));
}

QTEST_GUILESS_MAIN(tst_LinkFinder)
#include "tst_LinkFinder.moc"
