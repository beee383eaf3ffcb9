#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace tessel::calendar {

// A saved pattern for new events: a title, a length or a number of whole days, a start time, a place
// and optionally a calendar, a link and notes. Kept by `EntryStore` as JSON; plain value, identified by
// `id`, equal field by field. Build one with designated initialisers to leave `id` a new UUID.
struct EventTemplate
{
    // The longest stored length honoured (a year of minutes) and the most days.
    static constexpr qint64 longestMinutes = 527040;
    static constexpr qint64 mostDays = 366;

    QString id = newID();
    QString title;
    qint64 minutes = 60; // length of a timed event
    QString place;       // may be empty
    qint64 hour = 9;     // start of a timed event
    qint64 minute = 0;
    bool allDay = false;
    std::optional<qint64> days = std::nullopt; // all-day events: nothing means one
    std::optional<QString> calendarTitle = std::nullopt;
    std::optional<QString> url = std::nullopt;
    std::optional<QString> notes = std::nullopt;

    friend bool operator==(const EventTemplate &, const EventTemplate &) = default;

    // A new UUID in upper-case hexadecimal, five hyphen-separated groups.
    [[nodiscard]] static QString newID();

    // The JSON object: the seven fixed members always, "days", "calendarTitle", "url" and "notes" only
    // when they have a value.
    [[nodiscard]] QJsonObject toJson() const;
    // Nothing unless the seven fixed members are there with their types (texts, whole numbers, a
    // boolean) and the optional ones are absent, null or of their type. `minutes` reads capped to
    // 1…527,040 and `days` to 1…366.
    [[nodiscard]] static std::optional<EventTemplate> fromJson(const QJsonValue &value);
};

} // namespace tessel::calendar
