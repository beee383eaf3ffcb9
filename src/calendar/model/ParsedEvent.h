#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tessel::calendar {

// What a line of typed text or a saved template says about a new event, with the reader that made it.
// Typed entry hands it around: the local parser, the server parse and the template conversion make it,
// the entry surfaces show it and `CalendarWriter::create` turns it into an event. Plain value, copied
// freely between threads; equal field by field (dates as instants).
struct ParsedEvent
{
    // Which reader made the value. Raw values: "ai", "basic", "rules", "template".
    enum class Engine {
        ai,        // the server parse, when the service's engine is "llm"
        basic,     // the server parse, any other engine
        rules,     // the local parser
        template_, // the template conversion ("template" is a keyword here)
    };

    QString title;
    QDateTime start;
    QDateTime end; // exclusive; all-day: the start of the day after the last day
    bool allDay = false;
    QString place; // empty when none
    bool timeAssumed = false;
    bool dateAssumed = false;
    Engine engine = Engine::rules;
    std::optional<QString> notes = std::nullopt;
    std::optional<QString> url = std::nullopt; // possibly without a scheme

    friend bool operator==(const ParsedEvent &, const ParsedEvent &) = default;

    [[nodiscard]] static QString rawValue(Engine engine);
    // Only the four raw values make an engine; "llm" is the server parse's word, not a raw value.
    [[nodiscard]] static std::optional<Engine> engineFromRaw(const QString &raw);
};

} // namespace tessel::calendar
