/*
 * Builds one day's timeline out of child widgets and keeps it current as time passes. The
 * constructor picks the slice of the day, splits the events around it, spreads the visible ones
 * over lanes and makes a button for each placed block. Layout, painting and the title getter each
 * work out a block's geometry again from its lane entry, the scale's width and the current time,
 * so no stored rectangle can go stale. The scale's pairs, m_blocks and m_placed share one order,
 * and an index means the same event in all three. A refresh compares a newly computed Shape with
 * the stored one before it touches anything.
 */
#include "menubar/panel/TimelineCard.h"

#include "calendar/shell/TesselCalendarPrefs.h"
#include "menubar/kit/FocusRing.h"
#include "menubar/kit/JoinOpener.h"
#include "menubar/kit/Theme.h"
#include "menubar/panel/MonthGridModel.h"
#include "menubar/panel/PanelActions.h"
#include "menubar/panel/PanelButton.h"
#include "menubar/panel/PanelCardBox.h"
#include "menubar/panel/PanelDayHeader.h"
#include "menubar/panel/PanelPaint.h"
#include "menubar/panel/PanelSymbols.h"
#include "platform/LocaleDates.h"

#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <optional>

namespace tessel::menubar {

namespace {
// The space above the scale; the first hour label reaches into it.
constexpr int timelineScaleTop = 8;

// One all-day row: the bar, the title and "All day".
class TimelineAllDayRow : public QWidget
{
public:
    TimelineAllDayRow(DayEvent e, QWidget *parent) : QWidget(parent), m_e(std::move(e))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(m_e.title);
    }
    QSize sizeHint() const override { return {330, 20}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme::Scheme scheme(*this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::hex(m_e.color, Theme::accent()));
        p.drawRoundedRect(QRectF(0, (height() - 16) / 2.0, 4, 16), 2, 2);
        const QFont allDayFont = PanelPaint::font(11);
        const QString allDay = TimelineCard::tr("All day");
        const qreal w = PanelPaint::textWidth(allDay, allDayFont) + 1;
        PanelPaint::line(p, QRectF(width() - w, 0, w, height()), allDay, allDayFont, Theme::ink2());
        // The title takes what the right-hand text leaves: in a row 330 wide with w at 40 it gets
        // 330 - 40 - 6 - 12 = 272 points. The clamp keeps a very narrow row from asking for a
        // negative width.
        PanelPaint::line(p, QRectF(12, 0, std::max<qreal>(0, width() - w - 6 - 12), height()),
                         m_e.title.isEmpty() ? TimelineCard::tr("Untitled") : m_e.title,
                         PanelPaint::font(12, QFont::Medium), Theme::ink());
    }

private:
    DayEvent m_e;
};

// The hour scale: labels and rules behind the blocks; the now marker lies on an overlay above them.
class TimelineScale : public QWidget
{
public:
    // The parameters are moved from before m_rows is computed, so the call reads the members.
    // Members are initialised in the order of their declaration, so m_rows has to stay declared
    // after the other three.
    TimelineScale(TimelineModel::Window w, QList<TimelineModel::Placed> placed, QDateTime now,
                  QWidget *parent)
        : QWidget(parent), m_w(std::move(w)), m_placed(std::move(placed)), m_now(std::move(now)),
          m_rows(TimelineModel::rows(m_placed, m_w, m_now))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The rows and 2 points below the last one.
        setFixedHeight(timelineScaleTop + int(std::ceil(m_rows * TimelineModel::hourHeight)) + 2);
    }
    [[nodiscard]] int rows() const { return m_rows; }
    // The same blocks at a later time (the card checked that the rows stay): they move in place.
    void setNow(const QDateTime &now)
    {
        // The time decides a block's past, live, near and showJoin flags; its place and size come
        // from the window, the lane and the width. The row count and the fixed height are not
        // computed again here.
        m_now = now;
        placeBlocks();
        update();
    }
    // Filled by the card after the scale is made. Until then placeBlocks() has nothing to place,
    // and the resize that comes with the layout puts the blocks in position.
    QList<std::pair<PanelButton *, PanelButton *>> blocks; // block, join (may be null), in placed order
    QWidget *overlay = nullptr;
    [[nodiscard]] qreal colW() const { return width() - TimelineModel::gutter; }

    void placeBlocks()
    {
        for (int i = 0; i < blocks.size() && i < m_placed.size(); ++i) {
            const TimelineModel::Block b = TimelineModel::block(m_placed.at(i), colW(), m_w, m_now);
            // TimelineModel::block() takes 2 points off the height, and the 1 added here centres
            // that gap. A block from 100 to 150 on the scale is 48 high and covers 109 to 157; one
            // that follows directly starts at 159.
            const QRect area(int(b.x), int(timelineScaleTop + b.top + 1), int(b.width),
                             int(std::ceil(b.height)));
            blocks[i].first->setGeometry(area);
            if (PanelButton *join = blocks[i].second) {
                // Never taller or wider than its block: on one too small it is left out.
                const QSize size = TimelineModel::joinSize(b, join->sizeHint().width()).toSize();
                // The block's painter and blockTitles() read this hidden state to decide whether
                // the title leaves room for the capsule, so it has to be settled here and not
                // while painting.
                join->setVisible(!size.isEmpty());
                if (size.isEmpty()) continue;
                const int top = b.compact ? std::max(0, int((b.height - size.height()) / 2)) : 0;
                // QRect::right() is x + width - 1, hence the + 1; the - 2 keeps the capsule off
                // the block's edge. In a block at x 40 and 100 wide, a capsule 28 wide starts at
                // 110 and ends at 138, 2 points before the edge at 140.
                join->setGeometry(area.right() + 1 - 2 - size.width(), area.top() + top, size.width(),
                                  size.height());
            }
        }
        // The overlay covers the whole scale, so the marker can use the same vertical coordinates
        // as the rules and blocks.
        if (overlay) overlay->setGeometry(rect());
    }

protected:
    void resizeEvent(QResizeEvent *) override { placeBlocks(); }
    void paintEvent(QPaintEvent *) override
    {
        const Theme::Scheme scheme(*this);
        QPainter p(this);
        const QFont labelFont = PanelPaint::font(10);
        for (int i = 0; i < m_rows; ++i) {
            // Rows advance in elapsed seconds, the measure TimelineModel::y() uses too, so rules
            // and blocks still agree on a day when the clocks change. The label is centred on its
            // rule: the first rule lies at 8 and its label spans 2 to 14.
            const qreal y = timelineScaleTop + i * TimelineModel::hourHeight;
            PanelPaint::line(p, QRectF(0, y - 6, 38, 12),
                             TimelineCard::hourLabel(m_w.start.addSecs(i * 3600)), labelFont, Theme::ink2(),
                             Qt::AlignRight | Qt::AlignVCenter);
            p.fillRect(QRectF(TimelineModel::gutter, y, colW(), 1), Theme::line());
        }
    }

private:
    TimelineModel::Window m_w;
    QList<TimelineModel::Placed> m_placed;
    QDateTime m_now;
    int m_rows;
};

// The now marker over the blocks; lets every click through.
class TimelineNowMarker : public QWidget
{
public:
    TimelineNowMarker(qreal y, QWidget *parent) : QWidget(parent), m_y(y)
    {
        // The marker is as large as the scale and lies on top, so without this it would take the
        // clicks meant for the blocks and capsules below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setY(qreal y)
    {
        if (y == m_y) return;
        m_y = y;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme::Scheme scheme(*this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal colW = width() - TimelineModel::gutter;
        p.fillRect(QRectF(42, m_y, colW + 4, 1.5), Theme::now());
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::now());
        // The dot is centred on the line's start and on its thickness: 38 + 4 = 42 across, and m_y
        // - 3.25 + 4 = m_y + 0.75 down, half of the line's 1.5.
        p.drawEllipse(QRectF(38, m_y - 3.25, 8, 8));
    }

private:
    qreal m_y;
};

// Measuring, painting and blockTitles() all take the font from here; with different fonts the
// measured line breaks would no longer match the painted ones.
QFont timelineBlockTitleFont()
{
    return PanelPaint::font(11.5, QFont::DemiBold);
}
QFont timelineBlockTimeFont()
{
    return PanelPaint::font(10.5);
}
QString timelineBlockTitle(const DayEvent &e)
{
    return e.title.isEmpty() ? TimelineCard::tr("Untitled") : e.title;
}

// Below this width a block's text moves closer to its edges.
constexpr qreal timelineNarrowText = 40;

// Where a block's title goes and in how many lines at most, and where its times go when they show, for
// the block `r` laid out as `g`, with its Join capsule beside them when `capsule`.
struct TimelineBlockText
{
    QRectF title;
    int maxLines = 1;
    // Unset on a block 30 points high or less, where the title stands alone.
    std::optional<QRectF> times;
};

// The rectangles are built from 0,0 and not from r's own corner, so r has to start at the origin,
// as a button's rect() does.
TimelineBlockText timelineBlockText(const QString &title, const TimelineModel::Block &g, const QRectF &r,
                                    bool capsule)
{
    // Room is kept for a capsule only where it shows; a narrow block (a lane of a crowded hour) gives its
    // text the gaps beside it too.
    qreal lead = 9;
    qreal trailing = capsule ? (g.wide ? 58 : 28) : 6;
    // A block 50 wide without a capsule leaves 50 - 9 - 6 = 35, under the limit, so its margins
    // become 6 and 2 and the text gets 42. With a capsule the trailing room stays, since the text
    // would run under it: 70 wide gives 70 - 9 - 28 = 33, then 36.
    if (r.width() - lead - trailing < timelineNarrowText) {
        lead = 6;
        if (!capsule) trailing = 2;
    }
    const qreal pad = g.compact ? 1 : 4;
    const qreal w = std::max<qreal>(0, r.width() - lead - trailing);
    const QFont tf = timelineBlockTitleFont();
    const bool showTimes = g.height > 30;
    // The 1 is the gap between title and times. It counts towards the total height here and is
    // taken off again when the times' rectangle is made.
    const qreal timesH = showTimes ? 1 + PanelPaint::lineHeight(timelineBlockTimeFont()) : 0;
    // Two title lines only where the times still fit under them.
    const int maxLines =
        g.height > 34 && 2 * PanelPaint::lineHeight(tf) + timesH + 2 * pad <= r.height() ? 2 : 1;
    // This is the height of the lines the title really needs, so the times move up under a title
    // that fits on one line even where two are allowed.
    const qreal titleH = PanelPaint::linesHeight(title, tf, w, maxLines);
    // A compact block, under 32 points high, centres its text instead of starting at the padding.
    // Between 30 and 32 the times show as well, and title and times are centred as one group.
    const qreal top = g.compact ? (r.height() - titleH - timesH) / 2 : pad;
    TimelineBlockText out{QRectF(lead, top, w, titleH), maxLines, std::nullopt};
    if (showTimes) out.times = QRectF(lead, top + titleH + 1, w, timesH - 1);
    return out;
}

// A live block the person joined in this run: its capsule reads "Rejoin". Asked when the card is made
// (the card's shape holds it, so a change makes the card again), never while painting.
bool timelineRejoin(const TimelineModel::Block &g, const DayEvent &e)
{
    return g.live && e.join && JoinOpener::joined(*e.join, e.start);
}
} // namespace

TimelineCard::TimelineCard(const QDateTime &day, const QString &title, const QList<DayEvent> &allDay,
                           const QList<DayEvent> &events, const QDateTime &now, std::function<void()> close,
                           QWidget *parent)
    : QWidget(parent), m_day(day), m_now(now)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const bool isToday = MonthGridModel::sameDay(day, now);
    // This is the shape refresh() compares against later. The window is taken from it so that the
    // card and its shape cannot disagree about the slice.
    m_shape = shapeOf(day, title, allDay, events, now);
    m_window = m_shape.window;
    m_split = TimelineModel::split(events, m_window);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(
        new PanelDayHeader(title, isToday ? calendar::TesselCalendarPrefs::weatherToday() : std::nullopt,
                           PanelDayHeader::textHeight(), this));
    // m_texts promises the order on screen, so each text is appended at the point where its widget
    // joins the layout.
    m_texts.append(title);

    auto *box = new PanelCardBox(this);
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(10, 10, 10, 10);
    rows->setSpacing(4);
    // The limit of two has to match the one in shapeOf(); if more rows were shown here, a change
    // in the extra ones would not make refresh() return false.
    for (int i = 0; i < std::min<qsizetype>(2, allDay.size()); ++i) {
        rows->addWidget(new TimelineAllDayRow(allDay.at(i), box));
        m_texts.append(allDay.at(i).title.isEmpty() ? tr("Untitled") : allDay.at(i).title);
    }
    if (m_split.earlier > 0) {
        const QString text = QString::number(m_split.earlier) + QStringLiteral(" earlier today");
        rows->addWidget(moreLine(text, close));
    }

    TimelineModel::LeftOut crowded;
    // Only events that touch the slice compete for lanes. The result is ordered by start, and
    // those that found no lane come back as the two counts in crowded.
    const QList<TimelineModel::Placed> placed = TimelineModel::lanes(m_split.visible, m_window, &crowded);
    m_placed = placed;
    auto *scale = new TimelineScale(m_window, placed, now, box);
    m_scale = scale;
    m_hourRows = scale->rows();
    for (const TimelineModel::Placed &pl : placed) {
        const DayEvent e = pl.e;
        // The block's Join capsule, once made: the title keeps room for it while it shows.
        auto capsule = std::make_shared<QPointer<PanelButton>>();
        // The painter is created before the block's capsule exists, so it shares a holder that is
        // filled further down. The QPointer inside turns null if the capsule is destroyed, and
        // stays null on a block without one.
        auto *blockButton = new PanelButton(
            QSize(40, 20),
            [this, pl, scale, capsule](QPainter &p, const PanelButton &b) {
                // Worked out at paint time from the card's current m_now, so a refresh needs no
                // more than a repaint to dim a block that has ended or outline one that is near.
                const TimelineModel::Block g = TimelineModel::block(pl, scale->colW(), m_window, m_now);
                const QColor c = Theme::hex(pl.e.color, Theme::accent());
                const QRectF r = QRectF(b.rect());
                p.setOpacity(g.past ? 0.5 : 1.0);
                QPainterPath shape;
                shape.addRoundedRect(r, 6, 6);
                // The colour bar is a plain rectangle; the clip cuts its corners to the block's
                // rounded outline.
                p.setClipPath(shape);
                p.fillPath(shape, PanelPaint::withAlpha(c, 0.16));
                p.fillRect(QRectF(0, 0, 3, r.height()), c);
                // The near meeting's outline stands inside the focus ring, not under it.
                if (g.near)
                    PanelPaint::roundRect(p, FocusRing::faceInside(b, r), 6, Qt::transparent, Theme::accent(),
                                          1.5);
                const QString text = timelineBlockTitle(pl.e);
                const TimelineBlockText t =
                    timelineBlockText(text, g, r, *capsule && !(*capsule)->isHidden());
                PanelPaint::lines(p, t.title, text, timelineBlockTitleFont(), Theme::ink(), t.maxLines);
                if (t.times)
                    PanelPaint::line(p, *t.times, blockTimes(pl.e), timelineBlockTimeFont(), Theme::ink2());
            },
            [e, close] { PanelActions::openInTessel(e, close); }, scale);
        blockButton->setText(e.title);
        blockButton->setAccessibleName(e.title);
        blockButton->setAccessibleDescription(tr("Opens it in Tessel Calendar"));
        m_blocks.append(blockButton);
        PanelButton *joinButton = nullptr;
        // The flags read from this geometry, showJoin and live, do not depend on the width. What
        // does depend on it is settled in the second loop below.
        const TimelineModel::Block g = TimelineModel::block(pl, 330 - TimelineModel::gutter, m_window, now);
        if (g.showJoin) {
            // showJoin is set only when the event has a link, so the optional holds a value here.
            const JoinLink link = *e.join;
            const QString word = timelineRejoin(g, e) ? tr("Rejoin") : tr("Join");
            joinButton = new PanelButton(
                QSize(28, 28),
                [this, pl, scale, word](QPainter &p, const PanelButton &b) {
                    const TimelineModel::Block gg = TimelineModel::block(pl, scale->colW(), m_window, m_now);
                    // 4 points of margin, less on a capsule that its block made lower.
                    const qreal inset = std::clamp((b.height() - 14) / 2.0, 1.0, 4.0);
                    // A capsule 28 high gives (28 - 14) / 2 = 7, clamped to 4, and a face 20 high.
                    // At 18 the inset is 2 and the face 14; at 15 it stops at 1 and the face is
                    // 13.
                    const QRectF face = QRectF(b.rect()).adjusted(4, inset, -4, -inset);
                    const QColor fill = gg.near ? Theme::accent() : Theme::accentSoft();
                    const QColor ink = gg.near ? Theme::onAccent() : Theme::accentInk();
                    p.setPen(Qt::NoPen);
                    p.setBrush(fill);
                    p.drawRoundedRect(face, face.height() / 2, face.height() / 2);
                    if (gg.wide)
                        PanelPaint::line(p, face, word, PanelPaint::font(11, QFont::DemiBold), ink,
                                         Qt::AlignCenter);
                    else
                        PanelSymbols::draw(p, QStringLiteral("video.fill"), face, 11, ink);
                },
                [e, close] { PanelActions::join(e, close); }, scale);
            joinButton->setToolTip(QStringLiteral("Join on ") + link.name);
            joinButton->setAccessibleName(QStringLiteral("Join ") + e.title + QStringLiteral(" on ") +
                                          link.name);
            // Blocks without a capsule add nothing here, so an index into m_joins is not an index
            // into m_blocks. The pair below keeps that link, with null for no capsule.
            m_joins.append(joinButton);
            *capsule = joinButton;
        }
        scale->blocks.append(std::make_pair(blockButton, joinButton));
    }
    // The join capsules' size depends on the lane width, known once the scale has its width.
    const qreal colW = 352 - 20 - TimelineModel::gutter;
    // The 20 taken off the card's 352 points is the box's left and right margin. A word 24 wide
    // makes a capsule of 24 + 18 + 8 = 50, of which the painter's side margins of 4 leave a face
    // of 42. placeBlocks() later hides a capsule whose block is less than 12 points wider than it.
    for (int i = 0; i < scale->blocks.size(); ++i) {
        if (PanelButton *join = scale->blocks[i].second) {
            const TimelineModel::Block g = TimelineModel::block(placed.at(i), colW, m_window, now);
            const QString word = timelineRejoin(g, placed.at(i).e) ? tr("Rejoin") : tr("Join");
            const int w =
                g.wide ? int(std::ceil(PanelPaint::textWidth(word, PanelPaint::font(11, QFont::DemiBold)))) +
                             18 + 8
                       : 28;
            join->setHint(QSize(w, 28));
            join->setText(g.wide ? word : QString());
        }
    }
    // The marker is made here or not at all. When the time enters or leaves the slice, the shape's
    // marker flag changes, refresh() returns false and a new card is needed.
    if (showsNowMarker()) {
        scale->overlay = new TimelineNowMarker(timelineScaleTop + TimelineModel::y(now, m_window), scale);
        scale->overlay->raise();
    }
    rows->addWidget(scale);
    if (crowded.atSameTime > 0)
        rows->addWidget(
            moreLine(QString::number(crowded.atSameTime) + QStringLiteral(" more at the same time"), close));
    if (crowded.closeBy > 0)
        rows->addWidget(
            moreLine(QString::number(crowded.closeBy) + QStringLiteral(" more too close together"), close));

    // The test looks at the slice, not the whole day: with two events after today's slice the
    // sentence appears and "2 later" follows it. An all-day event is enough to leave it out.
    if (m_split.visible.isEmpty() && allDay.isEmpty()) {
        const QString sentence =
            isToday ? tr("Nothing else in the next few hours.") : tr("Nothing on the calendar.");
        auto *label = new QLabel(sentence, box);
        label->setTextFormat(Qt::PlainText);
        label->setFont(PanelPaint::font(12));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Theme::ink2());
        label->setPalette(palette);
        rows->addWidget(label);
        m_texts.append(sentence);
    }
    if (m_split.later > 0)
        rows->addWidget(moreLine(QString::number(m_split.later) + QStringLiteral(" later"), close));
    column->addWidget(box);
}

// Gathers whatever decides which widgets exist and how they are laid out, by the same steps as the
// constructor. A new input to the layout has to be added here too, or refresh() would keep a card
// that no longer fits. The time itself is left out, since it alone should not force a new card.
TimelineCard::Shape TimelineCard::shapeOf(const QDateTime &day, const QString &title,
                                          const QList<DayEvent> &allDay, const QList<DayEvent> &events,
                                          const QDateTime &now)
{
    Shape shape;
    shape.day = day;
    shape.title = title;
    shape.today = MonthGridModel::sameDay(day, now);
    shape.allDay = allDay.mid(0, 2);
    shape.anyAllDay = !allDay.isEmpty();
    shape.window = TimelineModel::window(day, events, now);
    const TimelineModel::Split split = TimelineModel::split(events, shape.window);
    shape.visible = split.visible;
    shape.earlier = split.earlier;
    shape.later = split.later;
    TimelineModel::LeftOut crowded;
    const QList<TimelineModel::Placed> placed = TimelineModel::lanes(split.visible, shape.window, &crowded);
    shape.crowded = crowded.atSameTime;
    shape.closeBy = crowded.closeBy;
    shape.rows = TimelineModel::rows(placed, shape.window, now);
    // The same strict test as showsNowMarker(): at the exact start or end of the slice there is no
    // marker.
    shape.marker = shape.today && now > shape.window.start && now < shape.window.end;
    // Which blocks carry a Join capsule, and its word, as the card measured them when it was made.
    for (const TimelineModel::Placed &pl : placed) {
        const TimelineModel::Block g =
            TimelineModel::block(pl, 330 - TimelineModel::gutter, shape.window, now);
        const TimelineModel::Block wide =
            TimelineModel::block(pl, 352 - 20 - TimelineModel::gutter, shape.window, now);
        // 0 is no capsule, 1 a symbol, 2 "Rejoin" and 3 "Join". A symbol capsule does not paint
        // its word, so joining from a narrow block keeps the 1. When a linked event ends its entry
        // drops to 0, and the card is made again without the capsule.
        shape.joins.append(!g.showJoin ? 0 : !wide.wide ? 1 : timelineRejoin(wide, pl.e) ? 2 : 3);
    }
    return shape;
}

bool TimelineCard::refresh(const QDateTime &day, const QString &title, const QList<DayEvent> &allDay,
                           const QList<DayEvent> &events, const QDateTime &now)
{
    if (!(shapeOf(day, title, allDay, events, now) == m_shape)) return false;
    // Set before the repaints below, because the block and capsule painters read this member. The
    // scale keeps a copy of its own for placing, updated by setNow().
    m_now = now;
    auto *scale = static_cast<TimelineScale *>(m_scale);
    scale->setNow(now);
    // The cast holds because the constructor stores no other type in overlay; it is null on a card
    // made without a marker.
    if (auto *marker = static_cast<TimelineNowMarker *>(scale->overlay))
        marker->setY(timelineScaleTop + TimelineModel::y(now, m_window));
    for (PanelButton *button : std::as_const(m_blocks))
        button->update();
    for (PanelButton *button : std::as_const(m_joins))
        button->update();
    return true;
}

// Also records the button and its text, so it has to be called at the point where the line goes
// into the layout. The button starts as a child of the card, and adding it to the box's layout
// moves it under the box.
PanelButton *TimelineCard::moreLine(const QString &text, std::function<void()> close)
{
    const QString full = text + QStringLiteral(" · open Tessel Calendar");
    auto *button = new PanelButton(
        QSize(330, 28),
        [full](QPainter &p, const PanelButton &b) {
            PanelPaint::line(p, QRectF(b.rect()), full, PanelPaint::font(11.5), Theme::accentInk());
        },
        [close] {
            // Calling an empty std::function throws, hence the check.
            if (close) close();
            PanelActions::openCalendar();
        },
        this);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setText(full);
    m_more.append(button);
    m_texts.append(full);
    return button;
}

QStringList TimelineCard::blockTitles() const
{
    const auto *scale = static_cast<const TimelineScale *>(m_scale);
    QStringList out;
    for (int i = 0; i < m_blocks.size() && i < m_placed.size(); ++i) {
        const TimelineModel::Placed &pl = m_placed.at(i);
        const TimelineModel::Block g = TimelineModel::block(pl, scale->colW(), m_window, m_now);
        const QString text = timelineBlockTitle(pl.e);
        // isHidden() tells whether the capsule itself was hidden. isVisible() would also be false
        // while the card is not on screen, and the titles would then be measured without the
        // capsule's room.
        const PanelButton *join = scale->blocks.at(i).second;
        const TimelineBlockText t =
            timelineBlockText(text, g, QRectF(m_blocks.at(i)->rect()), join && !join->isHidden());
        out.append(PanelPaint::wrapped(text, timelineBlockTitleFont(), t.title.width(), t.maxLines)
                       .join(QLatin1Char('\n')));
    }
    return out;
}

bool TimelineCard::showsNowMarker() const
{
    return MonthGridModel::sameDay(m_day, m_now) && m_now > m_window.start && m_now < m_window.end;
}

QString TimelineCard::hourLabel(const QDateTime &when)
{
    // Follows the locale's hour style, unlike blockTimes(), which keeps to a 12-hour clock.
    return LocaleDates::formatSkeleton(when, QStringLiteral("j"), QTimeZone::systemTimeZone(), QLocale());
}

QString TimelineCard::blockTimes(const DayEvent &e)
{
    // Qt's "h" counts 0 to 23 unless the pattern has a marker: the 12-hour hour is made here.
    const auto clock = [](const QDateTime &when) {
        const QTime t = when.toLocalTime().time();
        // Hours 0 and 12 both leave 0 and read as 12: 0:05 becomes "12:05", and 13:07 becomes
        // "1:07" with the minutes padded to two digits.
        const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
        return QStringLiteral("%1:%2").arg(hour).arg(t.minute(), 2, 10, QLatin1Char('0'));
    };
    return clock(e.start) + QStringLiteral(" to ") + clock(e.end);
}

} // namespace tessel::menubar
