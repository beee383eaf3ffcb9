#pragma once

// Occurrences for the duplicate tests: built in the test, on a fixed Friday in Berlin time; and the
// palette the cards' hosts give them.

#include "calendar/look/Theme.h"
#include "calendar/model/Occurrence.h"

#include <QDateTime>
#include <QPalette>
#include <QTimeZone>

namespace tessel::test {

inline const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
// Friday 27 November 2026, the day the look-alike meetings fall on.
inline const QDate dupeDay(2026, 11, 27);

inline QDateTime at(int hour, int minute = 0, int second = 0, int days = 0)
{
    return QDateTime(dupeDay.addDays(days), QTime(hour, minute, second), berlin);
}

// When the tests scan: 10:00 on the day before the meeting day, so everything lies ahead.
inline QDateTime scanTime()
{
    return at(10, 0, 0, -1);
}

// A timed occurrence of event `eventID` on calendar `calendar`.
inline calendar::Occurrence dupe(const QString &eventID, const QString &title, const QDateTime &start,
                                 const QDateTime &end, const QString &calendar = QStringLiteral("work"))
{
    calendar::Occurrence o;
    o.eventID = eventID;
    o.id = QStringLiteral("evt|") + calendar + QLatin1Char('/') + eventID + QLatin1Char('@') +
           QString::number(calendar::wholeT(start));
    o.title = title;
    o.start = start;
    o.end = end;
    o.calendarID = calendar;
    o.calendarTitle = calendar == QLatin1String("work") ? QStringLiteral("Work") : calendar;
    o.colorHex = calendar == QLatin1String("work") ? 0x3B82F6 : 0xF59E0B;
    return o;
}

// The invitation of the look-alike pair: 11 guests, with attendees (score 290).
inline calendar::Occurrence invitation(int days = 0, const QString &calendar = QStringLiteral("work"))
{
    calendar::Occurrence o = dupe(QStringLiteral("inv"), QStringLiteral("Atlas Review Meeting"),
                                  at(14, 0, 0, days), at(18, 0, 0, days), calendar);
    o.guests = 11;
    o.hasAttendees = true;
    return o;
}

// The hold the user put in the same slot by hand (score 41).
inline calendar::Occurrence hold(int days = 0, const QString &calendar = QStringLiteral("work"))
{
    return dupe(QStringLiteral("hold"), QStringLiteral("Atlas Review Forum: November 2026 Meeting"),
                at(14, 0, 0, days), at(18, 0, 0, days), calendar);
}

// `count` sure pairs on consecutive days from the meeting day, each an invitation on "Work" and its
// hold on "Home", their event ids numbered.
inline QList<calendar::Occurrence> lookAlikePairs(int count)
{
    QList<calendar::Occurrence> out;
    for (int n = 0; n < count; ++n) {
        calendar::Occurrence invite = invitation(n);
        invite.eventID = QStringLiteral("inv%1").arg(n);
        calendar::Occurrence copy = hold(n, QStringLiteral("home"));
        copy.eventID = QStringLiteral("hold%1").arg(n);
        copy.calendarTitle = QStringLiteral("Home");
        out << invite << copy;
    }
    return out;
}

// A host's palette from the active theme, light or dark.
inline QPalette themedPalette(bool dark)
{
    QPalette palette;
    palette.setColor(QPalette::Window, calendar::Theme::ground().resolve(dark));
    palette.setColor(QPalette::Base, calendar::Theme::card().resolve(dark));
    palette.setColor(QPalette::WindowText, calendar::Theme::ink().resolve(dark));
    palette.setColor(QPalette::Text, calendar::Theme::ink().resolve(dark));
    palette.setColor(QPalette::ToolTipBase, calendar::Theme::raised().resolve(dark));
    palette.setColor(QPalette::ToolTipText, calendar::Theme::ink().resolve(dark));
    return palette;
}

} // namespace tessel::test
