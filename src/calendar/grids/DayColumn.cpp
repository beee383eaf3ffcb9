/*
 * Lays one day's timed events out as child widgets and keeps their stacking, hover state and
 * overflow labels in step. Content is either laid out at once by setContent or parked by
 * deferContent until prepare; both paths throw the old blocks and labels away. The order of
 * m_blocks is the plan's order and also the stacking order that restack returns to. m_overflows
 * and m_moreFrames are parallel lists, filled and cleared together, because placeOverflows pairs
 * them by index. Clicks on empty space become a start time in the day and zone of the latest
 * content, even a parked one.
 */
#include "calendar/grids/DayColumn.h"

#include "calendar/grids/ColumnFit.h"
#include "calendar/grids/DayOverflow.h"
#include "calendar/look/Theme.h"
#include "calendar/rules/UnshownStarts.h"
#include "calendar/rules/ZonedWallClock.h"

#include <QContextMenuEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
constexpr int columnShadowBlur = 6;
constexpr int columnShadowDrop = 2;
constexpr double columnShadowOpacity = 0.18;

// The soft shadow under a hovered block of a shared cluster: black at 0.18, blurred 6 points,
// 2 points down. Takes no clicks.
class ColumnShadow : public QWidget
{
public:
    explicit ColumnShadow(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The insets and the shift add up to 6 on each side, so the largest ring, 6 wider than the
        // core, ends exactly at the widget's edge. With the geometry restack sets, the core runs
        // from the block's top to 2 below its bottom.
        const QRectF core = QRectF(rect())
                                .adjusted(columnShadowBlur, columnShadowBlur - columnShadowDrop,
                                          -columnShadowBlur, -columnShadowBlur - columnShadowDrop)
                                .translated(0, columnShadowDrop);
        // Rings fading outwards stand in for the blur.
        for (int i = columnShadowBlur; i >= 0; --i) {
            QColor c(0, 0, 0);
            // Seven rings overlap, each at 0.18 / 7, about 0.026, so the middle comes close to
            // 0.18 while the rim gets a single layer.
            c.setAlphaF(float(columnShadowOpacity / (columnShadowBlur + 1)));
            painter.setBrush(c);
            painter.drawRoundedRect(core.adjusted(-i, -i, i, i), 6 + i, 6 + i);
        }
    }
};
} // namespace

DayColumn::DayColumn(Hooks hooks, QWidget *parent) : QWidget(parent), m_hooks(std::move(hooks))
{
    // Made once and kept through relayouts, which delete only the blocks and labels.
    m_shadow = new ColumnShadow(this);
}

EventBlock *DayColumn::block(const QString &id) const
{
    for (EventBlock *b : m_blocks)
        if (b->occurrence().id == id) return b;
    return nullptr;
}

void DayColumn::setReachable(bool reachable)
{
    if (m_reachable == reachable) return;
    m_reachable = reachable;
    // Labels made by a later setContent read m_reachable themselves.
    for (DayOverflow *more : std::as_const(m_overflows))
        more->setKeyboardReachable(reachable);
}

void DayColumn::deferContent(const Content &content)
{
    qDeleteAll(m_blocks);
    m_blocks.clear();
    qDeleteAll(m_overflows);
    m_overflows.clear();
    m_moreFrames.clear();
    // Day and zone are taken over at once, so day(), slotAt and the menu already answer for the
    // new day while the layout waits.
    m_day = content.day;
    m_zone = content.look.zone;
    m_pending = content;
    m_hovered.reset();
    m_shadow->hide();
}

void DayColumn::prepare()
{
    if (m_pending) {
        // A copy, because setContent resets m_pending first and would destroy the content it is
        // reading.
        const Content content = *m_pending;
        setContent(content);
    }
    for (EventBlock *b : m_blocks)
        b->prepare();
}

void DayColumn::setContent(const Content &content)
{
    // Content set directly outdates a parked one; otherwise a later prepare would lay the old one
    // out again.
    m_pending.reset();
    // The blocks are made while the column is hidden and then shown with it in one go: each widget
    // shown on its own in a visible window asks the display server where the pointer is.
    const bool shown = isVisible();
    if (shown) hide();
    qDeleteAll(m_blocks);
    m_blocks.clear();
    qDeleteAll(m_overflows);
    m_overflows.clear();
    m_moreFrames.clear();
    m_day = content.day;
    m_zone = content.look.zone;
    setAccessibleName(content.day.toString(Qt::ISODate));
    const ColumnFit::Plan plan =
        ColumnFit::plan(content.timed, content.day, content.width, content.hourH, content.look.zone,
                        [](int count) { return DayOverflow::labelWidth(count); });
    m_lanes = plan.lanes;
    m_blocks.reserve(plan.blocks.size());
    // The plan's blocks are all added before the loop below asks about the first, so no answer
    // depends on how far that loop has come.
    UnshownStarts unshown(content.day);
    for (const ColumnFit::Block &p : plan.blocks)
        unshown.add(p.occurrence);
    for (const ColumnFit::Block &p : plan.blocks) {
        EventBlock::Look look = content.look;
        look.travel = std::nullopt;
        look.unshown = unshown.told(p.occurrence);
        // The look is shared by the whole column, so travel is cleared above and set per block.
        // The callback is not asked for blocks narrower than 70, measured on the plan's width
        // before the 2 points below come off.
        if (content.look.fitHours && p.frame.width >= 70 && content.travel) {
            const std::optional<TravelMode::Kind> kind = content.travel(p.occurrence);
            if (kind && *kind != TravelMode::Kind::place) look.travel = kind;
        }
        auto *block = new EventBlock(p.occurrence, p.frame, look, m_hooks.block, this);
        // Taking 2 off the width leaves a gap to the next lane: x 10.4 and width 40.6 give a block
        // at 10 that is 39 wide. A very narrow lane still gets 1.
        block->setGeometry(int(std::lround(p.frame.x)), int(std::lround(p.frame.y)),
                           std::max(1, int(std::lround(p.frame.width - 2))),
                           int(std::lround(p.frame.height)));
        block->show();
        m_blocks.append(block);
    }
    // The labels lie over the blocks; a hovered block is raised above them but never reaches their room.
    for (const ColumnFit::More &m : plan.more) {
        auto *more = new DayOverflow(m.hidden, content.look.zone, m_hooks.open, this);
        more->setKeyboardReachable(m_reachable);
        more->show();
        m_overflows.append(more);
        m_moreFrames.append(m);
    }
    // Gives the new labels their first geometry, using the m_seenTop kept from the last scroll,
    // before the column shows again.
    placeOverflows();
    // The hovered block was deleted above. With the id cleared, the next setHovered for the same
    // event counts as a change and raises the new block.
    m_hovered.reset();
    m_shadow->hide();
    if (shown) show();
    update();
}

bool DayColumn::setSeenTop(double top)
{
    if (top == m_seenTop) return false;
    m_seenTop = top;
    return placeOverflows();
}

bool DayColumn::placeOverflows()
{
    bool moved = false;
    for (qsizetype i = 0; i < m_overflows.size(); ++i) {
        const ColumnFit::More &m = m_moreFrames[i];
        // The width is rounded down so that a label never grows past its planned frame; 51.8
        // becomes 51.
        const QRect frame(int(std::lround(m.frame.x())), int(std::lround(ColumnFit::labelTop(m, m_seenTop))),
                          std::max(0, int(std::floor(m.frame.width()))), int(ColumnFit::moreHeight));
        if (m_overflows[i]->geometry() == frame) continue;
        m_overflows[i]->setGeometry(frame);
        moved = true;
    }
    return moved;
}

void DayColumn::restack(EventBlock *was)
{
    // Only the two blocks whose place changes move: a hover costs the same in a column of hundreds.
    if (was) {
        // With blocks A, B, C and B hovered the order is A, C, B; putting B under C restores it.
        // The last block has no successor and goes under the first label, or stays where it is
        // when there are none.
        const qsizetype at = m_blocks.indexOf(was);
        if (at >= 0 && at + 1 < m_blocks.size())
            was->stackUnder(m_blocks[at + 1]);
        else if (!m_overflows.isEmpty())
            was->stackUnder(m_overflows.first());
    }
    EventBlock *hovered = m_hovered ? block(*m_hovered) : nullptr;
    if (!hovered) {
        m_shadow->hide();
        return;
    }
    hovered->raise();
    if (hovered->frame().of >= 2) {
        m_shadow->setGeometry(hovered->geometry().adjusted(
            -columnShadowBlur, -columnShadowBlur, columnShadowBlur, columnShadowBlur + columnShadowDrop));
        m_shadow->show();
        // Must follow the raise: the shadow then lies directly under the hovered block and over
        // its neighbours.
        m_shadow->stackUnder(hovered);
    } else {
        m_shadow->hide();
    }
}

bool DayColumn::setHovered(const std::optional<QString> &id)
{
    // An id without a block here counts as none, so a column can be told of another day's event
    // and simply drops its own hover.
    const std::optional<QString> mine = id && block(*id) ? id : std::nullopt;
    if (mine == m_hovered) return false;
    // Looked up before m_hovered is overwritten, as restack needs the old block to put it back.
    EventBlock *was = m_hovered ? block(*m_hovered) : nullptr;
    m_hovered = mine;
    restack(was);
    return true;
}

bool DayColumn::shadowShown() const
{
    return m_shadow->isVisible();
}

QDateTime DayColumn::slotAt(int y) const
{
    // At a height of 960, y 505 gives 25.25, so slot 25, which is 12:30. Positions above or below
    // the column clamp to 0:00 and 23:30, and a column without height gives 0:00.
    const int halfHours = 48;
    const int slot =
        height() > 0 ? std::clamp(int(std::floor(double(y) * halfHours / height())), 0, halfHours - 1) : 0;
    // As a calendar file reads the wall clock: a half hour the clocks show twice is its first pass,
    // one that a clock change skips gives the moment after the gap.
    return ZonedWallClock::instant(m_day, QTime(slot / 2, slot % 2 * 30), m_zone);
}

QMenu *DayColumn::makeMenu(std::optional<int> y)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QDate day = m_day;
    // Fixed when the menu is made and captured by value, so new content arriving while the menu is
    // open does not change what its items act on.
    const QDateTime start = y ? slotAt(*y) : day.startOfDay(m_zone);
    QAction *add =
        menu->addAction(QIcon(QStringLiteral(":/icons/menu/plus.svg")), QString::fromLatin1(newEventTitle));
    connect(add, &QAction::triggered, this, [this, start] {
        if (m_hooks.add) m_hooks.add(start);
    });
    QAction *copy = menu->addAction(QIcon(QStringLiteral(":/icons/menu/doc.on.doc.svg")),
                                    QString::fromLatin1(copyDayTitle));
    connect(copy, &QAction::triggered, this, [this, day] {
        if (m_hooks.copyDay) m_hooks.copyDay(day);
    });
    return menu;
}

void DayColumn::contextMenuEvent(QContextMenuEvent *event)
{
    makeMenu(event->pos().y())->popup(event->globalPos());
    event->accept();
}

void DayColumn::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

void DayColumn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, 1, height()), Theme::line().resolve(palette()));
}

} // namespace tessel::calendar
