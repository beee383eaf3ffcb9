/*
 * Builds a turn with its own id and converts its kind to and from text. The switch in `rawValue`
 * is the single table for both directions, since the reverse lookup compares against it.
 */
#include "calendar/assistant/AskTurn.h"

namespace tessel::calendar {

AskTurn::AskTurn(const QString &asked, Kind kind, const QString &say, const QString &view,
                 const QString &createText)
    : id(QUuid::createUuid()), asked(asked), kind(kind), say(say), view(view), createText(createText)
{
}

QString AskTurn::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::answer:
        return QStringLiteral("answer");
    case Kind::create:
        return QStringLiteral("create");
    case Kind::nav:
        return QStringLiteral("nav");
    case Kind::refuse:
        return QStringLiteral("refuse");
    case Kind::failed:
        return QStringLiteral("failed");
    }
    return {};
}

std::optional<AskTurn::Kind> AskTurn::kindFromRaw(const QString &raw)
{
    // A kind added to the enum must join this list too, or its text would give no kind.
    for (Kind kind : {Kind::answer, Kind::create, Kind::nav, Kind::refuse, Kind::failed})
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

} // namespace tessel::calendar
