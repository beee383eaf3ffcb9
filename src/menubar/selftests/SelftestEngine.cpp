/*
 * Runs recorded cases through the alert engine and compares its answers with the expected ones in
 * the case file. The time zone is fixed first, then the cases are loaded, and a missing or
 * unusable file counts as a failed run. The real rules are judged next, followed by two deliberate
 * script errors, one at run time and one at load. Finally the same cases go through a sabotaged
 * engine, which must disagree somewhere, or the comparison would prove nothing.
 */
#include "menubar/selftests/SelftestEngine.h"

#include "engine/AlertEngine.h"
#include "engine/IsoDate.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>
#include <ctime>

namespace tessel::menubar::Selftests {

namespace {

// Gives a value as text for a failure message: a missing one reads "nil", and maps and lists are
// written as JSON.
QString selftestEngineText(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) return QStringLiteral("nil");
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList)
        return AlertEngine::json(value);
    return value.toString();
}

// The text a dictionary holds under `key`, or nothing when it holds none or another type.
std::optional<QString> selftestEngineString(const QVariantMap &map, const QString &key)
{
    // The type is tested before reading because toString() would turn a number into text. With
    // this test a 5 counts as no text, as does a missing key.
    const QVariant v = map.value(key);
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString();
}

// A missing key or one of another type gives an empty object, so an incomplete case is still
// compared instead of stopping the run.
QJsonObject selftestEngineObject(const QJsonObject &o, const QString &key)
{
    return o.value(key).toObject();
}

} // namespace

// Returns one line per disagreement, and an empty list when the engine matches. A case can add
// several lines, since a mismatch doesn't stop its later comparisons. The engine is left holding
// the events of the last case.
QStringList engineCheck(AlertEngine &engine, const QJsonArray &cases)
{
    QStringList failures;
    for (const QJsonValue &item : cases) {
        const QJsonObject c = item.toObject();
        const QString name = c.value(QStringLiteral("name")).isString()
                                 ? c.value(QStringLiteral("name")).toString()
                                 : QStringLiteral("?");
        const QJsonObject ev = selftestEngineObject(c, QStringLiteral("ev"));
        const QVariantMap set = selftestEngineObject(c, QStringLiteral("set")).toVariantMap();
        const double now =
            c.value(QStringLiteral("now")).isDouble() ? c.value(QStringLiteral("now")).toDouble() : 0.0;
        const QVariantMap state = selftestEngineObject(c, QStringLiteral("state")).toVariantMap();
        const QVariantMap expect = selftestEngineObject(c, QStringLiteral("expect")).toVariantMap();
        const QString evJson = QString::fromUtf8(QJsonDocument(ev).toJson(QJsonDocument::Compact));

        const QVariantMap judged = engine.judge(evJson, set);
        // Optional texts are compared, so a level absent on both sides agrees, while one absent on
        // a single side is a failure.
        if (selftestEngineString(judged, QStringLiteral("level")) !=
            selftestEngineString(expect, QStringLiteral("level")))
            failures << name + QStringLiteral(": level ") +
                            selftestEngineText(judged.value(QStringLiteral("level"))) +
                            QStringLiteral(" vs ") +
                            selftestEngineText(expect.value(QStringLiteral("level")));

        const QVariantMap gotJoin = judged.value(QStringLiteral("join")).toMap();
        const QVariantMap wantJoin = expect.value(QStringLiteral("join")).toMap();
        const auto gotUrl = selftestEngineString(gotJoin, QStringLiteral("url"));
        const auto wantUrl = selftestEngineString(wantJoin, QStringLiteral("url"));
        if (gotUrl != wantUrl || selftestEngineString(gotJoin, QStringLiteral("name")) !=
                                     selftestEngineString(wantJoin, QStringLiteral("name")))
            failures << name + QStringLiteral(": join ") + gotUrl.value_or(QStringLiteral("nil")) +
                            QStringLiteral(" vs ") + wantUrl.value_or(QStringLiteral("nil"));

        // due() takes no event, so the engine must be given this case's event, as a list of one,
        // before it is asked.
        engine.setEvents(QString::fromUtf8(QJsonDocument(QJsonArray{ev}).toJson(QJsonDocument::Compact)));
        const QList<DueAlert> due = engine.due(set, now, state);

        // A case without "share" expects empty text, so any share text from the engine is then a
        // failure.
        const QString wantShare = selftestEngineString(expect, QStringLiteral("share")).value_or(QString());
        const QString share = engine.share(evJson);
        if (share != wantShare)
            failures << name + QStringLiteral(": share ") + share + QStringLiteral(" vs ") + wantShare;
        // The first due alert must carry the same share text as the direct call. With nothing due
        // there is nothing to compare.
        if (!due.isEmpty() && due.first().share != wantShare)
            failures << name + QStringLiteral(": due share ") + due.first().share;

        QStringList levels;
        for (const DueAlert &a : due)
            levels << a.level;
        QStringList wantLevels;
        const QVariant wantDue = expect.value(QStringLiteral("due"));
        for (const QVariant &v : wantDue.toList())
            wantLevels << v.toString();
        // Order and number both matter: the expected levels must appear in the same sequence. A
        // case without "due" expects no alert, shown as [] in the message.
        if (levels != wantLevels)
            failures << name + QStringLiteral(": due ") + AlertEngine::json(QVariant(levels)) +
                            QStringLiteral(" vs ") +
                            (wantDue.isValid() ? selftestEngineText(wantDue) : QStringLiteral("[]"));

        // Countdown and span are checked only for timed events, so these comparisons come last and
        // the jumps to the next case skip nothing else.
        if (ev.value(QStringLiteral("allDay")).toBool(false)) continue;
        const auto startMs = IsoDate::parseISOms(ev.value(QStringLiteral("start")).toVariant());
        if (!startMs) continue;
        const auto wantCountdown = selftestEngineString(expect, QStringLiteral("countdown"));
        // Unlike the level, a missing expectation is a failure here, so a timed case with a
        // readable start must state its countdown. The same holds for the span once the end can be
        // read.
        if (!wantCountdown || engine.countdown(*startMs, now) != *wantCountdown)
            failures << name + QStringLiteral(": countdown");
        const auto endMs = IsoDate::parseISOms(ev.value(QStringLiteral("end")).toVariant());
        if (!endMs) continue;
        const auto wantSpan = selftestEngineString(expect, QStringLiteral("span"));
        const QString span = engine.span(*startMs, *endMs);
        if (!wantSpan || span != *wantSpan)
            failures << name + QStringLiteral(": span ") + span + QStringLiteral(" vs ") +
                            wantSpan.value_or(QString());
    }
    return failures;
}

int engine(const std::optional<QString> &path)
{
    QTextStream out(stdout);
    const int status = engine(path, out);
    out.flush();
    return status;
}

int engine(const std::optional<QString> &path, QTextStream &out)
{
    // Every date text of the engine comes out in New York time, whatever the machine's zone.
    qputenv("TZ", "America/New_York");
    // Makes the C library take up the new TZ value, before any engine exists. The setting stays in
    // force for the rest of the process.
    tzset();

    QJsonArray cases;
    bool measured = false;
    if (path) {
        QFile file(*path);
        if (file.open(QIODevice::ReadOnly)) {
            const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
            const QJsonValue list = doc.object().value(QStringLiteral("cases"));
            if (doc.isObject() && list.isArray()) {
                cases = list.toArray();
                // The emptiness test is needed because all_of is true for an empty list, which
                // would let a run with no cases pass.
                measured = !cases.isEmpty() && std::all_of(cases.cbegin(), cases.cend(),
                                                           [](const QJsonValue &v) { return v.isObject(); });
            }
        }
    }
    if (!measured) {
        out << "NOT MEASURED engine parity: no case file (pass tests/engine/engine-cases.json)\n";
        return 1;
    }

    const std::optional<QString> rules = AlertEngine::engineText();
    AlertEngine live(rules);
    if (!live.ready()) {
        out << "FAIL engine: " << live.loadError().value_or(QStringLiteral("did not load")) << '\n';
        return 1;
    }
    const QStringList failures = engineCheck(live, cases);
    // Mismatches are printed now, but the return waits until the other checks have run, so their
    // results are shown too.
    for (const QString &f : failures)
        out << "FAIL engine parity: " << f << '\n';

    // The thrown error comes after the cases, so it can't disturb their results. The engine must
    // stay ready and also have recorded the error; either one missing fails the run.
    live.evaluateForSelftest(QStringLiteral("throw new Error('run-time decoy')"));
    if (!live.ready() || !live.lastRunError()) {
        out << "FAIL engine: a run-time script error left the engine "
            << (live.ready() ? "ready but unlogged" : "off") << '\n';
        return 1;
    }
    AlertEngine broken(QStringLiteral("throw new Error('load decoy')"));
    if (broken.ready()) {
        out << "FAIL engine: a load-time script error left the engine ready\n";
        return 1;
    }
    out << "PASS engine: a run-time script error is logged and alerts stay on; a load-time error turns them "
           "off\n";

    // Puts a URL constructor that throws ahead of the real rules, so rules that build a URL break
    // while the script still has its full text. At least one case must then disagree, which shows
    // that engineCheck can detect a wrong engine.
    AlertEngine decoy(QStringLiteral("var URL = function(){ throw new TypeError('decoy') };\n") +
                      rules.value_or(QString()));
    const QStringList decoyFailures = engineCheck(decoy, cases);
    if (decoyFailures.isEmpty()) {
        out << "FAIL engine parity: the decoy engine agreed with every case, so the check cannot fail\n";
        return 1;
    }
    // Mismatches of the real engine decide the status only here, after the decoy has been tried.
    if (!failures.isEmpty()) return 1;
    out << "PASS engine parity: " << cases.size() << " cases agree with node (decoy disagreed on "
        << decoyFailures.size() << ")\n";
    return 0;
}

} // namespace tessel::menubar::Selftests
