/*
 * Draws weekday names over equal columns, taking both names and days from the pager at each paint.
 * It keeps no copy, so a repaint is enough to follow another month.
 */
#include "calendar/shell/WeekdayRow.h"

#include "calendar/look/Theme.h"
#include "calendar/shell/ChromePaint.h"
#include "platform/Clock.h"

#include <QLocale>
#include <QPainter>

namespace tessel::calendar {

// The pager is held by reference and must outlive this row.
WeekdayRow::WeekdayRow(const MonthPager &pager, QWidget *parent) : QWidget(parent), m_pager(pager)
{
    setFixedHeight(rowHeight);
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QStringList WeekdayRow::labels() const
{
    const QList<MonthPager::Week> weeks = m_pager.weeks(m_pager.shown());
    QStringList labels;
    if (weeks.isEmpty()) return labels;
    // Days are read in the home calendar's zone: the same instant can fall on another weekday in
    // the system's zone.
    for (const QDateTime &day : weeks.first())
        labels.append(
            QLocale()
                .dayName(day.toTimeZone(m_pager.cal().zone).date().dayOfWeek(), QLocale::ShortFormat)
                .toUpper());
    return labels;
}

void WeekdayRow::paintEvent(QPaintEvent *)
{
    const QList<MonthPager::Week> weeks = m_pager.weeks(m_pager.shown());
    if (weeks.isEmpty()) return;
    QPainter painter(this);
    QFont font = ChromePaint::font(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    painter.setFont(font);
    // Compares weekdays, not dates, so today's weekday is marked in other months too.
    const int todayWeekday = Clock::now().toTimeZone(m_pager.cal().zone).date().dayOfWeek();
    const QStringList names = labels();
    // Seven names over a width of 280 get 40 each. The share is fractional, so other widths leave
    // no remainder at the end.
    const qreal share = qreal(width()) / names.size();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const int weekday = weeks.first()[i].toTimeZone(m_pager.cal().zone).date().dayOfWeek();
        painter.setPen(
            ChromePaint::color(weekday == todayWeekday ? Theme::todayInk() : Theme::muted(), this));
        painter.drawText(QRectF(i * share, 0, share, height()), Qt::AlignCenter, names[i]);
    }
}

} // namespace tessel::calendar
