/*
 * Checks the URL type that scripts see inside AlertEngine, and the native parser beneath it. Tests
 * write JavaScript expressions, run them through a small probe script and compare the result as
 * text, thrown errors included. The address rules are a table: parse_data supplies the rows and
 * parse turns each into one expression. One engine serves the whole run, so an expression that
 * changed a global would affect the tests after it.
 */
#include "engine/AlertEngine.h"
#include "engine/UrlFacility.h"

#include <QTest>

using namespace tessel;

namespace {
// Rules with one probe member: evaluates an expression in the rules' global scope as text, or
// "throws <message>" when it throws.
const QString urlProbeRules = QStringLiteral(
    "var TCAlerts = { ev: function (s) {"
    " try { return String((0, eval)(s)); } catch (e) { return 'throws ' + e.name + ': ' + e.message; } } };");
} // namespace

class tst_UrlFacility : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_engine = std::make_unique<AlertEngine>(urlProbeRules);
        QVERIFY(m_engine->ready());
    }
    void parse_data();
    void parse();
    void objectsCarryExactlyEightProperties();
    void theEnginesOwnUrlTypesAreGone();
    void nativeFunctionNeverThrows();

private:
    // The probe's (0, eval) is an indirect eval, so the expression sees the globals and not the
    // probe's own variables. An error comes back as ordinary text, which lets a row expect a
    // failure the same way as a value.
    QString eval(const QString &expression) { return m_engine->call(QStringLiteral("ev"), {expression}); }
    std::unique_ptr<AlertEngine> m_engine;
};

// Each input is pasted between single quotes in script source, so it passes through two rounds of
// escaping: four backslashes here are two in the script and one in the address.
void tst_UrlFacility::parse_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("expected");
    const QString ts = QStringLiteral("toString()");
    QTest::addRow("scheme and host lower-cased, the rest keeps its case")
        << "HTTPS://Example.COM/Path?Q=A#F" << ts << "https://example.com/Path?Q=A#F";
    QTest::addRow("443 under https is no port")
        << "https://example.com:443/a" << ts << "https://example.com/a";
    QTest::addRow("80 under http is no port") << "http://example.com:80/"
                                              << "port"
                                              << "";
    // Only the http and https defaults are dropped; ws keeps 80 and ftp keeps 21, where a
    // browser's URL would drop both.
    QTest::addRow("80 under ws stays") << "ws://example.com:80/"
                                       << "port"
                                       << "80";
    QTest::addRow("21 under ftp stays") << "ftp://example.com:21/" << ts << "ftp://example.com:21/";
    QTest::addRow("a host without a path has path /") << "https://example.com"
                                                      << "pathname"
                                                      << "/";
    QTest::addRow("a space in the path is escaped") << "https://example.com/a b"
                                                    << "pathname"
                                                    << "/a%20b";
    QTest::addRow("a bar in the path comes back") << "https://example.com/a|b"
                                                  << "pathname"
                                                  << "/a|b";
    QTest::addRow("braces, caret, grave and bar in the query come back") << "https://example.com/p?x={a}^`|"
                                                                         << "search"
                                                                         << "?x={a}^`|";
    QTest::addRow("a grave accent in the fragment stays escaped") << "https://example.com/p#f`g"
                                                                  << "hash"
                                                                  << "#f%60g";
    QTest::addRow("braces in the fragment come back") << "https://example.com/p#a{b}"
                                                      << "hash"
                                                      << "#a{b}";
    // A browser gives an empty search for a bare question mark. Here the mark is kept, so an empty
    // query can be told from none; a bare hash works likewise.
    QTest::addRow("a bare question mark is an empty query") << "https://example.com/p?"
                                                            << "search"
                                                            << "?";
    QTest::addRow("no question mark, no search") << "https://example.com/p"
                                                 << "search"
                                                 << "";
    QTest::addRow("a bare hash is an empty fragment") << "https://example.com/p#"
                                                      << "hash"
                                                      << "#";
    QTest::addRow("user and password")
        << "https://user:pw@example.com/" << ts << "https://user:pw@example.com/";
    QTest::addRow("user without password")
        << "https://user@example.com/" << ts << "https://user@example.com/";
    QTest::addRow("user info stays escaped") << "https://a%40b@example.com/"
                                             << "username"
                                             << "a%40b";
    // %41 is a capital A, so the host must be decoded first and lower-cased after that to give
    // example.com.
    QTest::addRow("host is percent-decoded") << "https://ex%41mple.com/"
                                             << "hostname"
                                             << "example.com";
    QTest::addRow("IPv6 host keeps its brackets") << "https://[::1]:8443/" << ts << "https://[::1]:8443/";
    QTest::addRow("spaces and tabs around are ignored")
        << " \thttps://example.com/x\t " << ts << "https://example.com/x";
    // toString writes // after the scheme even when there is no host, so the printed text differs
    // from the input.
    QTest::addRow("mailto parses and prints //")
        << "mailto:ana@example.com" << ts << "mailto://ana@example.com";
    QTest::addRow("mailto has no host") << "mailto:ana@example.com"
                                        << "hostname"
                                        << "";
    // The raw bar brings back the escaped one too: both come out as bars. With no raw bar in the
    // input, as in the next row, %7C stays, and a lower-case %7c stays in either case.
    QTest::addRow("an escape the input held comes back when the character is there too")
        << "https://example.com/%7C|"
        << "pathname"
        << "/||";
    QTest::addRow("an escape alone stays") << "https://example.com/%7C"
                                           << "pathname"
                                           << "/%7C";
    QTest::addRow("a lower-case escape stays") << "https://example.com/%7c|"
                                               << "pathname"
                                               << "/%7c|";
    const QString invalid = QStringLiteral("throws TypeError: Invalid URL");
    QTest::addRow("no scheme") << "example.com/path" << ts << invalid;
    QTest::addRow("https with an empty host") << "https:///path" << ts << invalid;
    QTest::addRow("a relative address with a base") << "/x', 'https://a.com" << ts << invalid;
    QTest::addRow("letters outside ASCII") << "https://exämple.com/" << ts << invalid;
    QTest::addRow("a percent without two hex digits") << "https://example.com/a%zz" << ts << invalid;
    QTest::addRow("a backslash") << "https://example.com/a\\\\b" << ts << invalid;
    QTest::addRow("a line break inside") << "https://example.com/a\\nb" << ts << invalid;
    QTest::addRow("a port that is not a number") << "https://example.com:8x/" << ts << invalid;
    QTest::addRow("a port above 65535") << "https://example.com:70000/" << ts << invalid;
    // A colon with nothing after it is accepted and dropped, unlike the bad ports above.
    QTest::addRow("an empty port") << "https://example.com:/" << ts << "https://example.com/";
}

void tst_UrlFacility::parse()
{
    QFETCH(QString, input);
    QFETCH(QString, member);
    QFETCH(QString, expected);
    // One arg() call fills both places without searching the inserted text for markers, so a %40
    // or %7C in an input is left alone.
    QCOMPARE(eval(QStringLiteral("new URL('%1').%2").arg(input, member)), expected);
}

void tst_UrlFacility::objectsCarryExactlyEightProperties()
{
    // Object.keys lists own enumerable properties only, so toString works without being among
    // them; sorting keeps the check free of their order.
    QCOMPARE(eval(QStringLiteral("Object.keys(new URL('https://a.example/x?y#z')).sort().join(',')")),
             QStringLiteral("hash,hostname,password,pathname,port,protocol,search,username"));
    // With no href, a script has to call toString() to get the whole address.
    QCOMPARE(eval(QStringLiteral("typeof new URL('https://a.example').href")), QStringLiteral("undefined"));
    const auto parts = UrlFacility::parse(QStringLiteral("https://a.example"));
    QVERIFY(parts.has_value());
    QCOMPARE(parts->size(), 8);
}

void tst_UrlFacility::theEnginesOwnUrlTypesAreGone()
{
    QCOMPARE(eval(QStringLiteral("typeof URLSearchParams")), QStringLiteral("undefined"));
    // A function named URL alone wouldn't prove the replacement; the missing href checked above
    // does, since the usual URL type has one.
    QCOMPARE(eval(QStringLiteral("typeof URL")), QStringLiteral("function"));
    QCOMPARE(eval(QStringLiteral("typeof __tcParseURL")), QStringLiteral("function"));
}

void tst_UrlFacility::nativeFunctionNeverThrows()
{
    // A bad address and a missing argument both give undefined, where new URL throws for an
    // address without a scheme.
    QCOMPARE(eval(QStringLiteral("String(__tcParseURL('nope'))")), QStringLiteral("undefined"));
    QCOMPARE(eval(QStringLiteral("String(__tcParseURL())")), QStringLiteral("undefined"));
    // An argument that isn't a string is converted first, here through the object's own toString.
    QCOMPARE(eval(QStringLiteral(
                 "__tcParseURL({ toString: function () { return 'https://b.example'; } }).hostname")),
             QStringLiteral("b.example"));
    // The probe catches script errors itself, so this checks that nothing got past it into the
    // engine's own error record.
    QVERIFY(!m_engine->lastRunError().has_value());
}

QTEST_GUILESS_MAIN(tst_UrlFacility)
#include "tst_UrlFacility.moc"
