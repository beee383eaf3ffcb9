/*
 * Runs the JavaScript alert rules in a QJSEngine and turns their answers into C++ values. The
 * constructor loads the URL facility, the rules and then the glue script; afterwards settings,
 * state and events cross over as JSON text through the glue, while the formatting calls go
 * straight to members of `TCAlerts`. `setEvents` fills the script-side list that `due` and
 * `nextChange` work on, so it has to run before them. A thrown value ends in `handleException`,
 * which keeps it as the load error or reports it as a run-time error. Once a load error is set,
 * the rule queries answer empty without entering the script.
 */
#include "engine/AlertEngine.h"

#include "engine/UrlFacility.h"
#include "platform/TextCut.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace tessel {

// `sink()` picks one of the two by the engine's face. With a null sink, run-time errors are still
// remembered but not reported.
std::atomic<AlertEngine::RunErrorSink> AlertEngine::runErrorSink{nullptr};
std::atomic<AlertEngine::RunErrorSink> AlertEngine::calendarRunErrorSink{nullptr};

namespace {

constexpr int engineReportedClusters = 200;
const QString engineRunErrorPrefix = QStringLiteral("alert rules: run-time script error: ");

// Host calls go through these two functions, made before the rules load and closed over the global
// object: a missing function throws its own TypeError, and whatever a rule throws (an Error, 42,
// null, undefined) comes back to the host as [false, value] instead of vanishing.
const char *const engineTrampolines = R"JS((function (G) {
  return [
    function (name, args) {
      try { return [true, G[name].apply(null, args)]; } catch (e) { return [false, e]; }
    },
    function (name, args) {
      try { var o = G.TCAlerts; return [true, o[name].apply(null, args)]; } catch (e) { return [false, e]; }
    }
  ];
})(this))JS";

void engineWriteString(const QString &text, QString &out)
{
    out += u'"';
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QLatin1StringView("\\\"");
            break;
        case u'\\':
            out += QLatin1StringView("\\\\");
            break;
        case u'\b':
            out += QLatin1StringView("\\b");
            break;
        case u'\f':
            out += QLatin1StringView("\\f");
            break;
        case u'\n':
            out += QLatin1StringView("\\n");
            break;
        case u'\r':
            out += QLatin1StringView("\\r");
            break;
        case u'\t':
            out += QLatin1StringView("\\t");
            break;
        default:
            // JSON allows no raw control characters in a string, so those without a short escape
            // get four hex digits: unit 0x1F is written as u001f after a backslash.
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
}

// Declared ahead because the object writer and this function call each other for nested values.
bool engineWriteJson(const QVariant &value, QString &out);

// Writes a QVariantMap or QVariantHash as a JSON object, keys in the container's own order.
template <typename Container> bool engineWriteJsonObject(const Container &object, QString &out)
{
    out += u'{';
    bool first = true;
    for (auto it = object.cbegin(); it != object.cend(); ++it) {
        if (!first) out += u',';
        first = false;
        engineWriteString(it.key(), out);
        out += u':';
        // A refusal leaves `out` half written, so the text is usable only when the outermost call
        // returns true.
        if (!engineWriteJson(it.value(), out)) return false;
    }
    out += u'}';
    return true;
}

// Writes `value` as compact JSON; false when it holds anything JSON cannot carry (a date, a
// number that is not finite, an unknown type), anywhere inside.
bool engineWriteJson(const QVariant &value, QString &out)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        out += QLatin1StringView("null");
        return true;
    case QMetaType::Bool:
        out += value.toBool() ? QLatin1StringView("true") : QLatin1StringView("false");
        return true;
    case QMetaType::Int:
    case QMetaType::LongLong:
        out += QString::number(value.toLongLong());
        return true;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        out += QString::number(value.toULongLong());
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // JSON has no NaN or infinity, and one such number makes the whole document fail.
        if (!std::isfinite(d)) return false;
        // The shortest digits that read back as the same double, so 0.1 is written as 0.1.
        out += QString::number(d, 'g', QLocale::FloatingPointShortest);
        return true;
    }
    case QMetaType::QString:
        engineWriteString(*static_cast<const QString *>(value.constData()), out);
        return true;
    case QMetaType::QStringList: {
        const auto &list = *static_cast<const QStringList *>(value.constData());
        out += u'[';
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i) out += u',';
            engineWriteString(list.at(i), out);
        }
        out += u']';
        return true;
    }
    case QMetaType::QVariantList: {
        const auto &list = *static_cast<const QVariantList *>(value.constData());
        out += u'[';
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i) out += u',';
            if (!engineWriteJson(list.at(i), out)) return false;
        }
        out += u']';
        return true;
    }
    case QMetaType::QVariantMap:
        return engineWriteJsonObject(*static_cast<const QVariantMap *>(value.constData()), out);
    case QMetaType::QVariantHash:
        return engineWriteJsonObject(*static_cast<const QVariantHash *>(value.constData()), out);
    case QMetaType::QJsonValue:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
    case QMetaType::QJsonDocument: {
        // A document is unwrapped to its array or, in any other case, its object, so an empty
        // document is written as an empty object. A `QJsonValue` holding a plain value goes round
        // once more as a variant and lands in one of the simple branches above.
        const QJsonValue v =
            value.typeId() == QMetaType::QJsonDocument
                ? (value.toJsonDocument().isArray() ? QJsonValue(value.toJsonDocument().array())
                                                    : QJsonValue(value.toJsonDocument().object()))
                : QJsonValue::fromVariant(value);
        if (v.isObject())
            out += QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        else if (v.isArray())
            out += QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
        else
            return engineWriteJson(v.toVariant(), out);
        return true;
    }
    default:
        return false;
    }
}

// A value of another type counts as missing: a number under `key` gives the fallback, not its
// digits.
QString engineString(const QJsonObject &o, const QString &key, const QString &fallback = {})
{
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : fallback;
}

// Also 0 for a NaN from the rules, since JSON.stringify turns that into null.
double engineNumber(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    return v.isDouble() ? v.toDouble() : 0.0;
}

} // namespace

// Tries the bundled resource first, then a path relative to the working directory. An empty result
// handed to the constructor becomes its missing-file load error.
std::optional<QString> AlertEngine::engineText()
{
    for (const QString &path :
         {QStringLiteral(":/meetingalerts-engine.js"), QStringLiteral("resources/meetingalerts-engine.js")}) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) return QString::fromUtf8(file.readAll());
    }
    return std::nullopt;
}

// The script functions between the host and `TCAlerts`. They take JSON text and mostly return text
// or numbers, so the host reads the answers without walking live script objects. `__tcSetEvents`
// returns the number of events, 0 for JSON that is not an array and -1 for text that does not
// parse; in both of the latter cases the old list is dropped.
QString AlertEngine::glueScript()
{
    // `__tcDue` and `__tcNextChange` share the parsed settings and state, so a text sent to both
    // is parsed once. The source text is stored only after its parse succeeds; a broken text
    // therefore throws on each call instead of passing as already parsed.
    return QStringLiteral(R"JS(var __tcEvents = [];
function __tcSetEvents(json) {
  try { var v = JSON.parse(json); } catch (e) { __tcEvents = []; return -1; }
  __tcEvents = Array.isArray(v) ? v : [];
  return __tcEvents.length;
}
var __tcParsed = { setText: null, set: null, stateText: null, state: null };
function __tcDue(setJson, now, stateJson) {
  // The tick sends the same settings and state texts nearly every second; the rules only read
  // them, so an unchanged text keeps its parsed value.
  var p = __tcParsed;
  if (setJson !== p.setText) { p.set = JSON.parse(setJson || '{}'); p.setText = setJson; }
  if (stateJson !== p.stateText) { p.state = JSON.parse(stateJson || '{}'); p.stateText = stateJson; }
  var set = p.set;
  var st = p.state;
  var list = TCAlerts.due(__tcEvents, set, now, st);
  return JSON.stringify(list.map(function (a) {
    var x = a.ev || {};
    return {
      key: a.key, share: a.share || '', level: a.level, why: a.why, join: a.join,
      startMs: a.startMs, endMs: a.endMs,
      title: String(x.title || ''), who: TCAlerts.who(x),
      place: String(x.where || '').slice(0, 160),
      calendarName: String(x.calendarName || ''), calendarColor: String(x.calendarColor || ''),
      id: String(x.id || ''), htmlLink: String(x.htmlLink || ''),
      test: !!x.alertTest
    };
  }));
}
function __tcNextChange(setJson, now, stateJson) {
  var p = __tcParsed;
  if (setJson !== p.setText) { p.set = JSON.parse(setJson || '{}'); p.setText = setJson; }
  if (stateJson !== p.stateText) { p.state = JSON.parse(stateJson || '{}'); p.stateText = stateJson; }
  var next = TCAlerts.nextChange(__tcEvents, p.set, now, p.state);
  return typeof next === 'number' && isFinite(next) ? next : -1;
}
function __tcReach(setJson) {
  if (typeof TCAlerts.reach !== 'function') return null;
  var r = TCAlerts.reach(JSON.parse(setJson || '{}'));
  return r && typeof r === 'object' ? [r.before, r.after] : null;
}
function __tcShare(evJson) {
  try { return TCAlerts.shareOf(JSON.parse(evJson)); } catch (e) { return ''; }
}
function __tcJudge(evJson, setJson) {
  return JSON.stringify(TCAlerts.judge(JSON.parse(evJson), JSON.parse(setJson || '{}')));
}
)JS");
}

AlertEngine::AlertEngine(const std::optional<QString> &engine, Face face)
    : m_ctx(std::make_unique<QJSEngine>()), m_face(face)
{
    m_ctx->setObjectName(QStringLiteral("Tessel Calendar alert rules"));
    // The engine's own URL and URLSearchParams would hide the facility; a script-side delete does
    // not remove them.
    m_ctx->globalObject().deleteProperty(QStringLiteral("URL"));
    m_ctx->globalObject().deleteProperty(QStringLiteral("URLSearchParams"));
    const QJSValue trampolines = m_ctx->evaluate(QString::fromUtf8(engineTrampolines));
    // Index 0 looks names up on the global object, index 1 on `TCAlerts`. Both lookups happen at
    // call time, which is why the functions can be made before the rules define anything.
    m_callGlobal = trampolines.property(0);
    m_callMember = trampolines.property(1);
    installURL(*m_ctx);

    if (!engine) {
        m_loadError = QStringLiteral("the rules file is missing from the app");
        m_loading = false;
        return;
    }
    evaluate(*engine, QStringLiteral("meetingalerts-engine.js"));
    // The glue touches `TCAlerts` only inside its functions, so it loads even when the rules did
    // not.
    evaluate(glueScript(), QStringLiteral("tc-glue.js"));
    // The rules have to put `TCAlerts` on the global object; a top-level `const` or `let` would
    // not be found here. An error recorded on the way stays set even when the object exists, and
    // the queries then still answer empty.
    const QJSValue rules = m_ctx->globalObject().property(QStringLiteral("TCAlerts"));
    if (!rules.isUndefined()) {
        m_loading = false;
        return;
    }
    // A message caught while evaluating says more than this general one, so it is kept.
    if (!m_loadError) m_loadError = QStringLiteral("the rules did not load");
    m_loading = false;
}

AlertEngine::~AlertEngine() = default;

void AlertEngine::installURL(QJSEngine &context)
{
    UrlFacility::install(context);
}

AlertEngine::RunErrorSink AlertEngine::sink() const
{
    return m_face == Face::menuBar ? runErrorSink.load() : calendarRunErrorSink.load();
}

// Works for any thrown value, not just an Error: a thrown 42 gives the message "42". Turning an
// object into text can run its own `toString`, which may throw as well; that second error is
// caught so that it does not linger in the engine, and the message falls back to "script error".
void AlertEngine::handleException(const QJSValue &value)
{
    QString message = value.toString();
    if (m_ctx->hasError()) {
        m_ctx->catchError();
        message.clear();
    }
    if (message.isEmpty()) message = QStringLiteral("script error");
    // During loading no sink is called, and a later exception replaces the message of an earlier
    // one.
    if (m_loading) {
        m_loadError = message;
        return;
    }
    // Calls can repeat nearly every second, so a message is reported only when it differs from the
    // last one: A, A, B, A gives three reports. A successful call in between does not reset the
    // comparison, which uses the full text and not the shortened one.
    if (!m_lastRunError || *m_lastRunError != message) {
        // The pointer is loaded once into a local, so the null test and the call see the same sink
        // even if it is exchanged in between.
        if (const RunErrorSink report = sink())
            report(engineRunErrorPrefix + TextCut::prefix(message, engineReportedClusters));
    }
    m_lastRunError = message;
}

void AlertEngine::evaluate(const QString &script, const QString &fileName)
{
    QStringList trace;
    const QJSValue result = m_ctx->evaluate(script, fileName, 1, &trace);
    // The stack trace reveals a throw whose value is not an Error object, which `isError` alone
    // would miss.
    if (!trace.isEmpty() || result.isError()) handleException(result);
}

// Called after construction, so an exception in `script` takes the run-time path and can reach the
// sink.
void AlertEngine::evaluateForSelftest(const QString &script)
{
    evaluate(script, QStringLiteral("selftest.js"));
}

// Packs the arguments into a script array and gets back a pair of success flag and value. An empty
// optional means the call threw and the exception is already handled; a function that returned
// nothing gives a present optional holding undefined, so callers still test the type.
std::optional<QJSValue> AlertEngine::callGlobal(const QString &name, const QJSValueList &args)
{
    QJSValue list = m_ctx->newArray(uint(args.size()));
    for (int i = 0; i < args.size(); ++i)
        list.setProperty(quint32(i), args.at(i));
    const QJSValue answer = m_callGlobal.call({QJSValue(name), list});
    if (!answer.property(0).toBool()) {
        handleException(answer.property(1));
        return std::nullopt;
    }
    return answer.property(1);
}

// Replaces the whole event list, which then stays in the script until the next call. Returns what
// `__tcSetEvents` returns, so -1 is possible. There is no load-error check here: without the glue
// the call throws, is handled as a run-time error and gives 0.
int AlertEngine::setEvents(const QString &json)
{
    const auto result = callGlobal(QStringLiteral("__tcSetEvents"), {QJSValue(json)});
    // A call that threw yields undefined, whose integer conversion is 0.
    return result ? result->toInt() : 0;
}

QList<DueAlert> AlertEngine::due(const QVariantMap &settings, double nowMs, const QVariantMap &state)
{
    if (m_loadError) return {};
    const auto result = callGlobal(QStringLiteral("__tcDue"),
                                   {QJSValue(json(settings)), QJSValue(nowMs), QJSValue(json(state))});
    if (!result || !result->isString()) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(result->toString().toUtf8());
    if (!doc.isArray()) return {};
    const QJsonArray entries = doc.array();
    QList<DueAlert> alerts;
    alerts.reserve(entries.size());
    for (const QJsonValue &entry : entries) {
        // One entry that is not an object discards the whole answer, whereas a missing field
        // inside an entry only takes its default.
        if (!entry.isObject()) return {};
        const QJsonObject o = entry.toObject();
        DueAlert a;
        a.key = engineString(o, QStringLiteral("key"));
        a.share = engineString(o, QStringLiteral("share"));
        // An alert without a level still comes out, as a banner.
        a.level = engineString(o, QStringLiteral("level"), QStringLiteral("banner"));
        a.why = engineString(o, QStringLiteral("why"));
        const QJsonObject join = o.value(QStringLiteral("join")).toObject();
        // A null `join` becomes an empty object above and fails this test, so the link is set only
        // when both strings are there.
        if (join.value(QStringLiteral("url")).isString() && join.value(QStringLiteral("name")).isString())
            a.join = JoinLink{join.value(QStringLiteral("url")).toString(),
                              join.value(QStringLiteral("name")).toString()};
        a.startMs = engineNumber(o, QStringLiteral("startMs"));
        a.endMs = engineNumber(o, QStringLiteral("endMs"));
        a.title = engineString(o, QStringLiteral("title"));
        a.whoLine = engineString(o, QStringLiteral("who"));
        a.place = engineString(o, QStringLiteral("place"));
        a.calendarName = engineString(o, QStringLiteral("calendarName"));
        a.calendarColor = engineString(o, QStringLiteral("calendarColor"));
        a.eventID = engineString(o, QStringLiteral("id"));
        a.htmlLink = engineString(o, QStringLiteral("htmlLink"));
        a.isTest = o.value(QStringLiteral("test")).toBool(false);
        alerts.append(a);
    }
    return alerts;
}

std::optional<double> AlertEngine::nextChange(const QVariantMap &settings, double nowMs,
                                              const QVariantMap &state)
{
    if (m_loadError) return std::nullopt;
    const auto result = callGlobal(QStringLiteral("__tcNextChange"),
                                   {QJSValue(json(settings)), QJSValue(nowMs), QJSValue(json(state))});
    if (!result || !result->isNumber()) return std::nullopt;
    const double next = result->toNumber();
    // Only a strictly later moment counts: with `nowMs` at 1000, an answer of 1000 is dropped and
    // 1001 is returned. The glue's -1 for "no change" falls out here too.
    if (!std::isfinite(next) || next <= nowMs) return std::nullopt;
    return next;
}

std::optional<AlertReach> AlertEngine::reach(const QVariantMap &settings)
{
    if (m_loadError) return std::nullopt;
    const auto result = callGlobal(QStringLiteral("__tcReach"), {QJSValue(json(settings))});
    // The glue returns null when the rules have no `reach` function or it gives no object, and
    // that ends here as an empty optional.
    if (!result || !result->isArray()) return std::nullopt;
    const QJSValue before = result->property(0);
    const QJSValue after = result->property(1);
    if (!before.isNumber() || !after.isNumber()) return std::nullopt;
    const AlertReach reach{before.toNumber(), after.toNumber()};
    // NaN fails both comparisons.
    if (!(reach.beforeMs >= 0) || !(reach.afterMs >= 0)) return std::nullopt;
    return reach;
}

// Empty on a load error, a failed call or event text that does not parse; the glue catches that
// last case itself, so it is not reported as a script error.
QString AlertEngine::share(const QString &eventJSON)
{
    if (m_loadError) return {};
    const auto result = callGlobal(QStringLiteral("__tcShare"), {QJSValue(eventJSON)});
    // Without this test, `toString` would hand out the words "undefined" or "null" as if they were
    // a share.
    if (!result || result->isUndefined() || result->isNull()) return {};
    return result->toString();
}

// Event text that does not parse throws in the glue and goes through `handleException`, unlike in
// `share`.
QVariantMap AlertEngine::judge(const QString &eventJSON, const QVariantMap &settings)
{
    if (m_loadError) return {};
    const auto result =
        callGlobal(QStringLiteral("__tcJudge"), {QJSValue(eventJSON), QJSValue(json(settings))});
    // JSON.stringify gives undefined, not text, when the rules return nothing, hence the string
    // test.
    if (!result || !result->isString()) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(result->toString().toUtf8());
    return doc.isObject() ? doc.object().toVariantMap() : QVariantMap();
}

// Calls a member of `TCAlerts` and returns its answer as text. A failed call gives the word
// "undefined", the same text as a member that returns nothing, so callers cannot tell the two
// apart. Without the rules the lookup itself throws and is handled like any other script error.
QString AlertEngine::call(const QString &name, const QVariantList &args)
{
    QJSValue list = m_ctx->newArray(uint(args.size()));
    for (int i = 0; i < args.size(); ++i)
        list.setProperty(quint32(i), m_ctx->toScriptValue(args.at(i)));
    const QJSValue answer = m_callMember.call({QJSValue(name), list});
    if (!answer.property(0).toBool()) {
        handleException(answer.property(1));
        return QStringLiteral("undefined");
    }
    return answer.property(1).toString();
}

QString AlertEngine::countdown(double startMs, double nowMs)
{
    return call(QStringLiteral("countdown"), {startMs, nowMs});
}

QString AlertEngine::span(double startMs, double endMs)
{
    return call(QStringLiteral("span"), {startMs, endMs});
}

QString AlertEngine::clock(double ms)
{
    return call(QStringLiteral("clock"), {ms});
}

// Made on first use and never deleted, so the script engine is not torn down among the static
// objects at exit. It belongs to the thread of the first caller, and later calls have to come from
// that thread.
AlertEngine &AlertEngine::sharedForLinks()
{
    static AlertEngine *engine = new AlertEngine();
    return *engine;
}

// Judges the event with the scope "all" and reads only the link from the verdict. A load error or
// failed call gives an empty verdict and so no link.
std::optional<JoinLink> AlertEngine::joinOf(const QJsonObject &event)
{
    const QVariantMap verdict =
        judge(json(QVariant(event)), {{QStringLiteral("scope"), QStringLiteral("all")}});
    const QVariant join = verdict.value(QStringLiteral("join"));
    // A nested JSON object arrives as a `QVariantMap`, so this also drops a null or absent link.
    if (join.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap link = join.toMap();
    const QVariant url = link.value(QStringLiteral("url"));
    const QVariant name = link.value(QStringLiteral("name"));
    if (url.typeId() != QMetaType::QString || name.typeId() != QMetaType::QString) return std::nullopt;
    return JoinLink{url.toString(), name.toString()};
}

// Returns a JSON document in every case: a plain value at the top gives "{}", and so does a map
// with one value that cannot be written. A map of a = 1 and b = NaN becomes "{}", not a document
// with just a. `QVariantMap` keeps its keys sorted, so equal settings give equal text, which lets
// the glue reuse its parsed copy.
QString AlertEngine::json(const QVariant &value)
{
    const int type = value.typeId();
    const bool document = type == QMetaType::QVariantMap || type == QMetaType::QVariantList ||
                          type == QMetaType::QVariantHash || type == QMetaType::QStringList ||
                          type == QMetaType::QJsonObject || type == QMetaType::QJsonArray ||
                          type == QMetaType::QJsonDocument;
    QString out;
    if (!document || !engineWriteJson(value, out)) return QStringLiteral("{}");
    return out;
}

} // namespace tessel
