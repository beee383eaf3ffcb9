#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace tessel::calendar {

// One exchange between the user and the assistant: the words sent and what came of them. A plain
// value with a fresh random id, equal when all six fields are.
struct AskTurn
{
    enum class Kind { answer, create, nav, refuse, failed };

    QUuid id;
    QString asked;
    Kind kind = Kind::answer;
    QString say;
    QString view;       // `nav`: the web calendar view to open
    QString createText; // `create`: the words to start an event from

    AskTurn(const QString &asked, Kind kind, const QString &say, const QString &view,
            const QString &createText);

    [[nodiscard]] static QString rawValue(Kind kind);
    // Exactly the five raw values, case-sensitive.
    [[nodiscard]] static std::optional<Kind> kindFromRaw(const QString &raw);
    friend bool operator==(const AskTurn &, const AskTurn &) = default;
};

} // namespace tessel::calendar
