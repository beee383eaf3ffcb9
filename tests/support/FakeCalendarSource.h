#pragma once

#include "calendar/model/CalendarSource.h"

namespace tessel::test {

// An in-memory calendar source: the calendars and the hidden set that a test puts in, with the
// change signals a real store sends. Counts the writes of the hidden set.
class FakeCalendarSource : public calendar::CalendarSource
{
public:
    using CalendarRef = calendar::CalendarRef;

    QList<CalendarRef> calendars() const override { return m_calendars; }
    QList<CalendarRef> visibleCalendars() const override
    {
        QList<CalendarRef> visible;
        for (const CalendarRef &calendar : m_calendars) {
            if (!m_hidden.contains(calendar.id)) visible.append(calendar);
        }
        return visible;
    }
    QSet<QString> hidden() const override { return m_hidden; }
    void setHidden(const QSet<QString> &ids) override
    {
        ++hiddenWrites;
        if (m_hidden == ids) return;
        m_hidden = ids;
        emit hiddenChanged();
    }

    void setCalendars(const QList<CalendarRef> &calendars)
    {
        if (m_calendars == calendars) return;
        m_calendars = calendars;
        emit calendarsChanged();
    }

    int hiddenWrites = 0;

private:
    QList<CalendarRef> m_calendars;
    QSet<QString> m_hidden;
};

// A calendar record for tests: id, title, account, database colour and read-only flag.
inline calendar::CalendarRef calendarRef(const QString &id, const QString &title = QString(),
                                         const QString &source = QStringLiteral("Home"),
                                         const QColor &color = QColor(), bool readOnly = false)
{
    return {id, title.isEmpty() ? id : title, source, color, readOnly};
}

} // namespace tessel::test
