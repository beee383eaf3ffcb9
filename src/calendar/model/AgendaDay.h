#pragma once

#include "calendar/model/Occurrence.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace tessel::calendar {

// One day of the agenda list: its banners (all-day events and continuation days of long timed
// events) and its rows (timed events, the now row, the empty row) in display order. Built by
// `Agenda::build` on the main thread and compared whole, so an unchanged rebuild compares equal.
struct AgendaDay
{
    // One row of a day; an `event` row carries its occurrence, shared with the list the agenda was
    // built from (the store's), not copied.
    struct Row
    {
        enum class Kind { event, now, empty };
        Kind kind = Kind::empty;
        std::shared_ptr<const Occurrence> item; // an event row's

        // An event row's occurrence; an empty one for the now and empty rows.
        [[nodiscard]] const Occurrence &occurrence() const;
        [[nodiscard]] static Row event(const Occurrence &o)
        {
            return Row{Kind::event, std::make_shared<const Occurrence>(o)};
        }
        [[nodiscard]] static Row event(std::shared_ptr<const Occurrence> o)
        {
            return Row{Kind::event, std::move(o)};
        }
        [[nodiscard]] static Row nowRow() { return Row{Kind::now, {}}; }
        [[nodiscard]] static Row emptyRow() { return Row{Kind::empty, {}}; }
        [[nodiscard]] QString id() const;

        friend bool operator==(const Row &a, const Row &b)
        {
            if (a.kind != b.kind) return false;
            return a.kind != Kind::event || a.item == b.item || a.occurrence() == b.occurrence();
        }
    };

    static inline const QString nowID = QStringLiteral("now");

    QDateTime day;
    QString key;
    bool isToday = false;
    QList<Occurrence> banners;
    QList<Row> rows;

    [[nodiscard]] QString id() const { return key; }
    friend bool operator==(const AgendaDay &, const AgendaDay &) = default;
};

inline const Occurrence &AgendaDay::Row::occurrence() const
{
    static const Occurrence none;
    return item ? *item : none;
}

inline QString AgendaDay::Row::id() const
{
    switch (kind) {
    case Kind::event:
        return occurrence().id;
    case Kind::now:
        return AgendaDay::nowID;
    case Kind::empty:
        return QStringLiteral("empty-row");
    }
    return {};
}

} // namespace tessel::calendar
