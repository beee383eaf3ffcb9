/*
 * Runs the engine self-test on the shipped case table, on an altered copy of it and on unusable
 * input, and compares the status and the printed lines. initTestCase() fixes the time zone and
 * loads the shipped cases once; writeCases() puts a table into a temporary file and run() passes
 * its path to the self-test. The last three tests hand single cases straight to engineCheck() and
 * read the failures it returns.
 */
#include "engine/AlertEngine.h"
#include "menubar/selftests/SelftestEngine.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <ctime>

using namespace tessel;
using namespace tessel::menubar;

class tst_SelftestEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void theShippedCasesAgree();
    void notMeasured_data();
    void notMeasured();
    void oneWrongExpectationFails();
    void caseWithoutExpectations();
    void allDayEventsSkipTheTexts();
    void bareDayStartIsMidnightInNewYork();

private:
    struct Run
    {
        int status;
        QStringList lines;
    };
    Run run(const std::optional<QString> &path);
    QString writeCases(const QJsonArray &cases);
    QJsonArray m_shipped;
    QTemporaryDir m_dir;
    // Numbers the files in m_dir. writeCases() and notMeasured() both advance it, so no file name
    // is used twice.
    int m_files = 0;
};

void tst_SelftestEngine::initTestCase()
{
    qputenv("TZ", "America/New_York");
    // Makes the C library take up the changed TZ. The expected texts below are New York times, so
    // this has to happen before a case is checked.
    tzset();
    // The build names the shipped table; a compiler cache that rewrites source paths cannot move it.
    QFile file(QStringLiteral(TESSEL_ENGINE_CASES));
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_shipped = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("cases")).toArray();
    // A table that does not parse, or that has no cases key, arrives as an empty array, so this
    // check catches those failures too.
    QVERIFY(m_shipped.size() > 10);
}

tst_SelftestEngine::Run tst_SelftestEngine::run(const std::optional<QString> &path)
{
    QString text;
    QTextStream out(&text);
    const int status = Selftests::engine(path, out);
    out.flush();
    // Dropping empty parts removes the one after the final line break, so the size of the list is
    // the number of lines with text.
    return {status, text.split(u'\n', Qt::SkipEmptyParts)};
}

QString tst_SelftestEngine::writeCases(const QJsonArray &cases)
{
    const QString path = m_dir.filePath(QStringLiteral("cases-%1.json").arg(++m_files));
    QFile file(path);
    // A file that cannot be opened gives an empty path, which the caller passes on to run()
    // unchecked; the comparison of the status then has to catch it.
    if (!file.open(QIODevice::WriteOnly)) return {};
    // The file is closed when it goes out of scope at the return, so the text is on disk before
    // the self-test opens the path.
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("cases"), cases}}).toJson());
    return path;
}

void tst_SelftestEngine::theShippedCasesAgree()
{
    const Run r = run(writeCases(m_shipped));
    QCOMPARE(r.status, 0);
    QCOMPARE(r.lines.size(), 2);
    QCOMPARE(r.lines.at(0), QStringLiteral("PASS engine: a run-time script error is logged and alerts stay "
                                           "on; a load-time error turns them off"));
    const QString prefix = QStringLiteral("PASS engine parity: %1 cases agree with node (decoy disagreed on ")
                               .arg(m_shipped.size());
    QVERIFY2(r.lines.at(1).startsWith(prefix), qPrintable(r.lines.at(1)));
    // The number after the prefix is how many cases the decoy got wrong. A leading 0 would mean
    // none, and then the comparison would not have shown that it can notice a difference.
    QVERIFY(!r.lines.at(1).startsWith(prefix + u'0'));
}

void tst_SelftestEngine::notMeasured_data()
{
    QTest::addColumn<QString>("content");
    QTest::addRow("no path") << QString();
    QTest::addRow("empty cases") << QStringLiteral("{\"cases\": []}");
    QTest::addRow("not JSON") << QStringLiteral("cases");
    QTest::addRow("top level is an array") << QStringLiteral("[{\"name\": \"x\"}]");
    QTest::addRow("cases is not a list of objects") << QStringLiteral("{\"cases\": [1, 2]}");
    QTest::addRow("no cases key") << QStringLiteral("{\"tests\": [{}]}");
}

void tst_SelftestEngine::notMeasured()
{
    QFETCH(QString, content);
    std::optional<QString> path;
    // A null string, as in the "no path" row, leaves the path unset. An empty string that is not
    // null would still be written, as an empty file.
    if (!content.isNull()) {
        path = m_dir.filePath(QStringLiteral("raw-%1.json").arg(++m_files));
        QFile file(*path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content.toUtf8());
    }
    const Run r = run(path);
    QCOMPARE(r.status, 1);
    // This must be the whole output: with no usable case, the line about script errors is not
    // printed either.
    QCOMPARE(r.lines, QStringList{QStringLiteral(
                          "NOT MEASURED engine parity: no case file (pass tests/engine/engine-cases.json)")});
}

void tst_SelftestEngine::oneWrongExpectationFails()
{
    // JSON values are copied, not shared by reference. The changed expectation therefore has to be
    // put back into its case and the case back into the list, while m_shipped stays as loaded for
    // the other tests.
    QJsonArray cases = m_shipped;
    QJsonObject first = cases.at(0).toObject();
    QJsonObject expect = first.value(QStringLiteral("expect")).toObject();
    expect.insert(QStringLiteral("level"), QStringLiteral("banner"));
    first.insert(QStringLiteral("expect"), expect);
    cases.replace(0, first);
    const Run r = run(writeCases(cases));
    QCOMPARE(r.status, 1);
    const QString name = first.value(QStringLiteral("name")).toString();
    // The failed case is printed before the script error line, and no passing parity line follows.
    QCOMPARE(r.lines, (QStringList{QStringLiteral("FAIL engine parity: %1: level full vs banner").arg(name),
                                   QStringLiteral("PASS engine: a run-time script error is logged and alerts "
                                                  "stay on; a load-time error turns them off")}));
}

void tst_SelftestEngine::caseWithoutExpectations()
{
    AlertEngine engine;
    const QJsonObject ev{{QStringLiteral("id"), QStringLiteral("e")},
                         {QStringLiteral("start"), QStringLiteral("2026-12-14T15:00:00Z")},
                         {QStringLiteral("end"), QStringLiteral("2026-12-14T15:30:00Z")}};
    // With no expect object, each comparison runs against nothing: the texts show an empty right
    // side and the level shows nil.
    const QStringList failures = Selftests::engineCheck(
        engine, {QJsonObject{{QStringLiteral("name"), QStringLiteral("N")}, {QStringLiteral("ev"), ev}}});
    QVERIFY(failures.contains(QStringLiteral("N: countdown")));
    // In December New York is five hours behind UTC, so 15:00Z reads as 10:00. AM appears once
    // because both ends share it.
    QVERIFY(failures.contains(QStringLiteral("N: span 10:00 \u2013 10:30 AM vs ")));
    QVERIFY(failures.contains(QStringLiteral("N: level banner vs nil")));
    // The middle part of the key is the start in milliseconds since 1970: 1797260400000 is
    // 2026-12-14T15:00:00Z.
    QVERIFY(failures.contains(QStringLiteral("N: share tc1:1797260400000:811c9dc5 vs ")));
}

void tst_SelftestEngine::allDayEventsSkipTheTexts()
{
    AlertEngine engine;
    const QJsonObject ev{{QStringLiteral("allDay"), true},
                         {QStringLiteral("start"), QStringLiteral("2026-12-14")},
                         {QStringLiteral("end"), QStringLiteral("2026-12-15")}};
    // The countdown and span are wrong on purpose: if an all-day event had them compared, both
    // would be reported. The share key comes from the engine, for an event with just the start, so
    // the end and the allDay flag must not change it.
    const QJsonObject expect{
        {QStringLiteral("level"), QStringLiteral("none")},
        {QStringLiteral("share"), engine.share(QStringLiteral("{\"start\":\"2026-12-14\"}"))},
        {QStringLiteral("countdown"), QStringLiteral("wrong")},
        {QStringLiteral("span"), QStringLiteral("wrong")}};
    const QStringList failures =
        Selftests::engineCheck(engine, {QJsonObject{{QStringLiteral("name"), QStringLiteral("A")},
                                                    {QStringLiteral("ev"), ev},
                                                    {QStringLiteral("expect"), expect}}});
    QCOMPARE(failures, QStringList());
}

void tst_SelftestEngine::bareDayStartIsMidnightInNewYork()
{
    // The check sets New York time; after a run, a bare day reads as its midnight there.
    run(std::nullopt);
    AlertEngine engine;
    const QJsonObject ev{{QStringLiteral("start"), QStringLiteral("2026-12-14")},
                         {QStringLiteral("end"), QStringLiteral("2026-12-14T05:30:00Z")}};
    // Midnight in New York is 05:00Z, or 1797224400000. Read as UTC midnight, the day would give
    // 1797206400000 and the key would differ. The end at 05:30Z is 12:30 AM, and now equals the
    // start, hence "Starting now".
    const QJsonObject expect{{QStringLiteral("level"), QStringLiteral("none")},
                             {QStringLiteral("share"), QStringLiteral("tc1:1797224400000:811c9dc5")},
                             {QStringLiteral("countdown"), QStringLiteral("Starting now")},
                             {QStringLiteral("span"), QStringLiteral("12:00 \u2013 12:30 AM")}};
    const QStringList failures =
        Selftests::engineCheck(engine, {QJsonObject{{QStringLiteral("name"), QStringLiteral("D")},
                                                    {QStringLiteral("ev"), ev},
                                                    {QStringLiteral("now"), 1797224400000.0},
                                                    {QStringLiteral("expect"), expect}}});
    QCOMPARE(failures, QStringList());
}

QTEST_GUILESS_MAIN(tst_SelftestEngine)
#include "tst_SelftestEngine.moc"
