#pragma once

#include "engine/AlertReach.h"
#include "engine/DueAlert.h"
#include "engine/JoinLink.h"

#include <QJSEngine>
#include <QJSValue>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <optional>

namespace tessel {

// The alert rules engine: the rules script ("meetingalerts-engine.js") in a JavaScript context of
// its own, with the URL facility and a fixed glue script. The program never interprets the rules
// itself: it hands the script events, settings and per-alert state as JSON text and decodes the
// answers.
//
// Each part of the program that needs one makes its own (the alert controller for its tick, the
// feed for join links, the self-tests) and keeps it for as long as it needs it; engines share only
// the static error sinks. An engine is used from one thread at a time (the main thread in the
// program). It loads once, in the constructor, and stays ready or failed for its life.
class AlertEngine
{
public:
    using RunErrorSink = void (*)(const QString &line);
    // Which face's sink receives this engine's run-time errors.
    enum class Face { menuBar, calendarWindow };

    // The menu bar face's sink: the program entry points it at the diagnostics log once, after the
    // self-tests had their turn and before the main loop. Nothing sets the calendar window's.
    static std::atomic<RunErrorSink> runErrorSink;
    static std::atomic<RunErrorSink> calendarRunErrorSink;

    // The rules text from the resource ":/meetingalerts-engine.js", else the development copy
    // "resources/meetingalerts-engine.js" relative to the current directory, else nothing.
    [[nodiscard]] static std::optional<QString> engineText();

    explicit AlertEngine(const std::optional<QString> &engine = engineText(), Face face = Face::menuBar);
    ~AlertEngine();
    AlertEngine(const AlertEngine &) = delete;
    AlertEngine &operator=(const AlertEngine &) = delete;

    [[nodiscard]] bool ready() const { return !m_loadError.has_value(); }
    [[nodiscard]] const std::optional<QString> &loadError() const { return m_loadError; }
    [[nodiscard]] const std::optional<QString> &lastRunError() const { return m_lastRunError; }

    // Evaluates a text in the engine's context; its exceptions take the run-time path.
    void evaluateForSelftest(const QString &script);
    // Stores the events for later `due` calls: their number, -1 when the text is not JSON.
    int setEvents(const QString &json);
    // The alerts due at `nowMs` for the stored events, in the rules' order; empty on any failure.
    [[nodiscard]] QList<DueAlert> due(const QVariantMap &settings, double nowMs, const QVariantMap &state);
    // The next instant (ms) after `nowMs` at which `due` may answer otherwise for the stored events,
    // the settings and the state; nothing when no answer will change or on any failure.
    [[nodiscard]] std::optional<double> nextChange(const QVariantMap &settings, double nowMs,
                                                   const QVariantMap &state);
    // How far from an event's start `due` and `nextChange` may answer for it under `settings`; nothing
    // when the rules do not say, or on any failure.
    [[nodiscard]] std::optional<AlertReach> reach(const QVariantMap &settings);
    // The share key of one event; empty on failure.
    [[nodiscard]] QString share(const QString &eventJSON);
    // The rules' judgement of one event ("level", "join", ...); empty on failure.
    [[nodiscard]] QVariantMap judge(const QString &eventJSON, const QVariantMap &settings);
    // Calls `TCAlerts[name]` and gives the result as text ("undefined" when it threw).
    [[nodiscard]] QString call(const QString &name, const QVariantList &args);
    [[nodiscard]] QString countdown(double startMs, double nowMs);
    [[nodiscard]] QString span(double startMs, double endMs);
    [[nodiscard]] QString clock(double ms);

    // The process's engine for meeting links only, made on first use with the shipped rules and kept
    // for the process; the alert controller's engine is another one. Main thread.
    [[nodiscard]] static AlertEngine &sharedForLinks();
    // The join link the rules find in one event object, judged with the settings {"scope": "all"} so
    // the person's own alert settings play no part; none when the judgement has no `join` object with
    // a text `url` and a text `name`.
    [[nodiscard]] std::optional<JoinLink> joinOf(const QJsonObject &event);

    // Compact JSON text of a map or list; "{}" for anything that is not a JSON document.
    [[nodiscard]] static QString json(const QVariant &value);
    // Installs the URL facility into a context; every engine does it before the rules load.
    static void installURL(QJSEngine &context);

    // The glue script evaluated right after the rules.
    [[nodiscard]] static QString glueScript();

private:
    // Runs a global function through the trampoline; nullopt after an exception (already handled).
    std::optional<QJSValue> callGlobal(const QString &name, const QJSValueList &args);
    void evaluate(const QString &script, const QString &fileName);
    void handleException(const QJSValue &value);
    [[nodiscard]] RunErrorSink sink() const;

    std::unique_ptr<QJSEngine> m_ctx;
    std::optional<QString> m_loadError;
    bool m_loading = true;
    std::optional<QString> m_lastRunError;
    Face m_face;
    QJSValue m_callGlobal;
    QJSValue m_callMember;
};

} // namespace tessel
