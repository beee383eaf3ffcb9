/*
 * Turns an occurrence and a chosen start into the planned span, the range to fetch and the key
 * that tells when to fetch it. step, mark, pick and page change just the chosen start and the
 * shown month; the results are worked out again from the unchanged occurrence at each call, so no
 * derived value can go stale. planDay turns instants into days.
 */
#include "calendar/sheets/ReschedulePlan.h"

#include "calendar/rules/Reschedule.h"

#include <QTimeZone>

namespace tessel::calendar {

namespace {
QTimeZone planZone()
{
    return QTimeZone::systemTimeZone();
}

QDate planDay(const QDateTime &instant)
{
    return instant.toTimeZone(planZone()).date();
}
} // namespace

ReschedulePlan::ReschedulePlan(const Occurrence &occurrence, const QString &recurrenceRule)
    : m_occurrence(occurrence), m_rule(recurrenceRule), m_start(occurrence.start), m_month(occurrence.start)
{
}

ReschedulePlan::Span ReschedulePlan::plan() const
{
    return Reschedule::plan(m_occurrence.start, m_occurrence.end, m_occurrence.isAllDay, m_start, planZone());
}

bool ReschedulePlan::weekdayChanged() const
{
    // Whole parts are compared, so "freq=daily;interval=2" counts as daily, and a daily event has
    // no fixed weekday to lose.
    const QStringList parts = m_rule.toUpper().split(QLatin1Char(';'));
    if (parts.contains(QStringLiteral("FREQ=DAILY"))) return false;
    return planDay(plan().first).dayOfWeek() != planDay(m_occurrence.start).dayOfWeek();
}

QList<QDateTime> ReschedulePlan::marks() const
{
    return Reschedule::slotsOn(planDay(m_start), planZone());
}

ReschedulePlan::Span ReschedulePlan::dayRange() const
{
    const Span span = plan();
    const QDateTime from = planDay(span.first).startOfDay(planZone());
    QDateTime dayEnd = planDay(span.first).addDays(1).startOfDay(planZone());
    if (!dayEnd.isValid()) dayEnd = from;
    // An event from 23:00 to 01:00 extends the range to 01:00; one from 10:00 to 11:00 still gets
    // its full day.
    return {from, std::max(span.second, dayEnd)};
}

QString ReschedulePlan::dayKey() const
{
    const Span span = plan();
    const QDateTime first = planDay(span.first).startOfDay(planZone());
    // One second back keeps an end at midnight on the day before: a span ending at 00:00 on the
    // 5th has the 4th as its last day.
    const QDateTime last = planDay(span.second.addSecs(-1)).startOfDay(planZone());
    return QString::number(wholeT(first)) + QLatin1Char('|') + QString::number(wholeT(last));
}

void ReschedulePlan::step(int direction)
{
    m_start = m_start.addSecs(direction * stepSeconds);
    m_month = m_start;
}

void ReschedulePlan::mark(const QDateTime &mark)
{
    m_start = mark;
}

void ReschedulePlan::pick(const QDate &day)
{
    m_start = Reschedule::combine(day, m_start, planZone());
}

void ReschedulePlan::page(int months)
{
    const QDateTime moved = m_month.addMonths(months);
    if (moved.isValid()) m_month = moved;
}

QString ReschedulePlan::zoneCity(const QString &zoneID)
{
    const QStringList parts = zoneID.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return zoneID;
    return QString(parts.last()).replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace tessel::calendar
