/*
 * Turns a list of days into a column of headers, pills and timed rows, built in pieces. `setDays`
 * compares what would show with what shows, then does nothing, redraws rows in place, or clears
 * the column and queues closures in `m_pending`, which `buildBatch` runs over turns of the event
 * loop. Pills, rows and "more" lines enter `m_controls` in list order, and both the Tab order and
 * the place of newly revealed widgets are worked out from it. A press on a "more" line records the
 * new amount in `m_shownOf`, which the next rebuild reads.
 */
#include "calendar/shell/UpNextList.h"

#include "calendar/look/Theme.h"
#include "calendar/rules/UnshownStarts.h"
#include "calendar/shell/ChromePaint.h"
#include "calendar/shell/ChromeText.h"
#include "calendar/shell/FlowRow.h"
#include "calendar/shell/MoreButton.h"
#include "calendar/shell/SidebarDayHeader.h"
#include "calendar/shell/SidebarPill.h"
#include "calendar/shell/SidebarRow.h"
#include "calendar/weather/WeatherStore.h"
#include "platform/Clock.h"
#include "platform/TabChain.h"

#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tessel::calendar {

namespace {
// Side inset of the pills and the empty line; the "+N more" line after rows starts 4 nearer the
// edge, at 14.
constexpr int upNextSide = 18;
} // namespace

UpNextList::UpNextList(std::function<void(const Occurrence &)> onOpen, QWidget *parent)
    : QWidget(parent), m_onOpen(std::move(onOpen))
{
    // `setDays` and `addRowsMore` cast `layout()` to this type unchecked, so it must stay a
    // QVBoxLayout. Spacing is 0 because the pieces bring their own gaps.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 14);
    column->setSpacing(0);
}

// `addRowsMore` turns this number back into a date, so it must remain a Julian day.
qint64 UpNextList::dayKey(const UpNext::Day &day)
{
    return day.day.date().toJulianDay();
}

QList<MoreButton *> UpNextList::moreButtons() const
{
    QList<MoreButton *> out;
    for (QWidget *control : m_controls) {
        if (auto *more = qobject_cast<MoreButton *>(control)) out.append(more);
    }
    return out;
}

void UpNextList::setDays(const QList<UpNext::Day> &days, const QDateTime &now)
{
    Showing showing;
    showing.days = days;
    // One reading of the clock serves all the days, so their weather is asked for at a single
    // instant.
    const QDateTime weatherNow = Clock::now();
    for (const UpNext::Day &day : days) {
        showing.weather.append(WeatherStore::shared().day(day.day, weatherNow));
        // Only the rows a day shows redraw as they start and end; the rest have no row to redraw.
        const qsizetype shown = std::min<qsizetype>(day.timed.size(), m_shownOf.value(dayKey(day)).rows);
        for (qsizetype i = 0; i < shown; ++i)
            showing.running.append(day.timed[i].isRunning(now));
    }
    // After a press a day shows more rows, so `running` is longer than the stored one and the two
    // differ even if no event started or ended. With the same days and weather, the next branch
    // then only hands the rows the time again.
    if (m_showing == showing) return;
    m_now = now;
    if (m_showing && m_showing->days == showing.days && m_showing->weather == showing.weather) {
        // Only an event's start or end passed: its own row redraws, and every other row, the keyboard
        // focus and the scroll position stay. Rows still to be made take the new time.
        m_showing = std::move(showing);
        for (SidebarRow *row : std::as_const(m_rows))
            row->setNow(now);
        return;
    }
    m_showing = std::move(showing);

    auto *column = static_cast<QVBoxLayout *>(layout());
    // A layout item does not own its widget, so both are disposed of. `deleteLater` keeps a widget
    // alive whose own click may still be on the stack. Pills and "more" lines inside a holder go
    // with it as its children.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QLayout *inner = item->layout()) {
            while (QLayoutItem *child = inner->takeAt(0)) {
                if (child->widget()) child->widget()->deleteLater();
                delete child;
            }
        }
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    m_headers.clear();
    m_pills.clear();
    m_rows.clear();
    m_controls.clear();
    m_empty = nullptr;
    m_pending.clear();
    // A timer set for the former list may still fire; the changed number makes it stop. Otherwise
    // it would take pieces from the new queue alongside the new list's own timer.
    ++m_generation;
    // A day keeps what a press showed of it while it stays in the list.
    QHash<qint64, Shown> kept;
    for (const UpNext::Day &day : days) {
        const qint64 key = dayKey(day);
        if (m_shownOf.contains(key)) kept.insert(key, m_shownOf.value(key));
    }
    // Days that have left the list are dropped here, so the hash does not grow as dates pass.
    m_shownOf = kept;
    // With the stretch alone `count()` is 1, so the first piece goes in at index 0 and the stretch
    // moves down behind it, taking up the height left over.
    column->addStretch(1);
    // Each piece goes in above the closing stretch and says how many rows and pills it made.
    const auto place = [column] { return column->count() - 1; };
    for (qsizetype i = 0; i < days.size(); ++i) {
        const UpNext::Day &day = days[i];
        if (i != 0 && day.allDay.isEmpty() && day.timed.isEmpty()) continue;
        const qint64 key = dayKey(day);
        const Shown shown = m_shownOf.value(key);
        // The closures hold copies of dates, events and amounts, since the caller's `days` may be
        // gone when a later batch runs. A header returns 0, so it uses up nothing of the batch.
        m_pending.append([this, column, place, date = day.day, i] {
            column->insertSpacing(place(), i == 0 ? 10 : 12);
            auto *header = new SidebarDayHeader(date, int(i), m_now, this);
            column->insertWidget(place(), header);
            m_headers.append(header);
            return 0;
        });
        if (!day.allDay.isEmpty()) {
            m_pending.append([this, column, place, key, shown, allDay = day.allDay] {
                auto *holder = new QWidget(this);
                auto *flow = new FlowRow(5, holder);
                // At least 1, as `allDay` is not empty here and `shown.pills` starts at 8.
                // `addPillsMore` relies on a pill standing just before its line.
                const qsizetype count = std::min<qsizetype>(allDay.size(), shown.pills);
                for (qsizetype p = 0; p < count; ++p)
                    flow->addWidget(makePill(allDay[p], holder));
                if (count < allDay.size()) addPillsMore(key, allDay, holder, flow);
                QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
                policy.setHeightForWidth(true);
                holder->setSizePolicy(policy);
                auto *padded = new QHBoxLayout;
                padded->setContentsMargins(upNextSide, 6, upNextSide, 0);
                padded->addWidget(holder);
                column->insertLayout(place(), padded);
                return int(count);
            });
        }
        const qsizetype rows = std::min<qsizetype>(day.timed.size(), shown.rows);
        // The rows to be shown are all added before the first `told` is asked. The answers are
        // worked out now, because `unshown` ends with this pass of the loop while the closures run
        // later.
        UnshownStarts unshown(day.day.date());
        for (qsizetype r = 0; r < rows; ++r)
            unshown.add(day.timed[r]);
        for (qsizetype r = 0; r < rows; ++r) {
            m_pending.append(
                [this, column, place, occurrence = day.timed[r], told = unshown.told(day.timed[r])] {
                    column->insertWidget(place(), makeRow(occurrence, told));
                    return 1;
                });
        }
        if (rows < day.timed.size()) {
            m_pending.append([this, key, timed = day.timed] {
                addRowsMore(key, timed);
                return 1;
            });
        }
        if (i == 0 && day.allDay.isEmpty() && day.timed.isEmpty()) {
            m_pending.append([this, column, place] {
                m_empty = new ChromeText(QString::fromLatin1(nothingToday), ChromePaint::font(12),
                                         Theme::muted(), this);
                auto *padded = new QHBoxLayout;
                padded->setContentsMargins(upNextSide, 6, upNextSide, 0);
                padded->addWidget(m_empty);
                column->insertLayout(place(), padded);
                return 0;
            });
        }
    }
    // The first batch is made before `setDays` returns; only what remains waits for the event
    // loop.
    buildBatch();
}

// The closure keeps its own copy of the occurrence, so a click works after the list it came from
// is gone. Without an `m_onOpen` it does nothing.
std::function<void()> UpNextList::opener(const Occurrence &occurrence)
{
    return [this, occurrence] {
        if (m_onOpen) m_onOpen(occurrence);
    };
}

// Appends to `m_pills` and `m_controls`, so it suits only pieces made in list order. A press adds
// pills in the middle and therefore inserts them itself.
SidebarPill *UpNextList::makePill(const Occurrence &occurrence, QWidget *holder)
{
    auto *pill = new SidebarPill(occurrence, holder);
    connect(pill, &QAbstractButton::clicked, this, opener(occurrence));
    m_pills.append(pill);
    m_controls.append(pill);
    return pill;
}

SidebarRow *UpNextList::makeRow(const Occurrence &occurrence, qint64 unshown)
{
    auto *row = new SidebarRow(occurrence, m_now, unshown, this);
    connect(row, &QAbstractButton::clicked, this, opener(occurrence));
    m_rows.append(row);
    m_controls.append(row);
    return row;
}

void UpNextList::addPillsMore(qint64 day, const QList<Occurrence> &allDay, QWidget *holder, FlowRow *flow)
{
    // With 20 all-day events the line first counts 12. One press shows pills 8 to 15 and leaves 4;
    // the next shows those 4 and the line goes.
    auto *more = new MoreButton(allDay.size() - m_shownOf.value(day).pills, holder);
    flow->addWidget(more);
    m_controls.append(more);
    // `more` is a child of `holder`, so the captured `holder` and `flow` exist for as long as it
    // can be pressed.
    connect(more, &QAbstractButton::clicked, this, [this, more, day, allDay, holder, flow] {
        // The first press of a day creates its entry with the starting amounts, 8 pills and 24
        // rows.
        Shown &shown = m_shownOf[day];
        const qsizetype from = std::min<qsizetype>(shown.pills, allDay.size());
        const qsizetype to = std::min<qsizetype>(allDay.size(), from + dayPills);
        // The new pills go after the day's last, where the line stood; the line follows them.
        const qsizetype at = m_controls.indexOf(more);
        // The control before the line is the day's last pill. If today shows 8 pills and tomorrow
        // 2, today's line is at 8 in `m_controls`, its last pill at 7 in `m_pills`, so new pills
        // go in from 8 and tomorrow's move back.
        const qsizetype pillAt =
            at > 0 ? m_pills.indexOf(qobject_cast<SidebarPill *>(m_controls[at - 1])) + 1 : m_pills.size();
        flow->removeWidget(more);
        QList<QWidget *> made;
        for (qsizetype p = from; p < to; ++p) {
            auto *pill = new SidebarPill(allDay[p], holder);
            connect(pill, &QAbstractButton::clicked, this, opener(allDay[p]));
            flow->addWidget(pill);
            // A child made under a parent that is already visible starts hidden.
            pill->show();
            m_pills.insert(pillAt + (p - from), pill);
            made.append(pill);
        }
        shown.pills = int(to);
        if (to < allDay.size()) flow->addWidget(more);
        revealed(more, made, allDay.size() - to);
        // Deleted later, not now: this runs inside the line's own click signal.
        if (to >= allDay.size()) more->deleteLater();
    });
}

void UpNextList::addRowsMore(qint64 day, const QList<Occurrence> &timed)
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    auto *line = new QWidget(this);
    auto *padded = new QHBoxLayout(line);
    padded->setContentsMargins(upNextSide - 4, 2, upNextSide, 4);
    auto *more = new MoreButton(timed.size() - m_shownOf.value(day).rows, line);
    padded->addWidget(more);
    padded->addStretch(1);
    column->insertWidget(column->count() - 1, line);
    m_controls.append(more);
    connect(more, &QAbstractButton::clicked, this, [this, column, line, more, day, timed] {
        Shown &shown = m_shownOf[day];
        // With 60 timed events, the first press goes from 24 to 48 and leaves 12, the second from
        // 48 to 60 and removes the line.
        const qsizetype from = std::min<qsizetype>(shown.rows, timed.size());
        const qsizetype to = std::min<qsizetype>(timed.size(), from + dayRows);
        // The new rows stand where the line stood, after the day's last; the line moves below them.
        const qsizetype at = m_controls.indexOf(more);
        const qsizetype rowAt =
            at > 0 ? m_rows.indexOf(qobject_cast<SidebarRow *>(m_controls[at - 1])) + 1 : m_rows.size();
        // Read once before rows go in: the first new row takes this index, the next one the index
        // after it, and the line slides down.
        const int index = column->indexOf(line);
        // A series the rows shown before told of is not told again.
        UnshownStarts before(QDate::fromJulianDay(day));
        // A press from 24 to 48 puts rows 0 to 23 in `before` and 24 to 47 in `now`. Rows already
        // standing are not changed.
        UnshownStarts now(QDate::fromJulianDay(day));
        for (qsizetype r = 0; r < to; ++r)
            (r < from ? before : now).add(timed[r]);
        QList<QWidget *> made;
        for (qsizetype r = from; r < to; ++r) {
            const qint64 told = before.holds(timed[r]) ? 0 : now.told(timed[r]);
            auto *row = new SidebarRow(timed[r], m_now, told, this);
            connect(row, &QAbstractButton::clicked, this, opener(timed[r]));
            column->insertWidget(index + int(r - from), row);
            m_rows.insert(rowAt + (r - from), row);
            made.append(row);
        }
        shown.rows = int(to);
        revealed(more, made, timed.size() - to);
        if (to >= timed.size()) {
            // Taken out and hidden at once, since `deleteLater` alone would leave the line
            // standing until the event loop runs.
            column->removeWidget(line);
            line->hide();
            line->deleteLater();
        }
    });
}

// Must run while `more` is still in `m_controls`, because its index there is where the new
// controls go in.
void UpNextList::revealed(MoreButton *more, const QList<QWidget *> &made, qsizetype left)
{
    const qsizetype at = m_controls.indexOf(more);
    for (qsizetype k = 0; k < made.size(); ++k)
        m_controls.insert(at + k, made[k]);
    // Read before `hide()`, which takes the focus away from a focused widget.
    const bool focused = more->hasFocus();
    if (left > 0) {
        more->setCount(left);
    } else {
        m_controls.removeOne(more);
        more->hide();
    }
    placeControls();
    // The focus moves to the first new control even when the line stays, so the keyboard goes on
    // from where the new part begins.
    if (focused && !made.isEmpty()) made.first()->setFocus(Qt::TabFocusReason);
}

void UpNextList::placeControls()
{
    // Made after the window, they joined its Tab order at the end.
    TabChain::place(this, m_controls);
}

// The limit is tested before each piece, so a batch can run over: after 20 rows, a piece of 8
// pills still goes in and makes 28.
void UpNextList::buildBatch()
{
    int made = 0;
    while (!m_pending.isEmpty() && made < batchRows)
        made += m_pending.takeFirst()();
    if (made > 0) placeControls();
    if (m_pending.isEmpty()) return;
    // With `this` as context the call is dropped if the list is destroyed first.
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        if (generation == m_generation) buildBatch();
    });
}

} // namespace tessel::calendar
