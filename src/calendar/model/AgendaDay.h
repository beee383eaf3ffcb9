#pragma once

#include "calendar/model/Occurrence.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tessel::calendar {

// One day of the agenda list: its banners (all-day events and continuation days of long timed
// events) and its rows (timed events, the now row, the empty row) in display order. Built by
// `Agenda::build` on the main thread and compared whole, so an unchanged rebuild compares equal.
struct AgendaDay
{
    // One row of a day; an `event` row carries its occurrence.
    struct Row
    {
        enum class Kind { event, now, empty };
        Kind kind = Kind::empty;
        Occurrence occurrence;

        [[nodiscard]] static Row event(const Occurrence &o) { return Row{Kind::event, o}; }
        [[nodiscard]] static Row nowRow() { return Row{Kind::now, {}}; }
        [[nodiscard]] static Row emptyRow() { return Row{Kind::empty, {}}; }
        [[nodiscard]] QString id() const;

        friend bool operator==(const Row &a, const Row &b)
        {
            if (a.kind != b.kind) return false;
            return a.kind != Kind::event || a.occurrence == b.occurrence;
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

inline QString AgendaDay::Row::id() const
{
    switch (kind) {
    case Kind::event:
        return occurrence.id;
    case Kind::now:
        return AgendaDay::nowID;
    case Kind::empty:
        return QStringLiteral("empty-row");
    }
    return {};
}

} // namespace tessel::calendar
