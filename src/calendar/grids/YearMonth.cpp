/*
 * Paints one month of a year as a title, a row of weekday letters and a grid of days shaded by
 * their minutes, and reports the day that is clicked. Settings, minutes and the pick callback are
 * read through `m_shared` whenever they are needed, so a change there shows at the next paint. The
 * weeks are built once, on first use. Painting, clicks and accessibility all take their frames
 * from `dayRect`, which keeps what is seen, pressed and read aloud in the same place.
 */
#include "calendar/grids/YearMonth.h"

#include "calendar/grids/Busyness.h"
#include "calendar/grids/MonthGrid.h"
#include "calendar/look/FixedDigits.h"
#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "platform/Clock.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

namespace {
QString yearMonthKey(const QDate &day)
{
    return day.toString(QStringLiteral("yyyyMMdd"));
}
} // namespace

// `shared` is kept as a plain pointer and read without a null check, so it must be set and must
// outlive this widget.
YearMonth::YearMonth(const QDate &month, const Shared *shared, QWidget *parent)
    : QWidget(parent), m_month(month), m_shared(shared)
{
    PaintedCells::install();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString YearMonth::title() const
{
    QString text = Format::month(m_month);
    const bool firstShown =
        m_month.year() == m_shared->firstShown.year() && m_month.month() == m_shared->firstShown.month();
    // The narrow layout names the year only where it is needed: on each January and on the first
    // month shown. With a first month of October 2024, that is October 2024 and January 2025, but
    // not November.
    if (!m_shared->wide && (m_month.month() == 1 || firstShown))
        text += QLatin1Char(' ') + Format::year(m_month);
    return text;
}

QStringList YearMonth::weekdayLetters(Qt::DayOfWeek firstWeekday, const QLocale &locale)
{
    QStringList out;
    for (int i = 0; i < 7; ++i) {
        // Qt numbers days 1 to 7, so the sum is taken from 0, wrapped and shifted back: a Sunday
        // start (7) gives 7, then 7 % 7 + 1 = 1 for Monday.
        const int qtDay = (int(firstWeekday) - 1 + i) % 7 + 1;
        out.append(locale.standaloneDayName(qtDay, QLocale::NarrowFormat));
    }
    return out;
}

void YearMonth::build() const
{
    // An empty list means not built yet. Each method that walks `m_weeks` calls this first,
    // because a click or an accessibility query may come before any paint.
    if (m_weeks.isEmpty()) m_weeks = MonthGrid::weeks(m_month, m_shared->firstWeekday);
}

QFont YearMonth::titleFont() const
{
    return m_shared->wide ? Theme::display(17, Theme::TextStyle::title3)
                          : Theme::display(20, Theme::TextStyle::title3);
}

double YearMonth::titleHeight() const
{
    return std::ceil(QFontMetricsF(titleFont()).height());
}

double YearMonth::weekdayHeight() const
{
    return std::ceil(QFontMetricsF(Theme::font(Theme::TextStyle::caption2, QFont::DemiBold)).height());
}

double YearMonth::cellHeight() const
{
    const double text = QFontMetricsF(Theme::font(Theme::TextStyle::caption, QFont::Bold)).height() + 8;
    // The row grows with the caption font once its text and 8 points of room exceed the minimum,
    // so large type is not cut off.
    return std::ceil(std::max(m_shared->accessibilitySize ? accessibleCellMin : cellMin, text));
}

double YearMonth::gridTop() const
{
    // Painting repeats this sum in parts, with the letters starting one `rowGap` under the title;
    // a change to one needs the same change in the other.
    return titleHeight() + rowGap + weekdayHeight() + rowGap;
}

QSize YearMonth::sizeHint() const
{
    return {7 * 30, int(std::ceil(gridTop() + MonthGrid::rows * cellHeight()))};
}

QSize YearMonth::minimumSizeHint() const
{
    // Only the width may shrink; the height stays that of `sizeHint`, because the rows do not
    // depend on the width.
    return {70, sizeHint().height()};
}

QRect YearMonth::dayRect(const QDate &day) const
{
    build();
    for (qsizetype r = 0; r < m_weeks.size(); ++r)
        for (qsizetype c = 0; c < m_weeks[r].size(); ++c)
            if (m_weeks[r][c] == day) {
                // Both edges come from the full width in whole-number division, so neighbours meet
                // without gaps and the remainder is spread: at width 100 the fourth column runs
                // from 42 to 57, one wider than the first three.
                const int left = int(c * width() / 7);
                const int right = int((c + 1) * width() / 7);
                const int top = int(gridTop() + r * cellHeight());
                return {left, top, right - left, int(cellHeight())};
            }
    // A day outside the built weeks has an empty rectangle, which contains no point.
    return {};
}

QString YearMonth::dayLabel(const QDate &day) const
{
    // Until the counts are loaded the label is the date alone, so a day is not described from
    // minutes that have yet to arrive. Afterwards a day with no entry is passed on as no value,
    // not as 0.
    if (!m_shared->loaded) return Format::fullDate(day);
    const auto it = m_shared->minutes.constFind(yearMonthKey(day));
    return Format::fullDate(day) + QStringLiteral(", ") +
           Busyness::spoken(it == m_shared->minutes.cend() ? std::nullopt : std::optional<int>(*it));
}

QList<PaintedCells::Cell> YearMonth::accessibleCells() const
{
    build();
    QList<Cell> out;
    Cell heading;
    heading.rect = QRect(0, 0, width(), int(titleHeight()));
    heading.name = title();
    heading.header = true;
    heading.role = QAccessible::StaticText;
    out.append(heading);
    for (const QList<QDate> &week : m_weeks)
        for (const QDate &day : week) {
            if (day.month() != m_month.month() || day.year() != m_month.year()) continue; // hidden
            Cell c;
            c.rect = dayRect(day);
            c.name = dayLabel(day);
            // Captures copies of the callback and the day, not `this`, so a press still held by
            // the accessibility side does not depend on the month being alive.
            c.press = [onPick = m_shared->onPick, day] {
                if (onPick) onPick(day);
            };
            out.append(c);
        }
    return out;
}

void YearMonth::paintEvent(QPaintEvent *)
{
    build();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    painter.setFont(titleFont());
    painter.setPen(Theme::ink().resolve(pal));
    painter.drawText(QRectF(0, 0, width(), titleHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(titleFont()).elidedText(title(), Qt::ElideRight, width()));

    painter.setFont(Theme::font(Theme::TextStyle::caption2, QFont::DemiBold));
    painter.setPen(Theme::muted().resolve(pal));
    const QStringList letters = weekdayLetters(m_shared->firstWeekday);
    const double top = titleHeight() + rowGap;
    for (int c = 0; c < 7; ++c) {
        // The same whole-number division as in `dayRect`, so each letter is centred over its
        // column.
        const double left = c * width() / 7;
        const double right = (c + 1) * width() / 7;
        painter.drawText(QRectF(left, top, right - left, weekdayHeight()), Qt::AlignCenter, letters.value(c));
    }

    const QString todayKey = yearMonthKey(Clock::now().date());
    const QFont regular = Theme::font(Theme::TextStyle::caption, QFont::Normal);
    const QFont bold = Theme::font(Theme::TextStyle::caption, QFont::Bold);
    for (const QList<QDate> &week : m_weeks)
        for (const QDate &day : week) {
            const QRectF cell = dayRect(day);
            const bool inMonth = day.month() == m_month.month() && day.year() == m_month.year();
            const QString key = yearMonthKey(day);
            const bool isToday = key == todayKey;
            // Days of neighbouring months stay at 0 and get no shade, even when minutes are known
            // for them.
            int level = 0;
            if (inMonth) {
                const auto it = m_shared->minutes.constFind(key);
                level =
                    Busyness::level(it == m_shared->minutes.cend() ? std::nullopt : std::optional<int>(*it));
            }
            // The shade goes down first, so the ring and the number are drawn over it.
            if (level > 0) painter.fillRect(cell, Busyness::color(level).resolve(pal));
            if (isToday) {
                // A pen is centred on its path, so moving in by half its width keeps the whole
                // ring inside the cell.
                const double inset = ringWidth / 2;
                painter.setPen(QPen(Theme::today().resolve(pal), ringWidth));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(cell.adjusted(inset, inset, -inset, -inset), ringRadius, ringRadius);
            }
            // The wide layout leaves out the numbers of neighbouring months; the narrow one goes
            // on and draws them muted.
            if (m_shared->wide && !inMonth) continue;
            painter.setPen(isToday   ? Theme::todayInk().resolve(pal)
                           : inMonth ? Theme::ink().resolve(pal)
                                     : Theme::muted().resolve(pal));
            FixedDigits::draw(painter, QString::number(day.day()), cell, isToday ? bold : regular);
        }
}

void YearMonth::mousePressEvent(QMouseEvent *event)
{
    // Taken, so that the release comes back here.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void YearMonth::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the widget picks nothing, which lets the user drag away to cancel a press.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    build();
    for (const QList<QDate> &week : m_weeks)
        for (const QDate &day : week) {
            if (day.month() != m_month.month() || day.year() != m_month.year()) continue; // disabled
            // The day under the release counts, not the one first pressed, as the press position
            // is not stored.
            if (dayRect(day).contains(event->position().toPoint())) {
                if (m_shared->onPick) m_shared->onPick(day);
                return;
            }
        }
}

} // namespace tessel::calendar
