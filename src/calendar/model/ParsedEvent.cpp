/*
 * Turns an engine into its raw word and back; the way back compares against the way out, so each
 * spelling stands only in the switch.
 */
#include "calendar/model/ParsedEvent.h"

namespace tessel::calendar {

QString ParsedEvent::rawValue(Engine engine)
{
    switch (engine) {
    case Engine::ai:
        return QStringLiteral("ai");
    case Engine::basic:
        return QStringLiteral("basic");
    case Engine::rules:
        return QStringLiteral("rules");
    case Engine::template_:
        return QStringLiteral("template");
    }
    return QString();
}

std::optional<ParsedEvent::Engine> ParsedEvent::engineFromRaw(const QString &raw)
{
    // A new engine has to join this list too, or its word reads back as nullopt.
    for (const Engine engine : {Engine::ai, Engine::basic, Engine::rules, Engine::template_})
        if (raw == rawValue(engine)) return engine;
    return std::nullopt;
}

} // namespace tessel::calendar
