/*
 * Draws a month of day cells in a single widget and turns clicks and swipes into callbacks. The
 * setters and refresh all lead to rebuild, which turns month, focus, dots and the clock's date
 * into m_cells and marks for repainting the cells that differ from the previous ones. Painting,
 * hit testing and the accessible cells read m_cells and take their frames from rectAt, so the
 * three agree on where a day lies. Input never changes the month or focus here; new values come
 * back through the setters.
 */
#include "calendar/grids/MonthGrid.h"

#include "calendar/look/FixedDigits.h"
#include "calendar/look/Theme.h"
#include "calendar/sheets/RescheduleSheet.h"
#include "platform/Clock.h"
#include "platform/Platform.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

namespace {
constexpr double monthGridCircle = 32;
constexpr double monthGridSmallCircle = 27;
constexpr double monthGridDot = 5;
constexpr double monthGridDotGap = 2.5;
constexpr double monthGridRing = 1.5;
constexpr double monthGridTracking = 0.8;
const QStringList monthGridFallbackSymbols = {"S", "M", "T", "W", "T", "F", "S"};

// The key under which rebuild looks up a day's dots, zero-padded: 5 March 2024 gives 20240305.
QString monthGridKey(const QDate &day)
{
    return day.toString(QStringLiteral("yyyyMMdd"));
}
} // namespace

MonthGrid::MonthGrid(const QDate &month, const QDate &focus, bool expanded, const Dots &dots,
                     Qt::DayOfWeek firstWeekday, std::optional<int> rowMin, std::function<void(QDate)> onPick,
                     std::function<void(int)> onMonth, QWidget *parent)
    : QWidget(parent), m_month(month), m_focus(focus), m_expanded(expanded), m_dots(dots),
      m_firstWeekday(firstWeekday), m_rowMin(rowMin), m_onPick(std::move(onPick)),
      m_onMonth(std::move(onMonth))
{
    PaintedCells::install();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setCursor(Qt::PointingHandCursor);
    // m_cells is still empty here, so a valid month counts as a change of shape and sets the
    // minimum height. The list of changed days is emptied afterwards, as the first fill is not a
    // change.
    rebuild();
    m_changed.clear();
}

void MonthGrid::install()
{
    RescheduleSheet::setMonthGridMaker(
        [](const RescheduleSheet::MonthGridRequest &r, QWidget *parent) -> QWidget * {
            return new MonthGrid(r.month, r.focus, r.expanded, r.dots, r.firstWeekday, r.rowMin, r.onPick,
                                 r.onMonth, parent);
        });
}

QList<QList<QDate>> MonthGrid::weeks(const QDate &month, Qt::DayOfWeek firstWeekday)
{
    const QDate first = month.isValid() ? QDate(month.year(), month.month(), 1) : month;
    if (!first.isValid()) return {};
    // Days from the week's start to the 1st, 0 to 6. June 2024 begins on a Saturday (6); with
    // Monday first (1) that is (6 - 1 + 7) % 7 = 5, so the grid starts on 27 May.
    const int offset = (first.dayOfWeek() - int(firstWeekday) + 7) % 7;
    const QDate start = first.addDays(-offset);
    QList<QList<QDate>> out;
    // The row count does not depend on the month, so moving an unfolded grid between valid months
    // keeps its height.
    for (int r = 0; r < rows; ++r) {
        QList<QDate> row;
        for (int d = 0; d < 7; ++d) {
            const QDate day = start.addDays(7 * r + d);
            // A day outside QDate's range is dropped, so a row can be shorter than seven; loops
            // over cells go by the row's own size.
            if (day.isValid()) row.append(day);
        }
        out.append(row);
    }
    return out;
}

QStringList MonthGrid::weekdaySymbols(Qt::DayOfWeek firstWeekday, const QLocale &locale)
{
    // Sunday first, as the symbols are listed; a locale without narrow names takes the fixed letters.
    QStringList symbols;
    bool narrow = true;
    for (int i = 0; i < 7; ++i) {
        // Qt numbers Sunday 7, while this list puts it at index 0.
        const int qtDay = i == 0 ? 7 : i;
        if (locale.standaloneDayName(qtDay, QLocale::NarrowFormat).isEmpty()) narrow = false;
        symbols.append(locale.standaloneDayName(qtDay, QLocale::ShortFormat));
    }
    // One missing narrow name replaces all seven, so names and single letters are not mixed.
    if (!narrow) symbols = monthGridFallbackSymbols;
    const int start = int(firstWeekday) % 7; // Sunday 0 … Saturday 6
    QStringList out;
    for (int i = 0; i < 7; ++i)
        out.append(symbols[(start + i) % 7].toUpper());
    return out;
}

bool MonthGrid::isWeekend(int column, Qt::DayOfWeek firstWeekday)
{
    const int firstSundayBased = int(firstWeekday) % 7 + 1; // 1 Sunday … 7 Saturday
    // Gives 0 for Sunday and 6 for Saturday. With Monday first, firstSundayBased is 2: column 5
    // gives 6 and column 6 gives 0.
    const int d = (firstSundayBased + column - 1) % 7;
    return d == 0 || d == 6;
}

// Each setter rebuilds at once when its value differs, so after setMonth and then a new setFocus,
// changed() lists only the days of the second step.
void MonthGrid::setMonth(const QDate &month)
{
    if (m_month == month) return;
    m_month = month;
    rebuild();
}

void MonthGrid::setFocus(const QDate &focus)
{
    if (m_focus == focus) return;
    m_focus = focus;
    rebuild();
}

void MonthGrid::setExpanded(bool expanded)
{
    if (m_expanded == expanded) return;
    m_expanded = expanded;
    rebuild();
}

void MonthGrid::setDots(const Dots &dots)
{
    if (m_dots == dots) return;
    m_dots = dots;
    rebuild();
}

// Skips the comparison the setters make, because the date can move on while every input stays the
// same.
void MonthGrid::refresh()
{
    rebuild();
}

double MonthGrid::rowMinFor(std::optional<int> rowMin)
{
    return rowMin ? double(*rowMin) : (Platform::isMac() ? defaultRowMin : 46);
}

double MonthGrid::rowMin() const
{
    return rowMinFor(m_rowMin);
}

void MonthGrid::rebuild()
{
    const QList<QList<QDate>> all = weeks(m_month, m_firstWeekday);
    const QDate today = Clock::now().date();
    QList<QList<QDate>> shown = all;
    if (!m_expanded) {
        // Folded, the first week stands in when no week holds the focus.
        shown = all.isEmpty() ? all : QList<QList<QDate>>{all.first()};
        for (const QList<QDate> &week : all)
            if (week.contains(m_focus)) {
                shown = {week};
                break;
            }
    }
    QList<QList<MonthDayCell>> cells;
    for (const QList<QDate> &week : shown) {
        QList<MonthDayCell> row;
        for (const QDate &day : week) {
            MonthDayCell cell;
            cell.day = day;
            cell.number = day.day();
            cell.inMonth = day.year() == m_month.year() && day.month() == m_month.month();
            cell.isToday = day == today;
            cell.isFocus = day == m_focus;
            // Days of a neighbouring month are dimmed only in the full grid; a folded week across
            // a month's end keeps one ink.
            cell.dimOutside = m_expanded;
            const auto dots = m_dots.constFind(monthGridKey(day));
            if (dots != m_dots.cend()) {
                // Only four dots are kept, but busy holds the full count for the accessible label.
                cell.colors = dots->colors.mid(0, 4);
                cell.busy = dots->calendars;
            }
            cell.rowMin = rowMin();
            cell.exact = false;
            cell.onPick = m_onPick;
            row.append(cell);
        }
        cells.append(row);
    }
    // Cells are compared by position, which makes sense only while the number of rows stays the
    // same. After folding or unfolding, every cell counts as changed and one full update replaces
    // the single ones.
    const bool reshaped = cells.size() != m_cells.size();
    m_changed.clear();
    for (qsizetype r = 0; r < cells.size(); ++r)
        for (qsizetype c = 0; c < cells[r].size(); ++c) {
            const bool same =
                !reshaped && r < m_cells.size() && c < m_cells[r].size() && m_cells[r][c] == cells[r][c];
            if (same) continue;
            m_changed.append(cells[r][c].day);
            // update only queues a paint, so the rectangle can be marked before m_cells is
            // replaced below.
            if (!reshaped) update(rectAt(int(r), int(c)));
        }
    m_cells = cells;
    if (reshaped) {
        // Has to follow the assignment to m_cells, since sizeHint takes the number of rows from
        // it.
        setMinimumHeight(sizeHint().height());
        updateGeometry();
        update();
    }
    PaintedCells::changed(this);
}

int MonthGrid::rowHeightFor(std::optional<int> rowMin)
{
    const double least = rowMinFor(rowMin);
    // The height paintCell needs for circle, gap and dot: 27 + 1 + 5 = 33 in small cells, 32 + 3 +
    // 5 = 40 in the others. A least height of 30 is therefore raised to 33, while 46 stays.
    const double natural = least < MonthDayCell::smallBelow ? 33 : 40;
    return int(std::ceil(std::max(least, natural)));
}

int MonthGrid::rowHeight() const
{
    return rowHeightFor(m_rowMin);
}

int MonthGrid::heightFor(int weeks, std::optional<int> rowMin)
{
    // Each row brings one spacing, which rectAt puts above it. Six weeks at a row height of 40
    // take 14 + 4 + 6 * 42 = 270.
    return headerHeight + headerGap + weeks * (rowHeightFor(rowMin) + spacing);
}

QSize MonthGrid::sizeHint() const
{
    return {7 * 44, heightFor(int(m_cells.size()), m_rowMin)};
}

QRect MonthGrid::rectAt(int row, int column) const
{
    const int left = column * width() / 7;
    const int right = (column + 1) * width() / 7;
    // Must agree with heightFor, or the last row is cut off or leaves a gap. At a row height of
    // 40, row 1 starts at 14 + 4 + 2 + 42 = 62.
    const int top = headerHeight + headerGap + spacing + row * (rowHeight() + spacing);
    return {left, top, right - left, rowHeight()};
}

QRect MonthGrid::cellRect(const QDate &day) const
{
    for (qsizetype r = 0; r < m_cells.size(); ++r)
        for (qsizetype c = 0; c < m_cells[r].size(); ++c)
            if (m_cells[r][c].day == day) return rectAt(int(r), int(c));
    return {};
}

QDate MonthGrid::first() const
{
    return m_cells.isEmpty() || m_cells.first().isEmpty() ? QDate() : m_cells.first().first().day;
}

void MonthGrid::stepMonth(int step)
{
    if (m_onMonth) m_onMonth(step);
}

void MonthGrid::pick(const QDate &day)
{
    if (m_onPick) m_onPick(day);
}

QList<PaintedCells::Cell> MonthGrid::accessibleCells() const
{
    QList<Cell> out;
    for (qsizetype r = 0; r < m_cells.size(); ++r)
        for (qsizetype c = 0; c < m_cells[r].size(); ++c) {
            const MonthDayCell &cell = m_cells[r][c];
            const QDate day = cell.day;
            // The action holds its own copies of the callback and the day, so it does not depend
            // on m_cells, which the next rebuild replaces.
            out.append(Cell{rectAt(int(r), int(c)), MonthDayCell::accessLabel(day, cell.busy, cell.isToday),
                            QAccessible::Button, false, false, [onPick = m_onPick, day] {
                                if (onPick) onPick(day);
                            }});
        }
    return out;
}

QStringList MonthGrid::accessibleActions() const
{
    return {QString::fromLatin1(nextMonth), QString::fromLatin1(previousMonth)};
}

void MonthGrid::doAccessibleAction(const QString &name)
{
    // The names must match those accessibleActions offers; another name does nothing.
    if (name == QLatin1String(nextMonth)) stepMonth(1);
    if (name == QLatin1String(previousMonth)) stepMonth(-1);
}

void MonthGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Cell frames follow the width, so they move on a resize even though m_cells stays the same.
    PaintedCells::changed(this);
}

void MonthGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QRect header(0, 0, width(), headerHeight);
    if (event->rect().intersects(header)) {
        QFont font = Theme::font(Theme::TextStyle::caption2, QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, monthGridTracking);
        painter.setFont(font);
        const QStringList symbols = weekdaySymbols(m_firstWeekday);
        for (int c = 0; c < 7; ++c) {
            painter.setPen((isWeekend(c, m_firstWeekday) ? Theme::muted() : Theme::ink2()).resolve(pal));
            // The same column edges as in rectAt, so each name stands over its days at every
            // width.
            const QRect column(c * width() / 7, 0, (c + 1) * width() / 7 - c * width() / 7, headerHeight);
            painter.drawText(column, Qt::AlignCenter, symbols.value(c));
        }
    }
    for (qsizetype r = 0; r < m_cells.size(); ++r)
        for (qsizetype c = 0; c < m_cells[r].size(); ++c) {
            const QRect rect = rectAt(int(r), int(c));
            if (event->rect().intersects(rect)) paintCell(painter, m_cells[r][c], rect);
        }
}

void MonthGrid::paintCell(QPainter &painter, const MonthDayCell &cell, const QRect &rect) const
{
    const QPalette &pal = palette();
    const bool small = cell.small();
    const double circle = small ? monthGridSmallCircle : monthGridCircle;
    const double gap = small ? 1 : 3;
    // Room for the dots is counted even on a day without them, so the numbers along a row stay
    // level.
    const double content = circle + gap + monthGridDot;
    const double top = rect.top() + (rect.height() - content) / 2.0;
    // QRect::center gives a whole pixel, and the half moves to that pixel's middle: a cell 45 wide
    // at 0 has its centre at 22.5.
    const QRectF disc(rect.center().x() + 0.5 - circle / 2.0, top, circle, circle);
    painter.save();
    // Keeps the drawing inside the cell, since a partial repaint may not redraw its neighbours.
    painter.setClipRect(rect);
    // Today wins over the focus: a day that is both gets the filled disc and no ring.
    if (cell.isToday) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::today().resolve(pal));
        painter.drawEllipse(disc);
    } else if (cell.isFocus) {
        painter.setPen(QPen(Theme::accent().resolve(pal), monthGridRing));
        painter.setBrush(Qt::NoBrush);
        // The pen straddles its outline, so pulling the outline in by half the pen, 0.75, keeps
        // the ring within the disc's bounds.
        const double inset = monthGridRing / 2.0;
        painter.drawEllipse(disc.adjusted(inset, inset, -inset, -inset));
    }
    const QColor ink = cell.isToday                         ? QColor(Qt::white)
                       : (cell.inMonth || !cell.dimOutside) ? Theme::ink().resolve(pal)
                                                            : Theme::muted().resolve(pal);
    const QFont font = Theme::font(small ? Theme::TextStyle::subheadline : Theme::TextStyle::body,
                                   cell.isToday || cell.isFocus ? QFont::Bold : QFont::Normal);
    painter.setPen(ink);
    FixedDigits::draw(painter, QLocale().toString(cell.number), disc, font);
    if (!cell.colors.isEmpty()) {
        // Gaps lie only between dots: three take 3 * 5 + 2 * 2.5 = 20, so the first starts 10 left
        // of the centre.
        const double dotsWidth =
            cell.colors.size() * monthGridDot + (cell.colors.size() - 1) * monthGridDotGap;
        double x = rect.center().x() + 0.5 - dotsWidth / 2.0;
        const double y = disc.bottom() + gap;
        painter.setPen(Qt::NoPen);
        for (const quint32 hex : cell.colors) {
            painter.setBrush(Platform::rgb(hex));
            painter.drawEllipse(QRectF(x, y, monthGridDot, monthGridDot));
            x += monthGridDot + monthGridDotGap;
        }
    }
    painter.restore();
}

void MonthGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    m_pressed = true;
    m_dragging = false;
    m_pressAt = event->position();
}

void MonthGrid::mouseMoveEvent(QMouseEvent *event)
{
    // Once a press has become a drag it stays one, so bringing the pointer back to where it began
    // does not pick a day.
    if (!m_pressed || m_dragging) return;
    const QPointF travel = event->position() - m_pressAt;
    if (std::hypot(travel.x(), travel.y()) >= dragMinimum) m_dragging = true;
}

void MonthGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) return;
    m_pressed = false;
    const QPointF travel = event->position() - m_pressAt;
    // Travel is measured again because a quick swipe can end without a move event that reached the
    // minimum.
    if (m_dragging || std::hypot(travel.x(), travel.y()) >= dragMinimum) {
        m_dragging = false;
        // A swipe must be mostly sideways and longer than 50: 60 to the left steps to the next
        // month, while 30 sideways or 60 down does nothing and picks no day.
        if (std::abs(travel.x()) > std::abs(travel.y()) && std::abs(travel.x()) > swipeThreshold)
            stepMonth(travel.x() < 0 ? 1 : -1);
        return;
    }
    // A click on the header or in the spacing between rows lies in no cell and is ignored.
    for (qsizetype r = 0; r < m_cells.size(); ++r)
        for (qsizetype c = 0; c < m_cells[r].size(); ++c)
            if (rectAt(int(r), int(c)).contains(event->position().toPoint())) {
                pick(m_cells[r][c].day);
                // Leaves the loops at once, as the callback may lead to a setter that replaces
                // m_cells.
                return;
            }
}

} // namespace tessel::calendar
