/*
 * Draws a calendar of whole weeks and answers the pointer and assistive tools from one cached
 * picture. Changes in the store, forecast, event style, focus or size go through rebuild(), which
 * only marks the picture stale; the next call to rows() or hits() runs layOut(), which fills both
 * lists in one pass. Painting reads the rows, while tooltips, clicks and accessible cells read the
 * hits, so the two halves must use the same geometry. Loading is separate: load() tells the store
 * which days are shown, and the hold it takes while visible is given up on hide.
 */
#include "calendar/grids/MonthBoard.h"

#include "calendar/grids/GridPrefs.h"
#include "calendar/grids/MonthBoardHeader.h"
#include "calendar/look/EventSkin.h"
#include "calendar/look/FixedDigits.h"
#include "calendar/look/Format.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/rules/UnshownStarts.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/understanding/OptionalEvents.h"
#include "calendar/weather/WeatherFormat.h"
#include "calendar/weather/WeatherStore.h"
#include "calendar/weather/WeatherStyle.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/LocaleDates.h"
#include "platform/Platform.h"

#include <QFontMetricsF>
#include <QHash>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace tessel::calendar {

namespace {
constexpr double boardWeatherSize = 11;
constexpr double boardBadgePadX = 6;
constexpr double boardBadgePadY = 1;
constexpr double boardNumberSpacing = 4;
// Height of one line's box. The step from one line to the next is MonthBoardRules::lineHeight
// instead, in layOut() and paintCell() alike.
constexpr double boardLineHeight = 15;

// The times are put into the system zone here, so an occurrence that layOut() turned into UTC
// still reads in local time.
QString boardTip(const Occurrence &o)
{
    return o.title + QLatin1Char('\n') +
           (o.isAllDay ? QStringLiteral("All day")
                       : Format::span(o.start, o.end, QTimeZone::systemTimeZone()));
}

// The left edge of column `column` of seven, on a whole pixel.
double boardEdge(const QRect &area, qint64 column)
{
    // Neighbours share an edge because one column's right side is the next one's rounded left
    // side. With a width of 1100 from 0, the edges fall at 0, 157, 314, 471 and 629, so the fourth
    // column is 158 wide and no gap or overlap appears.
    return std::round(area.left() + area.width() * double(column) / 7.0);
}

QFont boardFont(Theme::TextStyle style, QFont::Weight weight)
{
    return Theme::font(style, weight);
}

// Where a cell's "n more…" line goes: under its lines at `y`; where a short row leaves no line's room
// there, in the number row before `trailing` (the weather symbol or the number), unless the month's
// badge holds that place.
QRectF boardMoreBox(const QRectF &content, double y, double trailing, bool badge)
{
    // One pixel of overshoot is accepted: with the content ending at 100, a line at y = 86 ends at
    // 101 and stays, while one at 87 moves up to the number row. With a badge it stays at `y` even
    // when cut off.
    if (y + boardLineHeight <= content.bottom() + 1 || badge)
        return QRectF(content.left(), y, content.width(), boardLineHeight);
    // The clamp keeps the width from going negative when the number and symbol take up the whole
    // row.
    return QRectF(content.left(), content.top(), std::max(0.0, trailing - content.left()),
                  MonthBoardRules::numberRow);
}
} // namespace

// The store is kept by reference and used until the board is last hidden, so it must outlive the
// board. The header, when wanted, is a child widget and is deleted with it.
MonthBoard::MonthBoard(CalendarStore &store, const QDate &focus, int firstWeekday,
                       std::function<void(const Occurrence &)> onOpen,
                       std::function<void(const QDate &)> onDay, std::optional<int> weekCount, bool header,
                       QWidget *parent)
    : QWidget(parent), m_store(store), m_focus(focus), m_firstWeekday(firstWeekday),
      m_onOpen(std::move(onOpen)), m_onDay(std::move(onDay)), m_weekCount(weekCount)
{
    PaintedCells::install();
    // Without tracking, Qt sends move events only while a button is down, and the cursor would not
    // change on hover.
    setMouseTracking(true);
    if (header) m_header = new MonthBoardHeader(QList<QDate>{}, this);
    // Passing `this` as the context ends each connection when the board is destroyed, so no lambda
    // runs on a dead board.
    connect(&store, &CalendarStore::occurrencesChanged, this, [this] { rebuild(); });
    connect(&store, &CalendarStore::showDeclinedChanged, this, [this] { rebuild(); });
    connect(&WeatherStore::shared(), &WeatherStore::forecastChanged, this, [this] { rebuild(); });
    connect(&Defaults::standard(), &Defaults::changed, this, [this](const QString &key) {
        // Other preferences are ignored. The style is not taken from here: layOut() reads it again
        // once the picture is stale.
        if (key == QLatin1String(TesselTheme::eventStyleKey)) rebuild();
    });
    rebuild();
}

void MonthBoard::setFocusDay(const QDate &focus)
{
    // An unchanged focus returns early, sparing a new layout and another request to the store.
    if (m_focus == focus) return;
    m_focus = focus;
    rebuild();
    load();
}

// Worked out afresh from the focus on each call, so the header, load() and layOut() agree without
// a stored list to keep in step.
QList<QList<QDate>> MonthBoard::weeks() const
{
    return MonthBoardRules::weeks(m_focus, m_firstWeekday, m_weekCount);
}

// Reads the whole store for one day. layOut() applies the same rules but first sorts the
// occurrences by day, which is far cheaper for a full board.
QList<Occurrence> MonthBoard::items(const QDate &on) const
{
    return MonthBoardRules::itemsOn(m_store.occurrences(), m_store.showDeclined(), on,
                                    QTimeZone::systemTimeZone());
}

void MonthBoard::load()
{
    const QList<QList<QDate>> rows = weeks();
    // Guards the first() and last() calls below, which must not be made on an empty list.
    if (rows.isEmpty() || rows.first().isEmpty() || rows.last().isEmpty()) return;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // What a board on screen draws stays loaded, whatever another view asks of the store.
    if (isVisible())
        m_store.hold(this, rows.first().first().startOfDay(zone),
                     rows.last().last().addDays(1).startOfDay(zone));
    // Asked for even when the board is hidden, so a board can have its days covered before it is
    // shown; only the hold above depends on visibility.
    m_store.ensureWindow(rows.first().first().startOfDay(zone));
    m_store.ensureWindow(rows.last().last().startOfDay(zone));
}

// A load() made while the board was hidden took no hold. Qt already reports the widget as visible
// here, so loading again takes it.
void MonthBoard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    load();
}

// Gives up the hold under the same key, `this`, that load() used. Without it the store would go on
// keeping days for a board nobody sees.
void MonthBoard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_store.release(this);
}

QRect MonthBoard::region() const
{
    const int top = m_header ? MonthBoardHeader::rowHeight : 0;
    // A board shorter than its header gets a region of height 0, not a negative one.
    return {0, top, width(), std::max(0, height() - top)};
}

QSize MonthBoard::sizeHint() const
{
    return {1100, 760};
}

void MonthBoard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

// Cheap enough to call for every change: several calls before the next paint lead to a single
// layout. Only the header is brought up to date at once, with the first week's days.
void MonthBoard::rebuild()
{
    if (m_header) {
        const QList<QList<QDate>> rows = weeks();
        m_header->setDays(rows.isEmpty() ? QList<QDate>{} : rows.first());
    }
    // Set before the change is announced, so a listener that asks for the cells straight away gets
    // a new picture and not the old one.
    m_stale = true;
    PaintedCells::changed(this);
    update();
}

// The size is compared as well as the flag because Qt holds back the resize event of a hidden
// widget, so the size can change before resizeEvent() runs. The reference shows new content after
// the next layout; don't keep pointers into it.
const QList<MonthBoard::RowView> &MonthBoard::rows() const
{
    if (m_stale || m_laidOutFor != size()) layOut();
    return m_rows;
}

const QList<MonthBoard::Hit> &MonthBoard::hits() const
{
    // The same test as in rows(): one layout fills both lists, so whichever is asked for first
    // does the work for the other.
    if (m_stale || m_laidOutFor != size()) layOut();
    return m_hits;
}

// Builds the whole picture: sorts the store's occurrences into the shown days, then goes through
// the weeks, fitting bars and lines into each cell and recording a hit for every piece. It is
// const because it runs on demand from const readers and writes only the mutable cache and the
// header's geometry.
void MonthBoard::layOut() const
{
    // Cleared before the work, so a rebuild() arriving meanwhile leaves the board stale for the
    // next reader.
    m_stale = false;
    m_laidOutFor = size();
    if (m_header) m_header->setGeometry(0, 0, width(), MonthBoardHeader::rowHeight);
    // Read once per layout and used by paintBar(), so all bars of a picture share one style.
    m_eventStyle = GridPrefs::read().eventStyle;
    const QList<QList<QDate>> rows = weeks();
    const QRect area = region();
    // With no weeks the divisor is 1, which keeps the height finite.
    const double rowH = area.height() / double(std::max<qsizetype>(1, rows.size()));
    // One instant serves the whole board, so the today mark and the weather are judged by the same
    // moment.
    const QDateTime now = Clock::now();
    const QDate today = now.date();
    const WeatherStore &weather = WeatherStore::shared();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    m_rows.clear();
    m_hits.clear();
    // The occurrences that touch the shown days, with their instants in UTC: each local time is read
    // once here instead of once for every day and comparison. Each goes to the days its span reaches
    // (shared, not copied), so a day's rules read its own few occurrences, not the whole board's.
    QList<QDate> shownDays;
    for (const QList<QDate> &days : rows)
        shownDays.append(days);
    // Each start comes from the zone rules, not from adding 24 hours, so days of 23 or 25 hours
    // keep their true bounds. Five weeks give 36 entries: 35 starts and the closing end.
    std::vector<qint64> dayStarts; // the start of each shown day, then the end of the last
    dayStarts.reserve(size_t(shownDays.size()) + 1);
    for (const QDate &day : std::as_const(shownDays))
        dayStarts.push_back(day.startOfDay(zone).toMSecsSinceEpoch());
    if (!shownDays.isEmpty())
        dayStarts.push_back(shownDays.last().addDays(1).startOfDay(zone).toMSecsSinceEpoch());
    // Runs parallel to `shownDays`: entry d holds what touches day d, and the week loop below
    // empties the entries in the same order.
    std::vector<OccurrenceList::Items> onDay(size_t(shownDays.size()));
    if (!shownDays.isEmpty()) {
        const qint64 from = dayStarts.front();
        const qint64 to = dayStarts.back();
        // The shown day an instant falls in, clamped to the board.
        const auto dayOf = [&dayStarts](qint64 at) {
            // Counts the starts at or before `at` and steps back one; the closing end is left out
            // of the search. With starts 0, 100, 200 and end 300, the instant 100 gives day 1, 350
            // gives the last day, 2, and -5 is raised from -1 to 0.
            const auto after = std::upper_bound(dayStarts.cbegin(), dayStarts.cend() - 1, at);
            return std::max<qsizetype>(0, qsizetype(after - dayStarts.cbegin()) - 1);
        };
        // A local wall-clock time (an all-day event's midnight) costs the system's conversion each
        // time it is read, and a board with thousands of all-day events reads the same few midnights
        // again and again: each is converted once.
        QHash<std::pair<qint64, int>, qint64> localInstants;
        const auto instant = [&localInstants](const QDateTime &t) {
            // Only local times go through the table; other kinds convert directly. The key is the
            // wall-clock date and the milliseconds into the day.
            if (t.timeSpec() != Qt::LocalTime) return t.toMSecsSinceEpoch();
            const std::pair<qint64, int> wall(t.date().toJulianDay(), t.time().msecsSinceStartOfDay());
            auto known = localInstants.constFind(wall);
            if (known == localInstants.cend()) known = localInstants.insert(wall, t.toMSecsSinceEpoch());
            return *known;
        };
        const OccurrenceList &all = m_store.occurrences();
        for (qsizetype i = 0; i < all.size(); ++i) {
            const Occurrence &o = all[i];
            const qint64 start = instant(o.start);
            const qint64 end = instant(o.end);
            // The two tests differ on purpose. An event of no length right at `from` has its end
            // there too and must stay, so only an earlier end is dropped. One that merely ends at
            // `from` also passes, lands on day 0 and is left to itemsOn() to judge.
            if (start >= to || end < from) continue;
            // One already in UTC is shared as it is; a copy costs each of its fields, and a busy
            // board holds thousands.
            OccurrenceList::Item near = all.item(i);
            if (o.start.timeSpec() != Qt::UTC || o.end.timeSpec() != Qt::UTC) {
                // One copy per occurrence, shared by all the days it reaches; the store's own
                // entry stays as it was.
                auto utc = std::make_shared<Occurrence>(o);
                utc->start = QDateTime::fromMSecsSinceEpoch(start, Qt::UTC);
                utc->end = QDateTime::fromMSecsSinceEpoch(end, Qt::UTC);
                near = std::move(utc);
            }
            // The end is exclusive: with days starting at 0, 100 and 200, an event from 100 to 200
            // is looked up at 199 and stays on day 1. For one of no length at 100, end - 1 would
            // give day 0, before its first day, and the loop would skip it; the max() keeps it on
            // day 1.
            const qsizetype last = dayOf(std::max(start, end - 1));
            for (qsizetype d = dayOf(start); d <= last; ++d)
                onDay[size_t(d)].push_back(near);
        }
    }
    // Counts days across all weeks, in the order `shownDays` was filled, and so picks the matching
    // entry of `onDay`.
    qsizetype dayIndex = 0;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QList<QDate> &days = rows[r];
        RowView row;
        // Cells and rules sit on whole pixels; the fit still uses the exact share of the height.
        const double rowTop = std::round(area.top() + r * rowH);
        // The height is the difference of two rounded edges, so rows meet exactly. A region of
        // height 738 from 0 with five weeks has edges at 0, 148, 295, 443, 590 and 738, making
        // rows of 148 and 147 pixels.
        row.rect =
            QRectF(area.left(), rowTop, area.width(), std::round(area.top() + (r + 1) * rowH) - rowTop);
        // The day's list is moved out of `onDay`, as nothing reads it again.
        QList<QList<Occurrence>> perDay;
        for (const QDate &day : days)
            perDay.append(MonthBoardRules::itemsOn(OccurrenceList(std::move(onDay[size_t(dayIndex++)])),
                                                   m_store.showDeclined(), day, zone));
        // Worked out for the week as a whole, because one bar may cross several days and must keep
        // the same row in all of them.
        const QList<MonthBoardRules::AllDaySegment> segments = MonthBoardRules::rowSegments(perDay);
        // One number for the whole week: each cell leaves room for this many bars, even a cell
        // that has none, so the lines start level.
        row.barRows = MonthBoardRules::barRows(rowH, segments);
        for (qsizetype j = 0; j < days.size(); ++j) {
            CellView cell;
            cell.day = days[j];
            cell.rect = QRectF(boardEdge(area, j), row.rect.top(),
                               boardEdge(area, j + 1) - boardEdge(area, j), row.rect.height());
            // With a week count no day counts as outside the month, so none is dimmed.
            cell.inMonth =
                m_weekCount || (days[j].year() == m_focus.year() && days[j].month() == m_focus.month());
            cell.isToday = days[j] == today;
            cell.hiddenBars = MonthBoardRules::hiddenBars(segments, row.barRows, int(j));
            // Only the lines drawn are kept: a day of thousands is counted, not copied.
            const int lineCount =
                int(std::count_if(perDay[j].cbegin(), perDay[j].cend(),
                                  [](const Occurrence &o) { return !MonthBoardRules::isBar(o); }));
            const MonthBoardRules::Fit fit =
                MonthBoardRules::fit(lineCount, rowH, row.barRows, cell.hiddenBars);
            // Keeps the first `fit.drawn` entries that are not bars, in the order itemsOn() gave.
            // Bars are passed over without using up a place.
            for (const Occurrence &o : perDay[j]) {
                if (cell.lines.size() >= fit.drawn) break;
                if (!MonthBoardRules::isBar(o)) cell.lines.append(o);
            }
            // All drawn lines are added before the first is asked about, since what is left out
            // depends on everything shown. One answer is stored per line, so `unshown` and `lines`
            // have equal length and can share an index.
            UnshownStarts unshown(days[j]);
            for (const Occurrence &o : std::as_const(cell.lines))
                unshown.add(o);
            for (const Occurrence &o : std::as_const(cell.lines))
                cell.unshown.append(unshown.told(o));
            cell.more = fit.more;
            if (m_weekCount && days[j].day() == 1)
                cell.badge =
                    LocaleDates::formatSkeleton(days[j].startOfDay(zone), QStringLiteral("MMMd"), zone);
            cell.weather = weather.day(days[j].startOfDay(zone), now);
            // What a person can click or read in the cell, in reading order.
            const QRectF content = cell.rect.adjusted(padX, padY, -padX, -padY);
            // Measured in the bold face that today's number is drawn in. Digits 10 wide need 18
            // and get the minimum of 22; digits 16 wide get 24.
            const double numberW = std::max(
                numberMinWidth, FixedDigits::width(QString::number(days[j].day()),
                                                   boardFont(Theme::TextStyle::subheadline, QFont::Bold)) +
                                    8);
            const QRectF number(content.right() - numberW, content.top(), numberW,
                                MonthBoardRules::numberRow);
            // Cut to the content, here and for the lines and count, so a short cell's pieces don't
            // take clicks meant for the cell below.
            m_hits.append(Hit{HitKind::dayNumber, number.intersected(content), days[j], std::nullopt,
                              QString(), Format::fullDate(days[j])});
            // The box ends one spacing before the number: with the number at 200 it runs from 183
            // to 196. paintCell() places the symbol in the same way.
            if (cell.weather)
                m_hits.append(Hit{HitKind::weather,
                                  QRectF(number.left() - boardNumberSpacing - boardWeatherSize - 2,
                                         content.top(), boardWeatherSize + 2, MonthBoardRules::numberRow),
                                  days[j], std::nullopt, WeatherFormat::pair(*cell.weather),
                                  QStringLiteral("Weather, ") + WeatherFormat::spoken(*cell.weather)});
            // paintCell() starts its lines with this same sum. Change both together, or clicks and
            // tooltips will miss the drawn lines.
            double y = content.top() + MonthBoardRules::numberRow + 2 +
                       row.barRows * MonthBoardRules::barRowHeight + 2;
            for (qsizetype k = 0; k < cell.lines.size(); ++k) {
                const Occurrence &o = cell.lines[k];
                const QRectF line(content.left(), y, content.width(), boardLineHeight);
                QString tip = boardTip(o);
                QString name = o.title;
                // Zero means there is nothing to add; otherwise the count joins both the tooltip
                // and the accessible name.
                if (const qint64 left = cell.unshown[k]) {
                    tip += QLatin1Char('\n') + UnshownStarts::note(left);
                    name += QStringLiteral(", ") + UnshownStarts::spoken(left);
                }
                m_hits.append(Hit{HitKind::line, line.intersected(content), days[j], o, tip, name});
                y += MonthBoardRules::lineHeight;
            }
            if (cell.more > 0) {
                const QString text = QString::number(cell.more) + QString::fromUtf8(moreSuffix);
                const double w = QFontMetricsF(boardFont(Theme::TextStyle::caption, QFont::Medium))
                                     .horizontalAdvance(text) +
                                 2;
                // Must match the place where paintCell() ends up after drawing the number and
                // symbol: with the number at 200, that is 179 with weather and 196 without.
                const double trailing = number.left() - boardNumberSpacing -
                                        (cell.weather ? boardWeatherSize + 2 + boardNumberSpacing : 0);
                QRectF box = boardMoreBox(content, y, trailing, cell.badge.has_value());
                // Narrowed to the text, so the empty space beside it doesn't react to clicks.
                box.setWidth(std::min(w, box.width()));
                m_hits.append(Hit{HitKind::countLine, box.intersected(content), days[j], std::nullopt,
                                  QString(), text});
            }
            row.cells.append(cell);
        }
        for (const MonthBoardRules::AllDaySegment &s : segments) {
            // Rows count from 0, so with room for two, rows 0 and 1 are drawn. The bars skipped
            // here are those hiddenBars() was asked about for each cell.
            if (s.row >= row.barRows) continue;
            const double left = boardEdge(area, s.first);
            // Runs from the first column's left edge to the last one's right edge, hence `s.last +
            // 1`, less an inset at both ends.
            const QRectF rect(left + MonthBoardRules::barInset,
                              row.rect.top() + s.row * MonthBoardRules::barRowHeight +
                                  MonthBoardRules::barTop,
                              boardEdge(area, s.last + 1) - left - 2 * MonthBoardRules::barInset,
                              MonthBoardRules::barHeight);
            row.bars.append(BarView{s.o, rect});
            // The hit carries the first day the bar covers in this week, but a click opens the
            // occurrence and doesn't use the day.
            m_hits.append(Hit{HitKind::bar, rect, days.value(int(s.first)), s.o, boardTip(s.o), s.o.title});
        }
        m_rows.append(row);
    }
}

// Goes through the hits by priority, not by list order. The weather comes last because it does
// nothing when clicked, so a clickable piece that overlaps it wins. The pointer is into the cached
// list and is good only until the next layout.
const MonthBoard::Hit *MonthBoard::hitAt(const QPointF &at) const
{
    // Bars lie over the cells: they answer first.
    const QList<Hit> &all = hits();
    for (const Hit &h : all)
        if (h.kind == HitKind::bar && h.rect.contains(at)) return &h;
    for (const Hit &h : all)
        if (h.kind != HitKind::bar && h.kind != HitKind::weather && h.rect.contains(at)) return &h;
    for (const Hit &h : all)
        if (h.kind == HitKind::weather && h.rect.contains(at)) return &h;
    return nullptr;
}

bool MonthBoard::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const Hit *hit = hitAt(help->pos());
        // Day numbers and count lines have an empty tip, so over them, as over bare space, an
        // earlier tooltip is hidden. The rectangle lets Qt close the tip once the pointer leaves
        // that piece.
        if (hit && !hit->tip.isEmpty())
            QToolTip::showText(help->globalPos(), hit->tip, this, hit->rect.toAlignedRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void MonthBoard::mouseMoveEvent(QMouseEvent *event)
{
    const Hit *hit = hitAt(event->position());
    const bool clickable = hit && hit->kind != HitKind::weather;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void MonthBoard::mousePressEvent(QMouseEvent *event)
{
    // Reset before the button is checked, so pressing another button cancels a left press still
    // waiting for its release.
    m_pressedIndex = -1;
    if (event->button() != Qt::LeftButton) return;
    const Hit *hit = hitAt(event->position());
    // Kept as an index, since a layout before the release would leave a pointer dangling. hitAt()
    // has just brought `m_hits` up to date, so the subtraction is within that list.
    if (hit) m_pressedIndex = int(hit - m_hits.constData());
}

// Acts only when the release lands on the same piece as the press, so dragging away cancels the
// click.
void MonthBoard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_pressedIndex < 0) return;
    const Hit *hit = hitAt(event->position());
    // No hit becomes -1. The pressed index is at least 0 here, so passing the test below also
    // proves that `hit` is not null.
    const int index = hit ? int(hit - m_hits.constData()) : -1;
    const bool same = index == m_pressedIndex;
    m_pressedIndex = -1;
    if (!same) return;
    const Hit chosen = *hit; // the action may rebuild the board
    switch (chosen.kind) {
    case HitKind::line:
    case HitKind::bar:
        if (m_onOpen && chosen.occurrence) m_onOpen(*chosen.occurrence);
        break;
    case HitKind::dayNumber:
    case HitKind::countLine:
        if (m_onDay) m_onDay(chosen.day);
        break;
    case HitKind::weather:
        break;
    }
}

// Offers the pieces in the order they were laid out: for each week, the cells from first to last
// day and then the bars.
QList<PaintedCells::Cell> MonthBoard::accessibleCells() const
{
    QList<Cell> out;
    for (const Hit &h : hits()) {
        Cell c;
        c.rect = h.rect.toAlignedRect();
        c.name = h.name;
        // Tested first: weather has no occurrence either and would otherwise fall through to the
        // day branch and become pressable.
        if (h.kind == HitKind::weather) {
            c.role = QAccessible::StaticText;
        } else if (h.occurrence) {
            // The callback and the occurrence are captured by value, so the action still works
            // after the picture has been made again.
            c.press = [open = m_onOpen, o = *h.occurrence] {
                if (open) open(o);
            };
        } else {
            c.press = [onDay = m_onDay, day = h.day] {
                if (onDay) onDay(day);
            };
        }
        out.append(c);
    }
    return out;
}

// rows() lays out first if needed, which also refreshes the style the bars use. Colours are
// resolved against the palette here and not in the layout, so a new palette needs only a repaint.
void MonthBoard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Theme::ground().resolve(palette()));
    for (const RowView &row : rows()) {
        // All cells of a week come before its bars; a bar drawn earlier would be covered by the
        // tint and rules of the cells it crosses.
        for (const CellView &cell : row.cells)
            paintCell(painter, cell, row.barRows);
        for (const BarView &bar : row.bars)
            paintBar(painter, bar);
    }
}

void MonthBoard::paintCell(QPainter &painter, const CellView &cell, int barRows) const
{
    const QPalette &pal = palette();
    // Paired with the restore() at the end, so this cell's clip and dimming don't carry over to
    // the next cell or to the bars.
    painter.save();
    painter.setClipRect(cell.rect);
    painter.setOpacity(cell.inMonth ? 1.0 : outsideOpacity);
    if (cell.isToday)
        painter.fillRect(cell.rect, Theme::accentSoft().withAlpha(todayTintOpacity).resolve(pal));
    const QColor line = Theme::line().resolve(pal);
    // Only the right and bottom rules are drawn; the neighbours supply the other two, which keeps
    // each rule one pixel wide.
    painter.fillRect(QRectF(cell.rect.right() - 1, cell.rect.top(), 1, cell.rect.height()), line);
    painter.fillRect(QRectF(cell.rect.left(), cell.rect.bottom() - 1, cell.rect.width(), 1), line);
    const QRectF content = cell.rect.adjusted(padX, padY, -padX, -padY);
    painter.setClipRect(content.adjusted(-padX, -padY, padX, padY));

    // The number row: the month badge, then at the trailing end the weather symbol and the number.
    const QString number = QString::number(cell.day.day());
    const QFont numberFont =
        boardFont(Theme::TextStyle::subheadline, cell.isToday ? QFont::Bold : QFont::Medium);
    const double numberW = std::max(numberMinWidth, FixedDigits::width(number, numberFont) + 8);
    const QRectF numberBox(content.right() - numberW, content.top(), numberW, MonthBoardRules::numberRow);
    if (cell.isToday) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::today().resolve(pal));
        painter.drawRoundedRect(numberBox, numberBox.height() / 2, numberBox.height() / 2);
    }
    // Today is tested first: its number lies on the filled capsule and stays white even when the
    // day is outside the month.
    painter.setPen(cell.isToday   ? QColor(Qt::white)
                   : cell.inMonth ? Theme::ink().resolve(pal)
                                  : Theme::muted().resolve(pal));
    FixedDigits::draw(painter, number, numberBox, numberFont);
    // The right-hand limit of what is still free in the number row. It moves left past the symbol,
    // then bounds the badge and a count line placed up here.
    double trailing = numberBox.left() - boardNumberSpacing;
    if (cell.weather) {
        const QRectF box(trailing - boardWeatherSize - 2, content.top(), boardWeatherSize + 2,
                         MonthBoardRules::numberRow);
        WeatherStyle::draw(painter, cell.weather->symbol, box, boardWeatherSize, DynamicColor::isDark(pal));
        trailing = box.left() - boardNumberSpacing;
    }
    if (cell.badge) {
        const QFont font = boardFont(Theme::TextStyle::caption, QFont::DemiBold);
        const QFontMetricsF fm(font);
        // The badge takes its text plus padding, up to the room left. Text 30 wide wants 42; with
        // only 40 free the badge is 40 wide and the text is shortened to 28.
        const double w = std::min(fm.horizontalAdvance(*cell.badge) + 2 * boardBadgePadX,
                                  std::max(0.0, trailing - content.left()));
        const double h = fm.height() + 2 * boardBadgePadY;
        const QRectF badge(content.left(), content.top() + (MonthBoardRules::numberRow - h) / 2, w, h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::raised().resolve(pal));
        painter.drawRoundedRect(badge, h / 2, h / 2);
        painter.setFont(font);
        painter.setPen(Theme::ink2().resolve(pal));
        painter.drawText(badge, Qt::AlignCenter,
                         fm.elidedText(*cell.badge, Qt::ElideRight, w - 2 * boardBadgePadX));
    }

    // The lines, under the room kept for the bars.
    double y = content.top() + MonthBoardRules::numberRow + 2 + barRows * MonthBoardRules::barRowHeight + 2;
    const QFont titleFont = boardFont(Theme::TextStyle::caption, QFont::Medium);
    const QFont timeFont = boardFont(Theme::TextStyle::caption2, QFont::Normal);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF noteMetrics(timeFont);
    for (qsizetype k = 0; k < cell.lines.size(); ++k) {
        const Occurrence &o = cell.lines[k];
        const QRectF lineBox(content.left(), y, content.width(), boardLineHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Platform::rgb(o.colorHex));
        painter.drawEllipse(QRectF(lineBox.left(), lineBox.center().y() - dotSize / 2, dotSize, dotSize));
        const QString time = Format::clock(o.start);
        // The time is measured first and keeps its full width; the title gets what remains. In a
        // line from 5 to 152 with a time 30 wide, the time starts at 122, the title at 17, and the
        // title has 103.
        const double timeW = FixedDigits::width(time, timeFont);
        const QRectF timeBox(lineBox.right() - timeW, lineBox.top(), timeW, lineBox.height());
        const double titleLeft = lineBox.left() + dotSize + lineSpacing;
        double titleW = std::max(0.0, timeBox.left() - 2 - titleLeft);
        // A busy day's count of starts left out follows the title, which gives up room for it down
        // to a few letters; what does not fit then is cut.
        QString note;
        double noteW = 0;
        if (cell.unshown[k] > 0) {
            // Shares the title's room between title and note. The two use different fonts, so the
            // measuring function is told which one it is given.
            const MonthBoardRules::NoteLine line = MonthBoardRules::noteLine(
                o.title, UnshownStarts::notes(cell.unshown[k]), titleW, lineSpacing, QStringLiteral("Mmmm…"),
                QStringLiteral("M…"), [&](const QString &text, bool isNote) {
                    return (isNote ? noteMetrics : titleMetrics).horizontalAdvance(text);
                });
            note = line.note;
            // Includes the gap before the note, which is why the drawing below subtracts it again
            // and draws only when `noteW` exceeds the gap: a note 40 wide gives 45, an empty one
            // just 5.
            noteW = line.noteWidth + lineSpacing;
            titleW = line.titleWidth;
        }
        const QString title = titleMetrics.elidedText(o.title, Qt::ElideRight, titleW);
        // A copy is struck out, so a declined event doesn't leave the next line's title struck out
        // too.
        QFont font = titleFont;
        font.setStrikeOut(o.declined);
        painter.setFont(font);
        painter.setPen(Theme::ink().resolve(pal));
        painter.drawText(QRectF(titleLeft, lineBox.top(), titleW, lineBox.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, title);
        if (noteW > lineSpacing) {
            painter.setFont(timeFont);
            painter.setPen(Theme::muted().resolve(pal));
            painter.drawText(QRectF(titleLeft + titleW + lineSpacing, lineBox.top(), noteW - lineSpacing,
                                    lineBox.height()),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             noteMetrics.elidedText(note, Qt::ElideRight, noteW - lineSpacing));
        }
        painter.setPen(Theme::muted().resolve(pal));
        FixedDigits::draw(painter, time, timeBox, timeFont, Qt::AlignRight | Qt::AlignVCenter);
        y += MonthBoardRules::lineHeight;
    }
    // `y` now stands just below the last drawn line, as it does in layOut(), so the shared helper
    // picks the same place for the text and its click area.
    if (cell.more > 0) {
        painter.setFont(titleFont);
        painter.setPen(Theme::ink2().resolve(pal));
        painter.drawText(boardMoreBox(content, y, trailing, cell.badge.has_value()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QString::number(cell.more) + QString::fromUtf8(moreSuffix));
    }
    painter.restore();
}

void MonthBoard::paintBar(QPainter &painter, const BarView &bar) const
{
    const QPalette &pal = palette();
    const Occurrence &o = bar.occurrence;
    const bool optional = OptionalEvents::isOptional(o);
    painter.save();
    // Bars are drawn at full strength, even where they cross dimmed days of another month.
    painter.setOpacity(1.0);
    QPainterPath shape;
    shape.addRoundedRect(bar.rect, barRadius, barRadius);
    painter.fillPath(shape, EventSkin::fill(o.colorHex, m_eventStyle, optional, barFillBase).resolve(pal));
    // A pen draws half its width on each side of the path. Moving the path in by 0.6 keeps the 1.2
    // border inside the bar, and the radius shrinks from 4 to 3.4 so the corners follow the fill.
    const double inset = barBorder / 2;
    painter.setPen(QPen(EventSkin::edge(o.colorHex, m_eventStyle).resolve(pal), barBorder));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bar.rect.adjusted(inset, inset, -inset, -inset), barRadius - inset,
                            barRadius - inset);
    // Drawn over the fill and border but before the title, so the title stays on top.
    OptionalEvents::optionalLook(painter, bar.rect, optional, o.colorHex, barRadius, 1.3);
    const QFont font = boardFont(Theme::TextStyle::caption, QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(EventSkin::ink(o.colorHex, m_eventStyle).resolve(pal));
    const QRectF text = bar.rect.adjusted(barLabelPadding, 0, -barLabelPadding, 0);
    painter.setClipRect(bar.rect);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(o.title, Qt::ElideRight, text.width()));
    painter.restore();
}

} // namespace tessel::calendar
