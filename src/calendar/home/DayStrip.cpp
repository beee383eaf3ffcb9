/*
 * Shows a long row of days while keeping widgets only for those near the view. The scroll bar's
 * value is the one source of position: wheel, spring and centring all set it, and the resulting
 * scroll callback runs the layout pass that creates, moves, updates and deletes cells. Cells are
 * looked up by the calendar's day key, not by index, so they survive days being added in front.
 * Edge reports wait until the first centring has settled, and need the set of cells in view from
 * the previous pass.
 */
#include "calendar/home/DayStrip.h"

#include "calendar/home/DayCell.h"
#include "calendar/look/Theme.h"
#include "calendar/look/ThemedShape.h"
#include "calendar/shell/AccessibleRole.h"
#include "platform/Clock.h"
#include "platform/Spring.h"

#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
constexpr qreal dayStripCellWidth = 50;
constexpr qreal dayStripMarkHeight = 46;

// The body style's size against its default: the strip's metrics grow with the text.
qreal dayStripScale()
{
    const QFont body = Theme::font(Theme::TextStyle::body);
    // pixelSize() is -1 for a font set in points, in which case the scale stays at 1.
    return body.pixelSize() > 0 ? body.pixelSize() / Theme::size(Theme::TextStyle::body) : 1.0;
}
} // namespace

DayStrip::DayStrip(const QList<QDateTime> &days, const QHash<QString, Ticks::Day> &ticks,
                   const QDateTime &focus, const HomeCalendar &cal, Pick onPick, std::optional<Pick> onEdge,
                   QWidget *parent)
    : QAbstractScrollArea(parent), m_days(days), m_ticks(ticks), m_focus(focus), m_cal(cal),
      m_onPick(std::move(onPick)), m_onEdge(std::move(onEdge)), m_spring(new Spring(this)),
      m_line(new ThemedShape([] { return Theme::line(); }, this))
{
    setObjectName(QStringLiteral("DayStrip"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString::fromLatin1(label));
    AccessibleRole::set(this, QAccessible::List);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setFixedHeight(sizeHint().height());
}

DayStrip::~DayStrip() = default;

qreal DayStrip::cellWidth()
{
    return dayStripCellWidth * dayStripScale();
}

qreal DayStrip::markHeight()
{
    return dayStripMarkHeight * dayStripScale();
}

QSize DayStrip::sizeHint() const
{
    return {400, DayCell::heightFor(cellWidth(), markHeight()) + 2 * padY};
}

QSize DayStrip::minimumSizeHint() const
{
    return {int(cellWidth()), sizeHint().height()};
}

void DayStrip::setInputs(const QList<QDateTime> &days, const QHash<QString, Ticks::Day> &ticks,
                         const QDateTime &focus, const HomeCalendar &cal)
{
    // These comparisons need the old members, so they come before the assignments.
    const bool firstDays = m_days.isEmpty() && !days.isEmpty();
    const bool focusMoved = m_cal.key(m_focus) != cal.key(focus);
    const bool daysMoved = m_days != days;
    m_days = days;
    m_ticks = ticks;
    m_focus = focus;
    m_cal = cal;
    if (daysMoved) {
        // Cells of days no longer listed go; the rest take their new pictures below.
        for (auto it = m_cells.begin(); it != m_cells.end();) {
            if (indexOf(it.key()) < 0) {
                delete it.value();
                m_inView.remove(it.key());
                it = m_cells.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The range has to match the new days before the value is set below, since a scroll bar clamps
    // its value to the range.
    updateRange();
    if (daysMoved && m_position) {
        // Days added before the ones shown must not move what is shown.
        const int index = indexOf(*m_position);
        // A running spring needs no correction, as it looks up its target's place again at each
        // step.
        if (index >= 0 && !m_spring->running()) {
            const qreal centre = cellLeft(index) + cellWidth() / 2;
            horizontalScrollBar()->setValue(int(std::lround(centre - viewport()->width() / 2.0)));
        }
    }
    // Called directly because the scroll value may not have changed, and then no scroll callback
    // would hand out the new pictures and focus.
    layoutCells();
    if (firstDays)
        center(false);
    else if (focusMoved)
        center(true);
}

int DayStrip::indexOf(const QString &key) const
{
    for (int i = 0; i < m_days.size(); ++i) {
        if (m_cal.key(m_days[i]) == key) return i;
    }
    return -1;
}

qreal DayStrip::cellLeft(int index) const
{
    // At the default size the step is 52, so index 3 starts at 8 + 156 = 164.
    return padX + index * (cellWidth() + spacing);
}

int DayStrip::contentWidth() const
{
    if (m_days.isEmpty()) return 2 * padX;
    // There is one gap fewer than there are cells: seven default cells take 16 + 350 + 12 = 378.
    return int(std::ceil(2 * padX + m_days.size() * cellWidth() + (m_days.size() - 1) * spacing));
}

void DayStrip::updateRange()
{
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(int(cellWidth()));
}

QList<DayCell *> DayStrip::cells() const
{
    QList<DayCell *> out;
    // Walks the day list because the hash has no order of its own.
    for (const QDateTime &day : m_days) {
        if (DayCell *c = m_cells.value(m_cal.key(day))) out.append(c);
    }
    return out;
}

DayCell *DayStrip::cell(const QString &key) const
{
    return m_cells.value(key);
}

void DayStrip::center(bool animated)
{
    scrollToKey(m_cal.key(m_focus), animated);
    // The landing timer is started once, and only when there are days; m_landing stops later
    // centrings from starting another while it runs.
    if (m_days.isEmpty() || m_landed || m_landing) return;
    m_landing = true;
    QTimer::singleShot(landedMs, this, [this] {
        m_landed = true;
        m_landing = false;
    });
}

void DayStrip::scrollToKey(const QString &key, bool animated)
{
    m_position = key;
    // Computed when called, not when scheduled, so it follows changes in days, range and view
    // width. With a view of 400, index 10 has its centre at 553 and so gives 353. A key no longer
    // listed leaves the strip where it is.
    auto target = [this, key] {
        const int index = indexOf(key);
        if (index < 0) return horizontalScrollBar()->value();
        const qreal centre = cellLeft(index) + cellWidth() / 2;
        return std::clamp(int(std::lround(centre - viewport()->width() / 2.0)), 0,
                          horizontalScrollBar()->maximum());
    };
    if (!animated) {
        // Waits for the event loop, so that layout work under way can finish before the target is
        // measured.
        QTimer::singleShot(0, this, [this, target] { horizontalScrollBar()->setValue(target()); });
        return;
    }
    const int from = horizontalScrollBar()->value();
    m_spring->start(0, 1, Spring::Motion::response(0.5, 0.85), [this, from, target](double p) {
        // Going from 100 to 300, a progress of 0.5 gives 200.
        horizontalScrollBar()->setValue(int(std::lround(from + (target() - from) * p)));
    });
}

void DayStrip::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    center(false);
}

void DayStrip::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
    m_line->setGeometry(0, height() - 1, width(), 1);
    m_line->raise();
    layoutCells();
}

void DayStrip::scrollContentsBy(int, int)
{
    layoutCells();
}

void DayStrip::wheelEvent(QWheelEvent *event)
{
    // A vertical wheel moves the strip sideways too.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 2 : event->pixelDelta();
    // The larger axis wins. One usual notch down has an angle delta of -120, halved to -60, and
    // subtracting it moves the strip 60 towards later days.
    const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step);
    event->accept();
}

void DayStrip::layoutCells()
{
    const int offset = horizontalScrollBar()->value();
    const int viewWidth = viewport()->width();
    const qreal step = cellWidth() + spacing;
    // Two extra cells on each side are kept ready. With an offset of 520 and a view of 400,
    // indexes 7 to 20 are made. Without days, last is -1 and the loop is skipped.
    const int margin = int(std::ceil(2 * step));
    const int first = std::max(0, int(std::floor((offset - margin - padX) / step)));
    const int last =
        std::min(int(m_days.size()) - 1, int(std::ceil((offset + viewWidth + margin - padX) / step)));
    const QString focusKey = m_cal.key(m_focus);
    const QString todayKey = m_cal.key(Clock::now());
    QSet<QString> near;
    QSet<QString> inView;
    QList<QDateTime> appeared;
    const int top = padY;
    for (int i = first; i <= last && i >= 0; ++i) {
        const QDateTime &day = m_days[i];
        const QString key = m_cal.key(day);
        near.insert(key);
        DayCell *c = m_cells.value(key);
        const Ticks::Day picture = m_ticks.value(key);
        if (!c) {
            c = new DayCell(day, picture, key == todayKey, key == focusKey, cellWidth(), markHeight(),
                            viewport());
            connect(c, &QAbstractButton::clicked, this, [this, day] {
                if (m_onPick) m_onPick(day);
            });
            m_cells.insert(key, c);
        } else {
            c->setPicture(picture);
            c->setFocused(key == focusKey);
        }
        const int x = int(std::lround(cellLeft(i))) - offset;
        c->move(x, top);
        c->show();
        // Stricter than being made: a cell in the margin does not count as in view.
        if (x + c->width() > 0 && x < viewWidth) {
            inView.insert(key);
            // Only an end day that was out of view on the previous pass is reported, so it is not
            // repeated with each scroll step.
            if (!m_inView.contains(key) && (i == 0 || i == m_days.size() - 1)) appeared.append(day);
        }
    }
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (!near.contains(it.key())) {
            delete it.value();
            it = m_cells.erase(it);
        } else {
            ++it;
        }
    }
    // Stored before the callbacks, which may hand in new days and start another layout pass. It is
    // also stored before landing, so an end day seen that early is reported only after leaving and
    // coming back.
    m_inView = inView;
    if (!m_landed || !m_onEdge) return;
    for (const QDateTime &day : appeared)
        (*m_onEdge)(day);
}

// The cells and the line are child widgets that paint themselves.
void DayStrip::paintEvent(QPaintEvent *) {}

} // namespace tessel::calendar
