#include "calendar/grids/MonthGrid.h"

#include "calendar/look/Theme.h"
#include "calendar/sheets/RescheduleSheet.h"
#include "calendar/sheets/SheetLook.h"
#include "platform/Platform.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

namespace tessel::calendar {

namespace {
constexpr int monthGridHeader = 22;
constexpr int monthGridRow = 34;
constexpr int monthGridRows = 6;
} // namespace

MonthGrid::MonthGrid(const QDate &month, const QDate &focus, bool expanded, const Dots &dots,
                     Qt::DayOfWeek firstWeekday, std::optional<int> rowMin, std::function<void(QDate)> onPick,
                     std::function<void(int)> onMonth, QWidget *parent)
    : QWidget(parent), m_month(QDate(month.year(), month.month(), 1)), m_focus(focus), m_dots(dots),
      m_firstWeekday(firstWeekday), m_rowMin(rowMin), m_onPick(std::move(onPick)),
      m_onMonth(std::move(onMonth))
{
    Q_UNUSED(expanded);
    const int back = (m_month.dayOfWeek() - int(firstWeekday) + 7) % 7;
    m_first = m_month.addDays(-back);
    setMinimumHeight(monthGridHeader + monthGridRows * rowHeight());
    setCursor(Qt::PointingHandCursor);
}

void MonthGrid::install()
{
    RescheduleSheet::setMonthGridMaker(
        [](const RescheduleSheet::MonthGridRequest &r, QWidget *parent) -> QWidget * {
            return new MonthGrid(r.month, r.focus, r.expanded, r.dots, r.firstWeekday, r.rowMin, r.onPick,
                                 r.onMonth, parent);
        });
}

int MonthGrid::rowHeight() const
{
    return std::max(monthGridRow, m_rowMin.value_or(0));
}

QSize MonthGrid::sizeHint() const
{
    return {7 * 44, monthGridHeader + monthGridRows * rowHeight()};
}

QRect MonthGrid::cellRect(const QDate &day) const
{
    const qint64 index = m_first.daysTo(day);
    if (index < 0 || index >= 7 * monthGridRows) return {};
    const int column = int(index % 7);
    const int row = int(index / 7);
    const int left = column * width() / 7;
    const int right = (column + 1) * width() / 7;
    return {left, monthGridHeader + row * rowHeight(), right - left, rowHeight()};
}

void MonthGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QLocale locale;
    painter.setFont(Theme::font(Theme::TextStyle::caption, QFont::DemiBold));
    painter.setPen(SheetLook::color(Theme::muted(), this));
    for (int c = 0; c < 7; ++c) {
        const int weekday = (int(m_firstWeekday) - 1 + c) % 7 + 1;
        const QRect header(c * width() / 7, 0, width() / 7, monthGridHeader);
        painter.drawText(header, Qt::AlignCenter, locale.dayName(weekday, QLocale::NarrowFormat));
    }
    painter.setFont(Theme::font(Theme::TextStyle::body));
    for (int i = 0; i < 7 * monthGridRows; ++i) {
        const QDate day = m_first.addDays(i);
        const QRect cell = cellRect(day);
        const bool inMonth = day.month() == m_month.month();
        const int side = std::min(cell.width(), cell.height()) - 4;
        const QRectF disc(cell.center().x() - side / 2.0 + 0.5, cell.center().y() - side / 2.0 + 0.5, side,
                          side);
        if (day == m_focus) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(SheetLook::color(Theme::accent(), this));
            painter.drawEllipse(disc);
        }
        painter.setPen(SheetLook::color(day == m_focus ? Theme::onAccent()
                                        : inMonth      ? Theme::ink()
                                                       : Theme::muted(),
                                        this));
        painter.drawText(cell, Qt::AlignCenter, QString::number(day.day()));
        const auto dots = m_dots.constFind(day.toString(QStringLiteral("yyyyMMdd")));
        if (dots != m_dots.cend() && !dots->colors.isEmpty() && day != m_focus) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Platform::rgb(dots->colors.first()));
            painter.drawEllipse(QPointF(cell.center().x() + 0.5, disc.bottom() - 3), 2, 2);
        }
    }
}

void MonthGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < 7 * monthGridRows; ++i) {
        const QDate day = m_first.addDays(i);
        if (cellRect(day).contains(event->position().toPoint())) {
            if (m_onPick) m_onPick(day);
            return;
        }
    }
}

} // namespace tessel::calendar
