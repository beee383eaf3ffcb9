/*
 * Checks how the alert engine loads a JavaScript rules text, calls into it, decodes the answers
 * and reports script errors. Most tests build an engine on a small probe script with predictable
 * answers, then compare return values, loadError, lastRunError and the lines that reached the
 * sink. That sink is a static hook shared by the engines, so init installs a capturing function
 * and empties its list before each test function or data row, and cleanup takes it out again. A
 * load error leaves the engine not ready and the sink silent, while a script error in a loaded
 * engine leaves it ready.
 */
#include "engine/AlertEngine.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTest>

using namespace tessel;

namespace {
// Keeps the lines in a function static because captureLine is a free function with no object to
// store them in. The reference lets callers append to, clear and count the same list.
QStringList &sunk()
{
    static QStringList lines;
    return lines;
}
void captureLine(const QString &line)
{
    sunk().append(line);
}

// A stand-in rules script with a probe: TCAlerts.ev evaluates an expression in the global scope.
const QString probeRules = QStringLiteral(
    "var reached = false;\n"
    "var TCAlerts = {\n"
    "  ev: function (s) { return String((0, eval)(s)); },\n"
    "  due: function (events, set, now, st) { reached = true; return answer(events, set, now, st); },\n"
    "  who: function (x) { return x.who === undefined ? 'nobody' : x.who; },\n"
    "  shareOf: function (ev) { reached = true; if (ev.boom) throw new Error('share'); return 'S:' + ev.id; "
    "},\n"
    "  judge: function (ev, set) { reached = true; return { level: set.level || 'full', seen: ev.id }; },\n"
    "  countdown: function (a, b) { return 'cd ' + (a - b); },\n"
    "  span: function (a, b) { return 'span ' + (b - a); },\n"
    "  clock: function (a) { return 'clock ' + a; },\n"
    "  thrower: function (kind) { if (kind === 'number') throw 42; if (kind === 'null') throw null;\n"
    "    if (kind === 'undefined') throw undefined; throw new RangeError('ranged'); }\n"
    "};\n"
    "function answer(events) { return events.map(function (e) { return e.entry ? Object.assign({ ev: e }, "
    "e.entry) : { ev: e, key: e.id }; }); }\n");
} // namespace

// A slot ending in _data fills a table, and the slot of the same name runs once per row. QFETCH
// finds a column by its name, so the names and types there must match those given to addColumn.
class tst_AlertEngine : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Many tests compare exact line counts, so a line left over from an earlier row would make
        // them fail.
        sunk().clear();
        AlertEngine::runErrorSink = &captureLine;
    }
    void cleanup() { AlertEngine::runErrorSink = nullptr; }

    void loadFailures_data();
    void loadFailures();
    void missingRulesReportOneRunTimeErrorOnSetEvents();
    void runTimeErrorIsReportedOnceAndKeepsReady();
    void alternatingErrorsAreEachReported();
    void longMessageIsCutToGraphemeClusters();
    void everyThrowReachesTheHandler_data();
    void everyThrowReachesTheHandler();
    void calendarWindowEnginesReportToTheirOwnSink();
    void setEventsCounts_data();
    void setEventsCounts();
    void dueDecodesWithDefaults();
    void dueOfBrokenAnswersIsEmpty_data();
    void dueOfBrokenAnswersIsEmpty();
    void shareAndJudge();
    void reachOfTheRules_data();
    void reachOfTheRules();
    void failedEngineNeverReachesTheScript();
    void textCalls();
    void json_data();
    void json();
    void engineTextComesFromTheResource();
};

void tst_AlertEngine::loadFailures_data()
{
    QTest::addColumn<std::optional<QString>>("rules");
    QTest::addColumn<QString>("loadError");
    // Empty text and no text are separate cases with separate messages: the first did not load,
    // the second was not there to be loaded.
    QTest::addRow("empty text") << std::optional<QString>(QString())
                                << QStringLiteral("the rules did not load");
    QTest::addRow("no text") << std::optional<QString>()
                             << QStringLiteral("the rules file is missing from the app");
    QTest::addRow("throwing script") << std::optional<QString>(
                                            QStringLiteral("throw new Error('load decoy')"))
                                     << QStringLiteral("Error: load decoy");
    // TCAlerts already exists when this script throws, yet the engine must still count as failed.
    QTest::addRow("throws after defining TCAlerts")
        << std::optional<QString>(QStringLiteral("var TCAlerts = {}; throw new TypeError('late');"))
        << QStringLiteral("TypeError: late");
    // An empty second column marks a row whose wording is not pinned; loadFailures then just looks
    // for SyntaxError. A syntax error stops the text before it runs, so the assignment to TCAlerts
    // does not happen either.
    QTest::addRow("last of two load errors wins")
        << std::optional<QString>(QStringLiteral("var TCAlerts = {}; function __tcDue( {")) << QString();
    QTest::addRow("syntax error") << std::optional<QString>(QStringLiteral("var = ;")) << QString();
}

void tst_AlertEngine::loadFailures()
{
    QFETCH(std::optional<QString>, rules);
    QFETCH(QString, loadError);
    AlertEngine engine(rules);
    QVERIFY(!engine.ready());
    QVERIFY(engine.loadError().has_value());
    if (!loadError.isEmpty())
        QCOMPARE(*engine.loadError(), loadError);
    else
        QVERIFY2(engine.loadError()->contains(QStringLiteral("SyntaxError")),
                 qPrintable(*engine.loadError()));
    // A load failure is kept apart from run-time errors: it shows in loadError, not in
    // lastRunError or the sink.
    QVERIFY(!engine.lastRunError().has_value());
    QVERIFY2(sunk().isEmpty(), qPrintable(sunk().join(u'\n')));
}

void tst_AlertEngine::missingRulesReportOneRunTimeErrorOnSetEvents()
{
    AlertEngine engine(std::nullopt);
    // The text holds one object, yet the count is 0 because the call ends in a script error, the
    // one line found in the sink.
    QCOMPARE(engine.setEvents(QStringLiteral("[{}]")), 0);
    QCOMPARE(sunk().size(), 1);
    QVERIFY(sunk().first().startsWith(QStringLiteral("alert rules: run-time script error: ")));
    // On an engine that is not ready, due gives an empty list and adds no second line.
    QVERIFY(engine.due({}, 0, {}).isEmpty());
    QCOMPARE(sunk().size(), 1);
}

void tst_AlertEngine::runTimeErrorIsReportedOnceAndKeepsReady()
{
    AlertEngine engine(probeRules);
    QVERIFY(engine.ready());
    engine.evaluateForSelftest(QStringLiteral("throw new Error('run-time decoy')"));
    QVERIFY(engine.ready());
    QCOMPARE(engine.lastRunError(), std::optional<QString>(QStringLiteral("Error: run-time decoy")));
    QCOMPARE(sunk(),
             QStringList{QStringLiteral("alert rules: run-time script error: Error: run-time decoy")});
    // A repeat of the last message is held back, so a call that keeps failing in the same way does
    // not flood the sink.
    engine.evaluateForSelftest(QStringLiteral("throw new Error('run-time decoy')"));
    QCOMPARE(sunk().size(), 1);
}

void tst_AlertEngine::alternatingErrorsAreEachReported()
{
    AlertEngine engine(probeRules);
    // A message is dropped when it equals the one directly before it: a, b, a, a, b is reported as
    // a, b, a, b. Dropping every message seen before would leave two lines instead of four.
    for (const char *m : {"a", "b", "a", "a", "b"})
        engine.evaluateForSelftest(QStringLiteral("throw new Error('%1')").arg(QLatin1StringView(m)));
    QCOMPARE(sunk().size(), 4);
    QVERIFY(sunk().at(2).endsWith(QStringLiteral("Error: a")));
    QVERIFY(sunk().at(3).endsWith(QStringLiteral("Error: b")));
}

void tst_AlertEngine::longMessageIsCutToGraphemeClusters()
{
    AlertEngine engine(probeRules);
    // 300 clusters of "e" plus a combining acute accent: 600 UTF-16 units.
    QString message;
    for (int i = 0; i < 300; ++i)
        message += QStringLiteral("e\u0301");
    // The string is thrown bare, not inside an Error, so no "Error: " comes in front and the
    // message is exactly 600 units long.
    engine.evaluateForSelftest(QStringLiteral("throw '%1'").arg(message));
    // lastRunError keeps the full text; the shortening applies to the line for the sink.
    QCOMPARE(engine.lastRunError(), std::optional<QString>(message));
    QCOMPARE(sunk().size(), 1);
    // Cutting off the fixed prefix leaves the message part. Its 400 units are 200 whole clusters
    // of two units each, so no "e" is parted from its accent.
    const QString reported =
        sunk().first().mid(QStringLiteral("alert rules: run-time script error: ").size());
    QCOMPARE(reported, message.left(400));
}

void tst_AlertEngine::everyThrowReachesTheHandler_data()
{
    // Selects the route: "eval:" runs the rest as a script, "call:" hands the rest to the probe's
    // thrower, and other values call a member that does not exist.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("message");
    QTest::addRow("evaluate throw 42") << QStringLiteral("eval:throw 42") << QStringLiteral("42");
    QTest::addRow("evaluate throw null") << QStringLiteral("eval:throw null") << QStringLiteral("null");
    // A thrown undefined is still an error, so a failure can't be recognised by the thrown value
    // being set.
    QTest::addRow("evaluate throw undefined")
        << QStringLiteral("eval:throw undefined") << QStringLiteral("undefined");
    // An empty message would say nothing, so fixed words take its place.
    QTest::addRow("evaluate throw ''") << QStringLiteral("eval:throw ''") << QStringLiteral("script error");
    QTest::addRow("call throws 42") << QStringLiteral("call:number") << QStringLiteral("42");
    QTest::addRow("call throws null") << QStringLiteral("call:null") << QStringLiteral("null");
    QTest::addRow("call throws undefined") << QStringLiteral("call:undefined") << QStringLiteral("undefined");
    // The probe's thrower has no case for "error", so it passes all its ifs and reaches the
    // RangeError at the end.
    QTest::addRow("call throws an Error")
        << QStringLiteral("call:error") << QStringLiteral("RangeError: ranged");
    // Just the error class is given, as the rest of the message is the script engine's own
    // wording; the test compares with startsWith.
    QTest::addRow("call of a missing member") << QStringLiteral("missing") << QStringLiteral("TypeError");
}

void tst_AlertEngine::everyThrowReachesTheHandler()
{
    QFETCH(QString, how);
    QFETCH(QString, message);
    AlertEngine engine(probeRules);
    if (how.startsWith(QStringLiteral("eval:"))) {
        // Both prefixes are five characters long, so mid(5) leaves the script here and the kind
        // for thrower below.
        engine.evaluateForSelftest(how.mid(5));
    } else if (how.startsWith(QStringLiteral("call:"))) {
        // A failed call still returns text, the word "undefined"; lastRunError is what shows that
        // it failed.
        QCOMPARE(engine.call(QStringLiteral("thrower"), {how.mid(5)}), QStringLiteral("undefined"));
    } else {
        QCOMPARE(engine.call(QStringLiteral("noSuchMember"), {}), QStringLiteral("undefined"));
    }
    QVERIFY(engine.ready());
    QVERIFY(engine.lastRunError().has_value());
    QVERIFY2(engine.lastRunError()->startsWith(message), qPrintable(*engine.lastRunError()));
    QCOMPARE(sunk().size(), 1);
}

void tst_AlertEngine::calendarWindowEnginesReportToTheirOwnSink()
{
    // With this face the error is still stored in lastRunError, but runErrorSink gets nothing.
    AlertEngine engine(probeRules, AlertEngine::Face::calendarWindow);
    engine.evaluateForSelftest(QStringLiteral("throw new Error('quiet')"));
    QCOMPARE(engine.lastRunError(), std::optional<QString>(QStringLiteral("Error: quiet")));
    QVERIFY(sunk().isEmpty());
}

void tst_AlertEngine::setEventsCounts_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("count");
    // Text that does not parse gives -1, while valid JSON that is not an array gives 0, the same
    // as an empty array.
    QTest::addRow("not JSON") << QStringLiteral("x") << -1;
    QTest::addRow("an object") << QStringLiteral("{}") << 0;
    QTest::addRow("two objects") << QStringLiteral("[{},{}]") << 2;
    QTest::addRow("empty array") << QStringLiteral("[]") << 0;
}

void tst_AlertEngine::setEventsCounts()
{
    QFETCH(QString, json);
    QFETCH(int, count);
    AlertEngine engine(probeRules);
    // Stores one event first. No row expects a size of 1 afterwards, so an old list that was kept
    // would show up in the due check below.
    QCOMPARE(engine.setEvents(QStringLiteral("[{\"id\":\"kept\"}]")), 1);
    QCOMPARE(engine.setEvents(json), count);
    // The stored events are replaced whole: a bad text empties them.
    QCOMPARE(engine.due({}, 0, {}).size(), qMax(count, 0));
    QVERIFY(sunk().isEmpty());
}

void tst_AlertEngine::dueDecodesWithDefaults()
{
    AlertEngine engine(probeRules);
    // Event "a" fills the fields in and "b" leaves most of them out. The probe builds { ev: event
    // } and copies entry over it, so key, share, level, why, join and the times come from entry,
    // while title, place and calendar come from the event itself.
    const char *const raw =
        R"([{"id":"a","start":"s","title":"Standup","where":"%1","calendarName":"Work","calendarColor":"#112233",)"
        R"("htmlLink":"https://x","who":"Ana",)"
        R"("entry":{"key":"a|s","share":"S1","level":"full","why":"guests","join":{"url":"https://meet","name":"Zoom"},"startMs":1000,"endMs":2000}},)"
        R"({"id":"b","alertTest":true,"entry":{"key":"b","join":{"url":"https://only-url"},"startMs":"nope"}}])";
    // Puts 300 characters in place of %1, more than the 160 that place is expected to keep.
    const QString events = QString::fromUtf8(raw).arg(QString(300, u'w'));
    QCOMPARE(engine.setEvents(events), 2);
    const QList<DueAlert> due = engine.due({{QStringLiteral("lead"), 2}}, 5, {});
    QCOMPARE(due.size(), 2);

    const DueAlert &a = due.at(0);
    QCOMPARE(a.key, QStringLiteral("a|s"));
    QCOMPARE(a.share, QStringLiteral("S1"));
    QCOMPARE(a.level, QStringLiteral("full"));
    QCOMPARE(a.why, QStringLiteral("guests"));
    const std::optional<JoinLink> zoom = JoinLink{QStringLiteral("https://meet"), QStringLiteral("Zoom")};
    QCOMPARE(a.join, zoom);
    QCOMPARE(a.startMs, 1000.0);
    QCOMPARE(a.endMs, 2000.0);
    QCOMPARE(a.title, QStringLiteral("Standup"));
    // This line comes from the script: the probe's who returns the event's own who, or "nobody" if
    // it has none, as for "b".
    QCOMPARE(a.whoLine, QStringLiteral("Ana"));
    QCOMPARE(a.place, QString(160, u'w'));
    QCOMPARE(a.calendarName, QStringLiteral("Work"));
    QCOMPARE(a.calendarColor, QStringLiteral("#112233"));
    QCOMPARE(a.eventID, QStringLiteral("a"));
    QCOMPARE(a.htmlLink, QStringLiteral("https://x"));
    QVERIFY(!a.isTest);

    const DueAlert &b = due.at(1);
    // An entry without a level falls back to "banner".
    QCOMPARE(b.level, QStringLiteral("banner"));
    // A join without a name is dropped whole, although its url is present.
    QVERIFY(!b.join.has_value());
    QCOMPARE(b.share, QString());
    // The text "nope" is no number, so startMs becomes 0 and the alert itself is kept.
    QCOMPARE(b.startMs, 0.0);
    QCOMPARE(b.title, QString());
    QCOMPARE(b.whoLine, QStringLiteral("nobody"));
    // Follows alertTest on the event, not a field of the entry.
    QVERIFY(b.isTest);
}

void tst_AlertEngine::dueOfBrokenAnswersIsEmpty_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("reported");
    QTest::addRow("due throws") << QStringLiteral("function () { throw new Error('due broke'); }") << true;
    // This object brings its own map, which returns 5. Mapping over it throws nothing, but the
    // result is no array, hence an empty list without a report.
    QTest::addRow("not an array") << QStringLiteral(
                                         "function () { return { map: function () { return 5; } }; }")
                                  << false;
    // One null entry fails the whole answer, so the good entry with key "k" is lost as well.
    QTest::addRow("an entry that is null")
        << QStringLiteral("function () { return [{ key: 'k' }, null]; }") << true;
}

void tst_AlertEngine::dueOfBrokenAnswersIsEmpty()
{
    QFETCH(QString, answer);
    QFETCH(bool, reported);
    // The probe's due looks up the global answer on each call, so assigning to it at the end of
    // the script swaps the reply and leaves TCAlerts alone.
    AlertEngine engine(probeRules + QStringLiteral("\nanswer = ") + answer + u';');
    QVERIFY(engine.ready());
    QCOMPARE(engine.setEvents(QStringLiteral("[{\"id\":\"x\"}]")), 1);
    QVERIFY(engine.due({}, 0, {}).isEmpty());
    QCOMPARE(sunk().size(), reported ? 1 : 0);
}

void tst_AlertEngine::shareAndJudge()
{
    AlertEngine engine(probeRules);
    QCOMPARE(engine.share(QStringLiteral("{\"id\":\"e1\"}")), QStringLiteral("S:e1"));
    // A throwing shareOf and a text that is not JSON give an empty key and no report.
    QCOMPARE(engine.share(QStringLiteral("{\"id\":\"e1\",\"boom\":true}")), QString());
    QCOMPARE(engine.share(QStringLiteral("nope")), QString());
    QVERIFY(sunk().isEmpty());

    // Without a level in the settings the probe would answer "full", so "banner" proves that the
    // map reached the script.
    const QVariantMap judged = engine.judge(QStringLiteral("{\"id\":\"e2\"}"),
                                            {{QStringLiteral("level"), QStringLiteral("banner")}});
    QCOMPARE(judged.value(QStringLiteral("level")).toString(), QStringLiteral("banner"));
    QCOMPARE(judged.value(QStringLiteral("seen")).toString(), QStringLiteral("e2"));
    // A judge that throws (bad JSON) is a run-time error and an empty answer.
    QVERIFY(engine.judge(QStringLiteral("nope"), {}).isEmpty());
    QCOMPARE(sunk().size(), 1);
}

void tst_AlertEngine::reachOfTheRules_data()
{
    // The rules' own reach: the settings' lead before the start, five minutes after it.
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QVariant>("before"); // invalid: no reach
    QTest::addColumn<QVariant>("after");
    QTest::addColumn<int>("reported");
    // If there is no resource text, the empty string makes the shipped rows fail at the ready
    // check, which prints the load error.
    const QString shipped = AlertEngine::engineText().value_or(QString());
    // With no lead set, the reach before the start is 150000 ms, two and a half minutes.
    QTest::addRow("shipped, default lead")
        << shipped << QVariantMap() << QVariant(150000.0) << QVariant(300000.0) << 0;
    // The lead counts in minutes: 10 * 60000 = 600000.
    QTest::addRow("shipped, lead 10") << shipped << QVariantMap{{QStringLiteral("lead"), 10}}
                                      << QVariant(600000.0) << QVariant(300000.0) << 0;
    // A negative lead is held at 0 and does not become -240000.
    QTest::addRow("shipped, negative lead")
        << shipped << QVariantMap{{QStringLiteral("lead"), -4}} << QVariant(0.0) << QVariant(300000.0) << 0;
    // Rules that do not tell their reach: the host hands them everything.
    QTest::addRow("no reach") << probeRules << QVariantMap() << QVariant() << QVariant() << 0;
    // A throw is reported, whereas the malformed answers in the rows below give no reach silently.
    QTest::addRow("reach throws") << probeRules +
                                         QStringLiteral("\nTCAlerts.reach = function () { throw 1; };")
                                  << QVariantMap() << QVariant() << QVariant() << 1;
    QTest::addRow("not an object") << probeRules +
                                          QStringLiteral("\nTCAlerts.reach = function () { return 5; };")
                                   << QVariantMap() << QVariant() << QVariant() << 0;
    // One bad side spoils the answer: after is valid here, but there is still no reach.
    QTest::addRow("negative") << probeRules +
                                     QStringLiteral(
                                         "\nTCAlerts.reach = function () { return {before: -1, after: 2}; };")
                              << QVariantMap() << QVariant() << QVariant() << 0;
    QTest::addRow("not a number")
        << probeRules + QStringLiteral("\nTCAlerts.reach = function () { return {before: NaN, after: 2}; };")
        << QVariantMap() << QVariant() << QVariant() << 0;
    // Infinity is accepted, unlike NaN. The 7 is read from the settings, which shows that they are
    // passed to the script.
    QTest::addRow("endless")
        << probeRules +
               QStringLiteral("\nTCAlerts.reach = function (s) { return {before: Infinity, after: s.a}; };")
        << QVariantMap{{QStringLiteral("a"), 7}} << QVariant(qInf()) << QVariant(7.0) << 0;
}

void tst_AlertEngine::reachOfTheRules()
{
    QFETCH(QString, rules);
    QFETCH(QVariantMap, settings);
    QFETCH(QVariant, before);
    QFETCH(QVariant, after);
    QFETCH(int, reported);
    AlertEngine engine(rules);
    QVERIFY2(engine.ready(), qPrintable(engine.loadError().value_or(QString())));
    const std::optional<AlertReach> reach = engine.reach(settings);
    if (!before.isValid()) {
        QVERIFY(!reach);
    } else {
        QVERIFY(reach);
        QCOMPARE(reach->beforeMs, before.toDouble());
        QCOMPARE(reach->afterMs, after.toDouble());
    }
    QCOMPARE(sunk().size(), reported);
}

void tst_AlertEngine::failedEngineNeverReachesTheScript()
{
    // The throw comes after the probe is fully defined, so its functions could still run; its
    // reached flag records whether due, shareOf or judge did.
    AlertEngine engine(probeRules + QStringLiteral("\nthrow new Error('after');"));
    QVERIFY(!engine.ready());
    // The event is still counted on this failed engine, and no error is reported.
    QCOMPARE(engine.setEvents(QStringLiteral("[{\"id\":\"x\"}]")), 1);
    QVERIFY(engine.due({}, 0, {}).isEmpty());
    QCOMPARE(engine.share(QStringLiteral("{\"id\":\"x\"}")), QString());
    QVERIFY(engine.judge(QStringLiteral("{\"id\":\"x\"}"), {}).isEmpty());
    QVERIFY(!engine.reach({}));
    // A failed load does not block call, which makes this look inside possible: ev evaluates the
    // flag, and "false" means that none of the three functions ran.
    QCOMPARE(engine.call(QStringLiteral("ev"), {QStringLiteral("reached")}), QStringLiteral("false"));
    QVERIFY(sunk().isEmpty());
}

void tst_AlertEngine::textCalls()
{
    AlertEngine engine(probeRules);
    // The probe's countdown takes a - b and its span b - a, so swapped arguments would show as a
    // negative number: 5000 - 2000 and 4000 - 1000 both give 3000.
    QCOMPARE(engine.countdown(5000, 2000), QStringLiteral("cd 3000"));
    QCOMPARE(engine.span(1000, 4000), QStringLiteral("span 3000"));
    QCOMPARE(engine.clock(7), QStringLiteral("clock 7"));

    // This script runs without error but defines no TCAlerts, so the call fails, returns
    // "undefined" and reports one line.
    AlertEngine empty(QStringLiteral("var x = 1;"));
    QCOMPARE(empty.countdown(1, 2), QStringLiteral("undefined"));
    QCOMPARE(sunk().size(), 1);
}

void tst_AlertEngine::json_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::addRow("empty array") << QVariant(QVariantList{}) << QStringLiteral("[]");
    // A date makes the whole value "{}", not just the member that holds it; in the nested row even
    // the outer array is lost.
    QTest::addRow("map with a date") << QVariant(QVariantMap{
                                            {QStringLiteral("d"), QDateTime::fromMSecsSinceEpoch(0)}})
                                     << QStringLiteral("{}");
    QTest::addRow("nested date") << QVariant(
                                        QVariantList{QVariantMap{{QStringLiteral("d"), QDate(2026, 1, 1)}}})
                                 << QStringLiteral("{}");
    // A bare text or number is neither array nor map, so it gives "{}" too.
    QTest::addRow("bare text") << QVariant(QStringLiteral("x")) << QStringLiteral("{}");
    QTest::addRow("bare number") << QVariant(3) << QStringLiteral("{}");
    QTest::addRow("map") << QVariant(QVariantMap{{QStringLiteral("lead"), 2.5}, {QStringLiteral("on"), true}})
                         << QStringLiteral("{\"lead\":2.5,\"on\":true}");
    QTest::addRow("not a number inside") << QVariant(QVariantList{qQNaN()}) << QStringLiteral("{}");
    // Quote, backslash, newline and the control character are escaped, while é stays as it is. In
    // the C++ literal, \x01 ends before é because é is no hex digit.
    QTest::addRow("escapes") << QVariant(QVariantList{QStringLiteral("a\"b\\c\nd\x01é")})
                             << QStringLiteral("[\"a\\\"b\\\\c\\nd\\u0001é\"]");
    // The keys come out as l, n, x because QVariantMap keeps them sorted. An invalid QVariant
    // becomes null, and 2 gets no decimal point.
    QTest::addRow("integers, nulls and nesting")
        << QVariant(
               QVariantMap{{QStringLiteral("n"), 2},
                           {QStringLiteral("x"), QVariant()},
                           {QStringLiteral("l"), QVariantList{1.5, false, QStringList{QStringLiteral("s")}}}})
        << QStringLiteral("{\"l\":[1.5,false,[\"s\"]],\"n\":2,\"x\":null}");
    QTest::addRow("a hash") << QVariant(QVariantHash{{QStringLiteral("k"), QStringLiteral("v")}})
                            << QStringLiteral("{\"k\":\"v\"}");
    QTest::addRow("a JSON object") << QVariant(QJsonObject{{QStringLiteral("k"), 1}})
                                   << QStringLiteral("{\"k\":1}");
}

void tst_AlertEngine::json()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(AlertEngine::json(value), text);
}

void tst_AlertEngine::engineTextComesFromTheResource()
{
    const auto text = AlertEngine::engineText();
    QVERIFY(text.has_value());
    QVERIFY(text->contains(QStringLiteral("var TCAlerts")));
    // Built without a rules argument, so the engine has to find its rules by itself and still
    // become ready.
    AlertEngine engine;
    QVERIFY2(engine.ready(), qPrintable(engine.loadError().value_or(QString())));
}

// Makes a main without a GUI application. The .moc include after it is needed because the Q_OBJECT
// class is defined in this .cpp.
QTEST_GUILESS_MAIN(tst_AlertEngine)
#include "tst_AlertEngine.moc"
