/*
 * Paints one row of weekday names, in columns that share the widget's width evenly. The week comes
 * either from the caller or from weekOfNow, which derives it from the clock. The stored days are
 * the only state: setDays replaces them and queues a repaint, and each paint asks names() for the
 * texts again.
 */
#include "calendar/grids/MonthBoardHeader.h"

#include "calendar/grids/MonthBoardRules.h"
#include "calendar/look/Theme.h"
#include "platform/Clock.h"

#include <QLocale>
#include <QPainter>

namespace tessel::calendar {

MonthBoardHeader::MonthBoardHeader(int firstWeekday, QWidget *parent)
    : MonthBoardHeader(weekOfNow(firstWeekday), parent)
{
}

MonthBoardHeader::MonthBoardHeader(const QList<QDate> &days, QWidget *parent) : QWidget(parent), m_days(days)
{
    setFixedHeight(rowHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QList<QDate> MonthBoardHeader::weekOfNow(int firstWeekday)
{
    const QDate today = Clock::now().date();
    // Steps back to the week's first day; adding 7 keeps the result in 0 to 6. A Wednesday (3)
    // with Sunday first (7) gives (3 - 7 + 7) % 7 = 3.
    const int back = (today.dayOfWeek() - int(MonthBoardRules::firstDay(firstWeekday)) + 7) % 7;
    const QDate start = today.addDays(-back);
    QList<QDate> out;
    for (int i = 0; i < 7; ++i)
        out.append(start.addDays(i));
    return out;
}

void MonthBoardHeader::setDays(const QList<QDate> &days)
{
    if (m_days == days) return;
    m_days = days;
    update();
}

QStringList MonthBoardHeader::names() const
{
    QStringList out;
    for (const QDate &day : m_days)
        out.append(QLocale().dayName(day.dayOfWeek(), QLocale::ShortFormat).toUpper());
    return out;
}

QSize MonthBoardHeader::sizeHint() const
{
    return {7 * 100, rowHeight};
}

void MonthBoardHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &pal = palette();
    QFont font = Theme::font(Theme::TextStyle::caption, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    painter.setFont(font);
    painter.setPen(Theme::muted().resolve(pal));
    const QStringList texts = names();
    const int n = int(texts.size());
    for (int i = 0; i < n; ++i) {
        // Both edges round down from the full width, so columns meet without gaps: at width 100
        // they start at 0, 14, 28, 42, 57, 71 and 85.
        const int left = i * width() / std::max(n, 1);
        const int right = (i + 1) * width() / std::max(n, 1);
        painter.drawText(QRect(left, 0, right - left - rightPadding, rowHeight),
                         Qt::AlignRight | Qt::AlignVCenter, texts[i]);
    }
    painter.fillRect(QRect(0, rowHeight - 1, width(), 1), Theme::line().resolve(pal));
}

} // namespace tessel::calendar
