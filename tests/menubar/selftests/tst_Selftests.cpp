/*
 * Checks how a command line is turned into at most one self-test run, and how the results become
 * text and a status. Argument lookup and dispatch are tried on small made-up lists and a four-row
 * table, so those cases do not depend on the real switches. The last test reads the real table and
 * pins the place and the value rule of one entry. An empty optional means that no value was found
 * or no row ran, and the tests map it to a visible marker for comparison.
 */
#include "menubar/selftests/Selftests.h"

#include <QTest>

using namespace tessel::menubar;

// The dispatcher's rules: table order wins over argument order, value-needing switches without a value
// are skipped, and the argument after a switch is whatever follows its first occurrence.
class tst_Selftests : public QObject
{
    Q_OBJECT
private slots:
    void argAfter_data();
    void argAfter();
    void dispatch_data();
    void dispatch();
    void reportFailuresPrintsAndReturnsStatus();
    void failureReport_data();
    void failureReport();
    void fantasticalParseNeedsAFolder();
};

void tst_Selftests::argAfter_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected"); // "<none>" for no value
    QTest::addRow("the next argument") << QStringList{"app", "--shot", "/tmp/x"} << "/tmp/x";
    // The lookup does not examine what follows, so a value that looks like a switch is returned as
    // it is.
    QTest::addRow("another switch is taken as the value")
        << QStringList{"app", "--selftest-engine", "--force-fail"} << "--force-fail";
    QTest::addRow("last argument has none") << QStringList{"app", "--shot"} << "<none>";
    QTest::addRow("absent switch has none") << QStringList{"app", "--x", "y"} << "<none>";
    QTest::addRow("only the first occurrence counts")
        << QStringList{"app", "--shot", "a", "--shot", "b"} << "a";
    // The search starts at index 0, so a switch standing in the program's place is found as well.
    QTest::addRow("the program path position counts too") << QStringList{"--shot", "p"} << "p";
}

void tst_Selftests::argAfter()
{
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    // The rows carry no switch column, so the name is picked from the arguments. The row with only
    // "--x" therefore looks for "--shot" and finds nothing.
    const QString switchName = args.contains(QStringLiteral("--selftest-engine"))
                                   ? QStringLiteral("--selftest-engine")
                                   : QStringLiteral("--shot");
    const auto value = Selftests::argAfter(args, switchName);
    QCOMPARE(value.value_or(QStringLiteral("<none>")), expected);
}

void tst_Selftests::dispatch_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("expected"); // -1: no row ran
    // Both switches are present; "--first" stands earlier in the table, so the result is 1
    // although "--second" was typed first.
    QTest::addRow("first row in table order wins over argument order")
        << QStringList{"app", "--second", "--first"} << 1;
    QTest::addRow("a later row alone runs") << QStringList{"app", "--second"} << 2;
    QTest::addRow("a value switch without a value is skipped") << QStringList{"app", "--folder"} << -1;
    QTest::addRow("a value switch with a value runs") << QStringList{"app", "--folder", "/x"} << 3;
    // "--folder" comes before "--last" in the table, but nothing follows it here. It is passed
    // over and the search goes on to "--last", giving 4.
    QTest::addRow("skipped value switch lets a later row run")
        << QStringList{"app", "--last", "--folder"} << 4;
    // "--First" differs in case and "--second-x" only begins like a known switch, so neither
    // matches.
    QTest::addRow("switches compare whole and case-sensitively")
        << QStringList{"app", "--First", "--second-x"} << -1;
    QTest::addRow("no switch, no status") << QStringList{"app", "-fixtureCalendar", "--demo"} << -1;
}

void tst_Selftests::dispatch()
{
    QFETCH(QStringList, args);
    QFETCH(int, expected);
    // Each handler returns its own number, so the result tells which row ran. None returns -1,
    // which keeps that value free to mean that no row ran.
    const QList<Selftests::Row> table = {
        {QStringLiteral("--first"), false, [](const QStringList &) { return 1; }},
        {QStringLiteral("--second"), false, [](const QStringList &) { return 2; }},
        {QStringLiteral("--folder"), true, [](const QStringList &) { return 3; }},
        {QStringLiteral("--last"), false, [](const QStringList &) { return 4; }},
    };
    QCOMPARE(Selftests::dispatch(args, table).value_or(-1), expected);
}

// Two problems still give 1: the status says that something failed, not how many did. Only the
// status is compared here; the text is covered by failureReport().
void tst_Selftests::reportFailuresPrintsAndReturnsStatus()
{
    QCOMPARE(Selftests::reportFailures(QStringLiteral("FAIL x: "), QStringLiteral("PASS x"), {}), 0);
    QCOMPARE(Selftests::reportFailures(QStringLiteral("FAIL x: "), QStringLiteral("PASS x"),
                                       {QStringLiteral("one"), QStringLiteral("two")}),
             1);
}

void tst_Selftests::failureReport_data()
{
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<Selftests::AfterFailures>("after");
    QTest::addColumn<QString>("expected");
    const QStringList two{QStringLiteral("one"), QStringLiteral("two")};
    QTest::addRow("a pass is its line alone")
        << QStringList{} << Selftests::AfterFailures::nothing << QStringLiteral("PASS x\n");
    // The closing empty line belongs to failures only, so asking for it changes nothing when the
    // problem list is empty.
    QTest::addRow("a pass takes no empty line either")
        << QStringList{} << Selftests::AfterFailures::emptyLine << QStringLiteral("PASS x\n");
    QTest::addRow("failures, one line each")
        << two << Selftests::AfterFailures::nothing << QStringLiteral("FAIL x: one\nFAIL x: two\n");
    // The last problem line ends with its own newline and the second one forms the empty line.
    QTest::addRow("failures closed by an empty line")
        << two << Selftests::AfterFailures::emptyLine << QStringLiteral("FAIL x: one\nFAIL x: two\n\n");
}

void tst_Selftests::failureReport()
{
    QFETCH(QStringList, problems);
    QFETCH(Selftests::AfterFailures, after);
    QFETCH(QString, expected);
    QCOMPARE(Selftests::failureReport(QStringLiteral("FAIL x: "), QStringLiteral("PASS x"), problems, after),
             expected);
}

void tst_Selftests::fantasticalParseNeedsAFolder()
{
    // Tenth in the table, after the update experience, and taken only with a folder after it.
    const QList<Selftests::Row> &rows = Selftests::rows();
    // Keeps the at(8) and at(9) reads below within range if the table ever shrinks.
    QVERIFY(rows.size() >= 10);
    // Positions count from zero, so at(8) is the ninth row. Order matters because the earlier of
    // two matching rows wins.
    QCOMPARE(rows.at(8).name, QStringLiteral("--selftest-update-experience"));
    QCOMPARE(rows.at(9).name, QStringLiteral("--selftest-fantastical-parse"));
    QVERIFY(rows.at(9).needsValue);
    // The switch is the last argument and so has no value. The row is skipped, no other name is
    // present to match, and the real table runs nothing.
    QCOMPARE(Selftests::run({QStringLiteral("app"), QStringLiteral("--selftest-fantastical-parse")}),
             std::nullopt);
}

QTEST_MAIN(tst_Selftests)
#include "tst_Selftests.moc"
