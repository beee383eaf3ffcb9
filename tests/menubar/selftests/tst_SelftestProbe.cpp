/*
 * Covers the decisions around the probe with plain values, so no live run is needed. The early
 * tests pass optional byte arrays, rectangles and counts straight to the helper functions and
 * check what comes back. The last two go through the real entry points, Selftests::probe() and
 * Selftests::run(), with TC_LIVE_PROBE unset or wrong, and expect status 2. Since that variable
 * belongs to the whole process, these tests set or clear it themselves before the call.
 */
#include "menubar/selftests/SelftestProbe.h"
#include "menubar/selftests/Selftests.h"
#include "support/TempHome.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

// The live window probe's rules: who may run it, the hold, the report and the summary. The live run
// itself is the program's (tests/menubar/selftests/shots.cmake, under Xvfb with one and two monitors).
class tst_SelftestProbe : public QObject
{
    Q_OBJECT
private slots:
    void allowed_data();
    void allowed();
    void hold_data();
    void hold();
    void report();
    void lineAndStatus_data();
    void lineAndStatus();
    void refusedRunLeavesNoFile_data();
    void refusedRunLeavesNoFile();
    void switchNeedsItsPath();
};

using Env = std::optional<QByteArray>;
void tst_SelftestProbe::allowed_data()
{
    QTest::addColumn<Env>("value");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("absent") << Env() << false;
    // A variable that is set but empty differs from an unset one, which is why the column is
    // optional; neither permits the run.
    QTest::newRow("empty") << Env(QByteArray("")) << false;
    QTest::newRow("0") << Env(QByteArray("0")) << false;
    QTest::newRow("true") << Env(QByteArray("true")) << false;
    // The value is matched as exact text and not as a number: " 1", "1 " and "01" could all be
    // read as 1, yet they are refused.
    QTest::newRow("leading space") << Env(QByteArray(" 1")) << false;
    QTest::newRow("trailing space") << Env(QByteArray("1 ")) << false;
    QTest::newRow("01") << Env(QByteArray("01")) << false;
    QTest::newRow("1") << Env(QByteArray("1")) << true;
}

void tst_SelftestProbe::allowed()
{
    QFETCH(Env, value);
    QTEST(Selftests::probeAllowed(value), "allowed");
}

void tst_SelftestProbe::hold_data()
{
    QTest::addColumn<Env>("value");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<double>("seconds");
    QTest::newRow("absent") << Env() << false << 0.0;
    QTest::newRow("10") << Env(QByteArray("10")) << true << double(10);
    QTest::newRow("2.5") << Env(QByteArray("2.5")) << true << double(2.5);
    // Zero and negative numbers come back unchanged; the parser does not clamp them or treat them
    // as missing.
    QTest::newRow("zero") << Env(QByteArray("0")) << true << double(0);
    QTest::newRow("negative") << Env(QByteArray("-3")) << true << double(-3);
    QTest::newRow("not a number") << Env(QByteArray("abc")) << false << 0.0;
    // The whole text has to be a number, so "10s" is not cut down to 10.
    QTest::newRow("number then text") << Env(QByteArray("10s")) << false << 0.0;
    QTest::newRow("empty") << Env(QByteArray("")) << false << 0.0;
    QTest::newRow("blank around") << Env(QByteArray(" 10")) << false << 0.0;
    // Number conversions can accept "inf" as a double, but a hold has to be finite.
    QTest::newRow("infinite") << Env(QByteArray("inf")) << false << 0.0;
}

void tst_SelftestProbe::hold()
{
    QFETCH(Env, value);
    const std::optional<double> hold = Selftests::probeHold(value);
    QTEST(hold.has_value(), "parsed");
    // Rows that do not parse carry 0.0 to match this fallback. The check before it is what tells a
    // missing hold from a real hold of zero.
    QTEST(hold.value_or(0.0), "seconds");
}

void tst_SelftestProbe::report()
{
    const QVariantMap panel{{QStringLiteral("level"), 1000},
                            {QStringLiteral("behavior"), 17u},
                            {QStringLiteral("frame"), QStringLiteral("{{800, 0}, {800, 1000}}")},
                            {QStringLiteral("screen"), QStringLiteral("right")},
                            {QStringLiteral("key"), true},
                            {QStringLiteral("visible"), true},
                            {QStringLiteral("sharing"), 0u}};
    // The arguments are the screens, the panels and the on-screen windows, each window as an id
    // with its rectangle.
    const QJsonObject report = Selftests::probeReport({QRect(0, 0, 800, 1000), QRect(800, 0, 800, 1000)},
                                                      {panel}, {{0x2a00007u, QRect(800, 0, 800, 1000)}});
    // QJsonObject returns its keys sorted, so this list is alphabetical whatever order the report
    // was filled in.
    QCOMPARE(report.keys(), (QStringList{QStringLiteral("cgWindows"), QStringLiteral("panels"),
                                         QStringLiteral("screenSaverLevel"), QStringLiteral("screens")}));
    // Rectangles become text as origin, then size: the second screen starts at x 800 and gives
    // "{{800, 0}, {800, 1000}}".
    QCOMPARE(
        report.value(QStringLiteral("screens")).toArray(),
        (QJsonArray{QStringLiteral("{{0, 0}, {800, 1000}}"), QStringLiteral("{{800, 0}, {800, 1000}}")}));
    QCOMPARE(report.value(QStringLiteral("panels")).toArray(),
             QJsonArray{QJsonObject::fromVariantMap(panel)});
    const QJsonObject window = report.value(QStringLiteral("cgWindows")).toArray().first().toObject();
    QCOMPARE(window.value(QStringLiteral("id")).toInteger(), 0x2a00007);
    // The default of -1 makes a missing layer fail; with the usual default of 0 it would look
    // correct.
    QCOMPARE(window.value(QStringLiteral("layer")).toInt(-1), 0);
    QCOMPARE(window.value(QStringLiteral("bounds")).toObject(),
             (QJsonObject{{QStringLiteral("X"), 800},
                          {QStringLiteral("Y"), 0},
                          {QStringLiteral("Width"), 800},
                          {QStringLiteral("Height"), 1000}}));
    QCOMPARE(report.value(QStringLiteral("screenSaverLevel")).toInt(), 1000);
    // Nothing on screen: empty lists, the same keys.
    const QJsonObject empty = Selftests::probeReport({}, {}, {});
    QCOMPARE(empty.keys(), report.keys());
    QVERIFY(empty.value(QStringLiteral("cgWindows")).toArray().isEmpty());
}

void tst_SelftestProbe::lineAndStatus_data()
{
    QTest::addColumn<int>("panels");
    QTest::addColumn<int>("displays");
    QTest::addColumn<int>("windows");
    QTest::addColumn<int>("status");
    QTest::newRow("one display, its panel") << 1 << 1 << 1 << 0;
    QTest::newRow("two displays, full screen") << 2 << 2 << 2 << 0;
    // A window is on screen here, but one panel for two displays is too few, so a visible window
    // alone is not enough.
    QTest::newRow("two displays, one centred card") << 1 << 2 << 1 << 1;
    // Too many panels fail as well: the number has to equal that of the displays, not just reach
    // it.
    QTest::newRow("more panels than displays") << 3 << 2 << 3 << 1;
    QTest::newRow("panels but no window on screen") << 1 << 1 << 0 << 1;
    QTest::newRow("nothing shown") << 0 << 1 << 0 << 1;
}

void tst_SelftestProbe::lineAndStatus()
{
    QFETCH(int, panels);
    QFETCH(int, displays);
    QFETCH(int, windows);
    QTEST(Selftests::probeStatus(panels, displays, windows), "status");
    // The line has the same form for passing and failing counts; the status alone tells them
    // apart.
    QCOMPARE(
        Selftests::probeLine(panels, displays, windows, QStringLiteral("out/probe.json")),
        QStringLiteral("probe: %1 alert panel(s) on %2 display(s), %3 on-screen window(s): out/probe.json")
            .arg(panels)
            .arg(displays)
            .arg(windows));
}

void tst_SelftestProbe::refusedRunLeavesNoFile_data()
{
    QTest::addColumn<Env>("value");
    QTest::newRow("absent") << Env();
    QTest::newRow("0") << Env(QByteArray("0"));
    QTest::newRow("leading space") << Env(QByteArray(" 1"));
}

void tst_SelftestProbe::refusedRunLeavesNoFile()
{
    QFETCH(Env, value);
    test::TempHome home;
    const QByteArray saved = qgetenv("TC_LIVE_PROBE");
    // qgetenv() returns an empty array both for an unset and for an empty variable, so whether it
    // was set has to be kept separately.
    const bool wasSet = qEnvironmentVariableIsSet("TC_LIVE_PROBE");
    if (value)
        qputenv("TC_LIVE_PROBE", *value);
    else
        qunsetenv("TC_LIVE_PROBE");
    const QString path = home.path() + QStringLiteral("/probe.json");
    const int status = Selftests::probe(path);
    // The variable is restored before the checks, because a failing QCOMPARE returns at once and
    // would leave the changed value to later tests.
    if (wasSet)
        qputenv("TC_LIVE_PROBE", saved);
    else
        qunsetenv("TC_LIVE_PROBE");
    QCOMPARE(status, 2);
    QVERIFY(!QFile::exists(path));
    // The refusal has to come before a window is created, not just before one is shown.
    QVERIFY(QGuiApplication::topLevelWindows().isEmpty());
}

void tst_SelftestProbe::switchNeedsItsPath()
{
    const QList<Selftests::Row> &rows = Selftests::rows();
    QVERIFY(!rows.isEmpty());
    // The last row of the table, taken only with the path after it.
    QCOMPARE(rows.last().name, QStringLiteral("--probe-windows"));
    QVERIFY(rows.last().needsValue);
    // Makes sure the call with a path below is refused with 2, even when the shell that started
    // the test permits the probe.
    qunsetenv("TC_LIVE_PROBE");
    // Without a path the switch is not taken, so there is no status at all, which is different
    // from the refusal that follows.
    QCOMPARE(Selftests::run({QStringLiteral("app"), QStringLiteral("--probe-windows")}),
             std::optional<int>());
    QCOMPARE(Selftests::run({QStringLiteral("app"), QStringLiteral("--probe-windows"), QStringLiteral("/x")}),
             std::optional<int>(2));
}

QTEST_MAIN(tst_SelftestProbe)
#include "tst_SelftestProbe.moc"
