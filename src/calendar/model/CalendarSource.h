#pragma once

#include "calendar/model/CalendarRef.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace tessel::calendar {

// The calendars of the calendar database and which of them the user hides. The calendar store
// implements it; calendar sets and the calendars page work through it alone. Main thread only.
// `setHidden` saves the set and reloads; both signals fire only on a real change.
class CalendarSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~CalendarSource() override = default;

    // Every calendar, in the store's order.
    [[nodiscard]] virtual QList<CalendarRef> calendars() const = 0;
    // The calendars whose ids are not hidden, in the same order.
    [[nodiscard]] virtual QList<CalendarRef> visibleCalendars() const = 0;
    // Ids of hidden calendars, possibly of calendars that no longer exist.
    [[nodiscard]] virtual QSet<QString> hidden() const = 0;
    virtual void setHidden(const QSet<QString> &ids) = 0;

signals:
    void calendarsChanged();
    void hiddenChanged();
};

} // namespace tessel::calendar
