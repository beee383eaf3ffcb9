/*
 * Turns the state's days into one flat run of rows in a scroll area, with widgets made only for
 * the rows near the view. `rebuild` flattens the days into items, keeps the widgets whose item is
 * unchanged and gives each row a measured or estimated height. `recomputeTops` turns heights into
 * positions; `layoutRows` then makes, measures, places and drops widgets, and `report` tells the
 * state what is in sight. Tops and heights run parallel to the items, so they must be renewed
 * together. An anchor row read before heights change keeps the view steady, and `m_laying` marks
 * the list's own scroll bar changes so that they start no second layout.
 */
#include "calendar/home/AgendaList.h"

#include "calendar/home/BannerButton.h"
#include "calendar/home/BannerStrip.h"
#include "calendar/home/DayHeader.h"
#include "calendar/home/EmptyDay.h"
#include "calendar/home/EventRow.h"
#include "calendar/home/HomeState.h"
#include "calendar/home/NowLine.h"
#include "calendar/look/Theme.h"
#include "calendar/rules/UnshownStarts.h"
#include "calendar/shell/MoreButton.h"
#include "calendar/understanding/DuplicatesCard.h"
#include "calendar/weather/WeatherOffer.h"
#include "platform/Spring.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
// Measuring can change heights and so bring other rows near the view. The layout repeats until
// nothing moves, but no more often than this, so rows that keep changing height cannot hold it in
// a loop.
constexpr int agendaLayoutPasses = 4;
constexpr int agendaEmptyEstimate = 80;
constexpr int agendaBannerEstimate = 40;

// Ids key the index, the widgets and the measured heights alike, so each kind of row puts its own
// prefix before the day's key.
const QString agendaSpacerID = QStringLiteral("spacer");
const QString agendaBannersPrefix = QStringLiteral("ban|");
const QString agendaMorePrefix = QStringLiteral("more|");
} // namespace

// The offer, the duplicates card and the spacer are no targets, so `report` passes over them even
// when they fill the view.
bool AgendaList::Item::target() const
{
    return kind == Kind::header || kind == Kind::banners || kind == Kind::more || kind == Kind::event ||
           kind == Kind::now || kind == Kind::empty;
}

// Each item holds its day's index in `days`, so the items are valid only beside the very list they
// were made from; `rebuild` replaces both together.
QList<AgendaList::Item> AgendaList::items(const QList<AgendaDay> &days, const QSet<QString> &open)
{
    const auto row = [](Item::Kind kind, const QString &id, int day) {
        Item item;
        item.kind = kind;
        item.id = id;
        item.day = day;
        return item;
    };
    QList<Item> out;
    // One for the spacer, and four a day for the header, the offer, the duplicates card and a
    // banner strip. It only sizes the reservation: further strips or a "more" row let the list
    // grow.
    qsizetype count = 1;
    for (const AgendaDay &day : days)
        count += day.rows.size() + 4;
    out.reserve(count);
    for (int d = 0; d < days.size(); ++d) {
        const AgendaDay &day = days[d];
        Item header = row(Item::Kind::header, HomeState::dayID(day.key), d);
        header.today = day.isToday;
        out.append(header);
        if (day.isToday) {
            out.append(row(Item::Kind::offer, QStringLiteral("offer|") + day.key, d));
            out.append(row(Item::Kind::duplicates, QStringLiteral("dupes|") + day.key, d));
        }
        const qsizetype bannerCount = day.banners.size();
        // A folded day gives up one more banner to make room for the "more" row, so that row
        // always stands for at least two. With a fold of 4, say, 4 banners all show, while 5 show
        // 3 and leave 2 out.
        const bool folded = bannerCount > bannerFold && !open.contains(day.key);
        const qsizetype shown = folded ? bannerFold - 1 : bannerCount;
        for (qsizetype from = 0; from < shown; from += bannerChunk) {
            // The first strip keeps the day's own id; the ones after it add where they start.
            QString id = agendaBannersPrefix + day.key;
            if (from > 0) id += QLatin1Char('|') + QString::number(from);
            Item banners = row(Item::Kind::banners, id, d);
            // The last strip takes what is left: 7 shown banners in chunks of 3, for example, give
            // strips of 3, 3 and 1, starting at 0, 3 and 6.
            banners.banners = day.banners.mid(from, std::min<qsizetype>(bannerChunk, shown - from));
            out.append(banners);
        }
        if (folded) {
            Item more = row(Item::Kind::more, agendaMorePrefix + day.key, d);
            more.more = bannerCount - shown;
            out.append(more);
        }
        // All of the day's events are added before the first is asked about, so each answer is
        // drawn from the whole day and not just from the rows above.
        UnshownStarts unshown(day.day.date());
        for (const AgendaDay::Row &entry : day.rows)
            if (entry.kind == AgendaDay::Row::Kind::event) unshown.add(entry.occurrence());
        for (const AgendaDay::Row &entry : day.rows) {
            switch (entry.kind) {
            case AgendaDay::Row::Kind::event: {
                Item event = row(Item::Kind::event, entry.occurrence().id, d);
                event.event = entry.item;
                event.unshown = unshown.told(entry.occurrence());
                out.append(std::move(event));
                break;
            }
            case AgendaDay::Row::Kind::now:
                // This id carries no day key, so `scrollTo` can aim at the now row without knowing
                // which day holds it.
                out.append(row(Item::Kind::now, AgendaDay::nowID, d));
                break;
            case AgendaDay::Row::Kind::empty:
                out.append(row(Item::Kind::empty, QStringLiteral("empty|") + day.key, d));
                break;
            }
        }
    }
    // The spacer belongs to no day, hence -1, which `make` checks before it looks up a day.
    // Without days there is no spacer either, so an empty item list means there is nothing to
    // show.
    if (!out.isEmpty()) out.append(row(Item::Kind::spacer, agendaSpacerID, -1));
    return out;
}

AgendaList::AgendaList(HomeState &state, QWidget *parent)
    : QAbstractScrollArea(parent), m_state(state), m_spring(new Spring(this)), m_refresh(new QLabel(this))
{
    setObjectName(QStringLiteral("AgendaList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // No Tab stop of its own, where it would draw nothing: Tab goes to its rows' controls, which hand
    // the list its keys (`AgendaFocus`).
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setAutoFillBackground(false);
    // Touches and the rows' layout requests arrive at the viewport, not at the list, so they are
    // caught in `eventFilter`.
    viewport()->installEventFilter(this);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    verticalScrollBar()->setSingleStep(40);

    m_refresh->setText(QStringLiteral("Updating…"));
    m_refresh->setAlignment(Qt::AlignCenter);
    m_refresh->setFont(Theme::font(Theme::TextStyle::footnote, QFont::DemiBold));
    m_refresh->hide();

    // Only what the person does moves the scroll bar through an action; the list's own scrolls set
    // its value.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] {
        // A running spring, a followed target or a held opening place would each pull the view
        // back against the person's own scroll, so all three end here.
        m_spring->stop();
        m_following.reset();
        m_opening.reset();
        m_state.interacting();
    });
    connect(&m_state, &HomeState::daysChanged, this, &AgendaList::rebuild);
    connect(&m_state, &HomeState::scrollRequested, this, &AgendaList::scrollTo);
    rebuild();
}

AgendaList::~AgendaList() = default;

int AgendaList::offset() const
{
    return verticalScrollBar()->value();
}

int AgendaList::indexOf(const QString &id) const
{
    return m_index.value(id, -1);
}

// Needs tops in ascending order. With tops 0, 36 and 100, a `y` of 50 finds the row at 36. The
// result may still end short of `y`, so callers check its bottom, and it is 0 when there are no
// rows.
int AgendaList::firstFrom(int y) const
{
    // The rows stand top to bottom without gaps: the one before the first that starts at or below `y`
    // is the first that may reach `y`.
    const auto at = std::lower_bound(m_tops.cbegin(), m_tops.cend(), y);
    return std::max(0, int(at - m_tops.cbegin()) - 1);
}

// The widgets are kept by id, which says nothing of their place, so they are sorted by item index.
// The Tab order is built from this result.
QList<QWidget *> AgendaList::madeRows() const
{
    QList<std::pair<int, QWidget *>> made;
    made.reserve(m_widgets.size());
    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it)
        made.append({indexOf(it.key()), it.value()});
    std::sort(made.begin(), made.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QWidget *> out;
    out.reserve(made.size());
    for (const auto &row : std::as_const(made))
        out.append(row.second);
    return out;
}

// The top is in content coordinates, not the viewport's, and may shift while rows above it still
// stand at estimated heights.
std::optional<int> AgendaList::rowTop(const QString &id) const
{
    const int index = indexOf(id);
    if (index < 0) return std::nullopt;
    return m_tops[index];
}

// Null for a row that is not made at the moment. The list may delete the widget at its next layout
// or rebuild, so callers should not keep the pointer.
QWidget *AgendaList::rowWidget(const QString &id) const
{
    return m_widgets.value(id);
}

int AgendaList::contentHeight() const
{
    if (m_items.isEmpty()) return 0;
    return m_tops.last() + m_heights.last();
}

// Stands in for a row's height until its widget has been measured. A wrong guess costs only a
// correction, since the layout holds the anchor row in place when real heights arrive.
int AgendaList::estimate(const Item &item) const
{
    switch (item.kind) {
    case Item::Kind::header:
        return headerEstimate;
    case Item::Kind::offer:
    case Item::Kind::duplicates:
        // These two may turn out to show nothing, so no room is kept for them beforehand.
        return 0;
    case Item::Kind::banners: {
        const int n = std::max(1, int(item.banners.size()));
        // Spacing stands between banners only: three take 3 × 40, two spacings and the bottom
        // padding.
        return n * agendaBannerEstimate + (n - 1) * BannerStrip::spacing + BannerStrip::padBottom;
    }
    case Item::Kind::more:
        return MoreButton::lineHeight + BannerStrip::padBottom;
    case Item::Kind::event:
        return eventEstimate;
    case Item::Kind::now:
        return nowEstimate;
    case Item::Kind::empty:
        return agendaEmptyEstimate;
    case Item::Kind::spacer:
        return std::max(viewport()->height(), spacerMin);
    }
    return 0;
}

int AgendaList::measure(QWidget *widget, const Item &item) const
{
    if (item.kind == Item::Kind::spacer) return std::max(viewport()->height(), spacerMin);
    if (!widget) return estimate(item);
    // A child widget that was never shown also counts as hidden. The attribute tells a row that
    // was hidden on purpose, which takes no room, from a new one that still has to be measured.
    if (widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->isHidden()) return 0;
    const int width = viewport()->width();
    const int height =
        widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    // The duplicates card stands 4 points clear of its neighbours, when it shows anything.
    if (item.kind == Item::Kind::duplicates && height > 0) return height + 2 * duplicatesPad;
    return height;
}

// Running sums of the heights: 36, 0 and 80 give tops 0, 36 and 36 and a content height of 116.
// `m_heights` must already have one entry for each item.
void AgendaList::recomputeTops()
{
    m_tops.resize(m_items.size());
    int y = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        // At least as tall as the view, so that even the last day's rows can scroll up to its top.
        // It follows the viewport's height, so it is set afresh here and never kept among the
        // measured heights.
        if (m_items[i].kind == Item::Kind::spacer) m_heights[i] = std::max(viewport()->height(), spacerMin);
        m_tops[i] = y;
        y += m_heights[i];
    }
    QScrollBar *bar = verticalScrollBar();
    // A smaller range can clamp the scroll value and so report a scroll; the flag keeps that from
    // laying out rows halfway. The old value is put back because `layoutRows` calls this with the
    // flag already set.
    const bool was = m_laying;
    m_laying = true;
    bar->setRange(0, std::max(0, y - viewport()->height()));
    bar->setPageStep(std::max(1, viewport()->height()));
    m_laying = was;
}

// The widget is a child of the viewport and stays unshown until `layoutRows` has placed it. Gives
// null for the spacer, which is only empty room.
QWidget *AgendaList::make(const Item &item)
{
    const AgendaDay day = item.day >= 0 ? m_days[item.day] : AgendaDay{};
    HomeState &state = m_state;
    QWidget *widget = nullptr;
    switch (item.kind) {
    case Item::Kind::header:
        widget = new DayHeader(
            day, [&state](const QDateTime &date) { state.setWeatherDay(HomeState::WeatherPick{date}); },
            viewport());
        break;
    case Item::Kind::offer:
        widget = new WeatherOffer([&state] { state.setWeatherPrimer(true); }, viewport());
        break;
    case Item::Kind::duplicates:
        widget = new DuplicatesCard(false, viewport());
        break;
    case Item::Kind::banners:
        widget = new BannerStrip(
            item.banners, day.day, [&state](const Occurrence &o) { state.openEvent(o); }, viewport());
        break;
    case Item::Kind::more: {
        auto *line = new QWidget(viewport());
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(BannerStrip::padX - 4, 0, BannerStrip::padX, BannerStrip::padBottom);
        auto *more = new MoreButton(item.more, line);
        row->addWidget(more);
        row->addStretch(1);
        // The row goes when the day opens: it is let go on a later turn, not inside its own click.
        connect(more, &QAbstractButton::clicked, this, [this, more, key = day.key] {
            // Read now, because opening the day deletes this button and its focus with it;
            // `openDay` then passes the focus on to a banner.
            const bool focused = more->hasFocus();
            QMetaObject::invokeMethod(
                this, [this, key, focused] { openDay(key, focused); }, Qt::QueuedConnection);
        });
        widget = line;
        break;
    }
    case Item::Kind::event: {
        auto *row = new EventRow(item.occurrence(), true, item.unshown, viewport());
        // The closure needs a copy of its own: `item` refers into the item list, which a rebuild
        // replaces while this row may live on.
        const Occurrence o = item.occurrence();
        connect(row, &EventRow::tapped, this, [&state, o] { state.openEvent(o); });
        widget = row;
        break;
    }
    case Item::Kind::now:
        widget = new NowLine(viewport());
        break;
    case Item::Kind::empty: {
        const QDateTime date = day.day;
        widget = new EmptyDay(
            date,
            [&state, date] {
                state.setAdding(HomeState::AddTarget{date, QString()});
            },
            viewport());
        break;
    }
    case Item::Kind::spacer:
        return nullptr;
    }
    return widget;
}

// Gives a row and its distance from the view's top, to be restored once heights have changed. With
// the view at 50, a row at 36 that is 64 tall gives -14. The target of a running scroll goes first
// even when out of view, so measuring rows above does not push it away. Nothing is given when only
// the spacer is in view.
std::optional<std::pair<QString, int>> AgendaList::anchorRow() const
{
    const int offset = verticalScrollBar()->value();
    if (m_following) {
        const int index = indexOf(m_following->id);
        if (index >= 0) return std::make_pair(m_following->id, m_tops[index] - offset);
    }
    for (int i = firstFrom(offset); i < m_items.size(); ++i) {
        if (m_items[i].kind == Item::Kind::spacer) break;
        if (m_tops[i] + m_heights[i] > offset) return std::make_pair(m_items[i].id, m_tops[i] - offset);
    }
    return std::nullopt;
}

// Scrolls without a layout, so the caller must see to `layoutRows` afterwards. The scroll bar
// clamps the value to its range.
void AgendaList::setOffset(int offset)
{
    const bool was = m_laying;
    m_laying = true;
    verticalScrollBar()->setValue(offset);
    m_laying = was;
}

// Undoes the shift since `anchorRow`: a row that stood at -14 and now has its top at 90 puts the
// view at 104. If the row is gone, the view stays where it is.
void AgendaList::holdAnchor(const std::optional<std::pair<QString, int>> &anchor)
{
    if (!anchor) return;
    const int index = indexOf(anchor->first);
    if (index < 0) return;
    setOffset(m_tops[index] - anchor->second);
}

void AgendaList::rebuild()
{
    // A layout under way holds references into the items and widgets that would be replaced here,
    // so the rebuild waits for a later turn.
    if (m_laying) {
        QMetaObject::invokeMethod(this, &AgendaList::rebuild, Qt::QueuedConnection);
        return;
    }
    // Must be read while the items and tops are still the old ones.
    const std::optional<std::pair<QString, int>> anchor = anchorRow();
    m_days = m_state.days();
    // Days no longer in the list are forgotten, so one that comes back is folded again.
    QSet<QString> open;
    for (const AgendaDay &day : std::as_const(m_days)) {
        if (m_openDays.contains(day.key)) open.insert(day.key);
    }
    m_openDays = open;
    const QList<Item> next = items(m_days, m_openDays);
    QHash<QString, const Item *> byID;
    for (const Item &item : next)
        byID.insert(item.id, &item);
    for (auto it = m_widgets.begin(); it != m_widgets.end();) {
        const Item *now = byID.value(it.key());
        // A widget stays only if its item equals the one it was made from, which preserves its
        // focus and inner state. Otherwise it is deleted at once along with its measured height,
        // so a row must not cause a rebuild from inside its own signal.
        const bool same = now && *now == m_made.value(it.key());
        if (!same) {
            delete it.value();
            m_made.remove(it.key());
            m_measured.remove(it.key());
            it = m_widgets.erase(it);
        } else {
            ++it;
        }
    }
    m_items = next;
    m_index.clear();
    m_index.reserve(m_items.size());
    for (int i = 0; i < m_items.size(); ++i) {
        // Should an id occur twice, lookups and scrolls go to its first row.
        if (!m_index.contains(m_items[i].id)) m_index.insert(m_items[i].id, i);
    }
    m_heights.resize(m_items.size());
    const int width = viewport()->width();
    for (int i = 0; i < m_items.size(); ++i) {
        const auto cached = m_measured.constFind(m_items[i].id);
        m_heights[i] =
            (cached != m_measured.cend() && cached->first == width) ? cached->second : estimate(m_items[i]);
    }
    // A header that left the list is dropped here, so it counts as newly appeared if its day
    // returns.
    QSet<QString> headers;
    for (const QString &id : std::as_const(m_headersInView)) {
        if (byID.contains(id)) headers.insert(id);
    }
    m_headersInView = headers;
    // The order matters: positions come from the new heights, the place from the positions, and
    // only then are the rows around that place made. A waiting scroll comes last, when its target
    // can be found.
    recomputeTops();
    keepPlace(anchor);
    layoutRows();
    applyPending();
}

// Works in two stages. The passes make and measure the rows near the view until their heights
// settle; then those rows are placed and the distant widgets dropped. A call from inside a layout
// returns at once.
void AgendaList::layoutRows()
{
    if (m_laying) return;
    m_laying = true;
    const int width = viewport()->width();
    const int viewHeight = viewport()->height();
    // Rows are made ahead by half a view and at least 200: a view of 900 reaches 450 beyond each
    // edge, one of 300 reaches 200.
    const int margin = std::max(200, viewHeight / 2);
    boundCard();
    for (int pass = 0; pass < agendaLayoutPasses; ++pass) {
        const std::optional<std::pair<QString, int>> anchor = anchorRow();
        const int offset = verticalScrollBar()->value();
        bool moved = false;
        for (int i = firstFrom(offset - margin); i < m_items.size(); ++i) {
            const Item &item = m_items[i];
            if (m_tops[i] > offset + viewHeight + margin) break;
            if (m_tops[i] + m_heights[i] < offset - margin) continue;
            if (item.kind == Item::Kind::spacer) continue;
            QWidget *widget = m_widgets.value(item.id);
            if (!widget) {
                widget = make(item);
                if (!widget) continue;
                m_widgets.insert(item.id, widget);
                m_made.insert(item.id, item);
                // The new card needs its height bound before it is measured just below.
                if (item.kind == Item::Kind::duplicates) boundCard();
            }
            // A height holds only for the width it was measured at, so a new width has each row
            // measured again when it comes near.
            const auto cached = m_measured.constFind(item.id);
            int height = 0;
            if (cached != m_measured.cend() && cached->first == width) {
                height = cached->second;
            } else {
                height = measure(widget, item);
                m_measured.insert(item.id, {width, height});
            }
            if (height != m_heights[i]) {
                m_heights[i] = height;
                moved = true;
            }
        }
        if (!moved) break;
        // During the pass the tops still reflect the old heights. They are renewed once at its
        // end, and the anchor read at its start is put back before the next pass looks for rows
        // near the view.
        recomputeTops();
        keepPlace(anchor);
    }
    // Read again, since keeping the place may have moved the view during the passes.
    const int offset = verticalScrollBar()->value();
    QSet<QString> near;
    for (int i = firstFrom(offset - margin); i < m_items.size(); ++i) {
        if (m_tops[i] > offset + viewHeight + margin) break;
        if (m_tops[i] + m_heights[i] < offset - margin) continue;
        QWidget *widget = m_widgets.value(m_items[i].id);
        if (!widget) continue;
        near.insert(m_items[i].id);
        // The card's height includes its clearance, which is taken off again here: of 120 with a
        // pad of 4, the widget gets 112, starting 4 lower.
        const int pad = m_items[i].kind == Item::Kind::duplicates && m_heights[i] > 0 ? duplicatesPad : 0;
        widget->setGeometry(0, m_tops[i] - offset + pad, width, m_heights[i] - 2 * pad);
        // A row that was hidden on purpose and takes no room stays hidden; showing it would
        // overrule that.
        if (!(widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->isHidden()) ||
            m_heights[i] > 0)
            widget->show();
    }
    // A row far from the view goes, unless it holds the keyboard's focus (on a control of its own).
    const QWidget *focus = window()->focusWidget();
    for (auto it = m_widgets.begin(); it != m_widgets.end();) {
        const bool focused = focus && (it.value() == focus || it.value()->isAncestorOf(focus));
        if (!near.contains(it.key()) && !focused) {
            // The measured height stays behind, so the rows below do not shift and the row returns
            // at its true size.
            delete it.value();
            m_made.remove(it.key());
            it = m_widgets.erase(it);
        } else {
            ++it;
        }
    }
    m_refresh->setGeometry(0, 4, width, 24);
    // Cleared before the signal, so that a listener that scrolls the list gets a layout instead of
    // being ignored.
    m_laying = false;
    emit rowsLaidOut();
    report();
}

// Judges each target by the share of its own height in view: a row 80 tall with its top at 560 in
// a view of 600 shows 40, a share of 0.5. The state hears of the now row and the visible ids only
// when they changed, and of a day when its header comes into view.
void AgendaList::report()
{
    const int offset = verticalScrollBar()->value();
    const int viewHeight = viewport()->height();
    QStringList visible;
    std::optional<bool> now;
    QSet<QString> headers;
    QList<AgendaDay> appeared;
    // Only the rows the view reaches can be seen in it.
    for (int i = firstFrom(offset); i < m_items.size() && m_tops[i] < offset + viewHeight; ++i) {
        const Item &item = m_items[i];
        if (!item.target() || m_heights[i] <= 0) continue;
        const int top = m_tops[i] - offset;
        const int bottom = top + m_heights[i];
        const int seen = std::max(0, std::min(bottom, viewHeight) - std::max(top, 0));
        const qreal share = qreal(seen) / m_heights[i];
        // The now row has a threshold of its own, tested before the general one can skip it. If
        // the loop never reaches it, it counts as out of sight.
        if (item.kind == Item::Kind::now) now = share >= nowShare;
        if (viewHeight <= 0 || share < visibleShare) continue;
        visible.append(item.id);
        if (item.kind == Item::Kind::header) {
            headers.insert(item.id);
            if (!m_headersInView.contains(item.id)) appeared.append(m_days[item.day]);
        }
    }
    // Stored even when the view has no height. The set is then empty, so the headers count as
    // newly appeared once there is a view.
    m_headersInView = headers;
    if (viewHeight <= 0) return;
    const bool nowSeen = now.value_or(false);
    const bool visibleMoved = visible != m_visible;
    m_visible = visible;
    const bool nowMoved = m_nowVisible != nowSeen;
    m_nowVisible = nowSeen;
    // The state may rebuild the days in answer; that waits for the next turn of the event loop.
    QMetaObject::invokeMethod(
        this,
        [this, visible, visibleMoved, nowSeen, nowMoved, appeared] {
            // These values are copies, so a rebuild caused by one call cannot disturb the next.
            if (nowMoved) m_state.setNowVisible(nowSeen);
            if (visibleMoved) m_state.visibleTargets(visible);
            for (const AgendaDay &day : appeared)
                m_state.edge(day);
        },
        Qt::QueuedConnection);
}

// Does nothing for a day already open. The rebuild replaces the "more" row with the remaining
// banners, and the focus moves only if that row had it.
void AgendaList::openDay(const QString &key, bool focused)
{
    if (m_openDays.contains(key)) return;
    m_openDays.insert(key);
    rebuild();
    if (!focused) return;
    // The first banner the day had left out, in the strip that holds it.
    const qsizetype first = bannerFold - 1;
    QString id = agendaBannersPrefix + key;
    // Must match the ids made in `items`. With a fold of 4 and chunks of 3, the first banner left
    // out is number 3, the first one in the strip that starts at 3; with chunks of 8 it is the
    // fourth in the day's first strip.
    if (first >= bannerChunk) id += QLatin1Char('|') + QString::number(first - first % bannerChunk);
    if (auto *strip = qobject_cast<BannerStrip *>(m_widgets.value(id))) {
        const QList<BannerButton *> banners = strip->banners();
        if (first % bannerChunk < banners.size()) banners[first % bannerChunk]->setFocus(Qt::TabFocusReason);
    }
}

// The anchor's `y` names the same fraction of row and view: 0 aligns their tops, 0.5 their
// middles, 1 their bottoms. A row at 1000 that is 40 tall, centred in a view of 600, gives 1000 +
// 20 - 300 = 720. The result is clamped to what can be scrolled.
int AgendaList::targetOffset(int index, QPointF anchor) const
{
    const int viewHeight = viewport()->height();
    const qreal y = m_tops[index] + anchor.y() * m_heights[index] - anchor.y() * viewHeight;
    return std::clamp(int(std::lround(y)), 0, std::max(0, contentHeight() - viewHeight));
}

// A new request replaces one still waiting. An unanimated scroll to the now row is also kept as
// the opening place, which later layouts restore until the person scrolls or another request
// comes.
void AgendaList::scrollTo(const QString &id, QPointF anchor, bool animated)
{
    m_pending = Pending{id, anchor, animated};
    m_opening.reset();
    if (!animated && id == AgendaDay::nowID) m_opening = anchor;
    applyPending();
}

std::optional<int> AgendaList::openingOffset() const
{
    if (!m_opening || viewport()->height() <= 0) return std::nullopt;
    const int now = indexOf(AgendaDay::nowID);
    if (now < 0) return std::nullopt;
    int offset = targetOffset(now, *m_opening);
    // Today's duplicates card stands between the day's header and the now line: its top stays in sight.
    for (int i = now - 1; i >= 0 && m_items[i].day == m_items[now].day; --i)
        if (m_items[i].kind == Item::Kind::duplicates && m_heights[i] > 0)
            offset = std::min(offset, m_tops[i]);
    return offset;
}

// The opening place goes before the anchor: while rows are still being measured, the now row
// should stay put rather than whatever happens to be at the top.
void AgendaList::keepPlace(const std::optional<std::pair<QString, int>> &anchor)
{
    if (const std::optional<int> opening = openingOffset()) {
        setOffset(*opening);
        return;
    }
    holdAnchor(anchor);
}

void AgendaList::setFootCover(int cover)
{
    if (m_footCover == cover) return;
    m_footCover = cover;
    boundCard();
}

// Keeps the card within what the foot cover leaves free: a view of 800 with 90 covered and a pad
// of 4 allows 800 - 90 - 8 = 702.
void AgendaList::boundCard()
{
    const int sight = viewport()->height() - m_footCover - 2 * duplicatesPad;
    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it)
        if (m_made.value(it.key()).kind == Item::Kind::duplicates)
            // A new bound asks for a new height: the rows are measured again on the next turn.
            it.value()->setMaximumHeight(std::max(0, sight));
}

void AgendaList::applyPending()
{
    // Until the list is visible and has rows and a height, the request stays waiting; `rebuild`,
    // `resizeEvent` and `showEvent` each try again.
    if (!m_pending || viewport()->height() <= 0 || m_items.isEmpty() || !isVisible()) return;
    const Pending pending = *m_pending;
    int index = indexOf(pending.id);
    // Let go before the id is checked, so a request for a row the list does not have is dropped
    // and cannot cause a surprise scroll later.
    m_pending.reset();
    if (index < 0) return;
    m_spring->stop();
    // From here `anchorRow` holds on to the target while the rows around it are measured.
    m_following = pending;
    if (!pending.animated) {
        setOffset(openingOffset().value_or(targetOffset(index, pending.anchor)));
        layoutRows();
        // Rows measured around the target may have moved it: place it once more.
        index = indexOf(pending.id);
        if (index >= 0) setOffset(openingOffset().value_or(targetOffset(index, pending.anchor)));
        layoutRows();
        m_following.reset();
        return;
    }
    const int from = offset();
    m_spring->start(
        0, 1, Spring::Motion::response(0.5, 0.85),
        [this, from, pending](double p) {
            // Index and target are worked out anew at each step, since rows measured on the way
            // move them. Halfway from 0, a target that has moved from 2000 to 2400 puts the view
            // at 1200.
            const int at = indexOf(pending.id);
            if (at < 0) return;
            setOffset(int(std::lround(from + (targetOffset(at, pending.anchor) - from) * p)));
            layoutRows();
        },
        [this] { m_following.reset(); });
}

void AgendaList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The tops are still those from before the resize, so this is the row the person was looking
    // at. Rows far from the view keep their old heights until they come near and are measured at
    // the new width.
    const std::optional<std::pair<QString, int>> anchor = anchorRow();
    boundCard();
    recomputeTops();
    keepPlace(anchor);
    layoutRows();
    applyPending();
}

void AgendaList::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // The keys scroll the agenda when nothing else in the window has asked for them.
    if (QWidget *top = window(); top && !top->focusWidget()) setFocus(Qt::OtherFocusReason);
    m_state.agendaAppeared();
    // A scroll asked for while the list was hidden has been waiting for this.
    applyPending();
}

void AgendaList::scrollContentsBy(int, int)
{
    // The list's own scrolls are followed by a layout from their caller.
    if (m_laying) return;
    // Moved from outside the list (the scroll bar, a control brought into sight): the opening is over.
    m_opening.reset();
    layoutRows();
}

// Adds up downward movement at the top of the list until it reaches `pullDistance`. Being away
// from the top or already refreshing discards what was gathered.
void AgendaList::startPull(int delta)
{
    if (offset() > 0 || m_refreshing) {
        m_pull = 0;
        return;
    }
    m_pull += delta;
    if (m_pull < pullDistance) return;
    m_pull = 0;
    // Set before the state is asked, so that an answer given at once still finds the flag to clear
    // and the label to hide.
    m_refreshing = true;
    QPalette palette = m_refresh->palette();
    palette.setColor(QPalette::WindowText, Theme::muted().resolve(this->palette()));
    m_refresh->setPalette(palette);
    m_refresh->show();
    m_refresh->raise();
    m_state.pullToRefresh([this] {
        m_refreshing = false;
        m_refresh->hide();
    });
}

void AgendaList::wheelEvent(QWheelEvent *event)
{
    m_spring->stop();
    m_following.reset();
    m_opening.reset();
    m_state.interacting();
    // A touchpad gives pixel deltas and phases; a wheel notch gives neither and never refreshes.
    const bool touchpad = !event->pixelDelta().isNull();
    if (touchpad && event->pixelDelta().y() > 0 && offset() == 0)
        startPull(event->pixelDelta().y());
    else if (event->phase() == Qt::ScrollEnd || event->pixelDelta().y() < 0)
        m_pull = 0;
    QAbstractScrollArea::wheelEvent(event);
}

void AgendaList::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Space:
        m_spring->stop();
        m_following.reset();
        m_opening.reset();
        m_state.interacting();
        break;
    default:
        break;
    }
    // The base class scrolls by arrow and page keys only, so Home, End and Space are turned into
    // scroll bar actions here.
    if (event->key() == Qt::Key_Home) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        return;
    }
    if (event->key() == Qt::Key_End) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        return;
    }
    if (event->key() == Qt::Key_Space) {
        verticalScrollBar()->triggerAction(event->modifiers() & Qt::ShiftModifier
                                               ? QAbstractSlider::SliderPageStepSub
                                               : QAbstractSlider::SliderPageStepAdd);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool AgendaList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && watched == viewport()) {
        // A row asked for another height (a run started or ended, a chip appeared) or came into view:
        // measure the rows made again, once for all such requests of this turn.
        if (!m_remeasure) {
            // Cleared before the layout runs, so a request that arrives from then on gets a
            // measurement of its own.
            m_remeasure = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_remeasure = false;
                    // Only rows with a widget can be measured again; the others keep the height
                    // they had.
                    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it)
                        m_measured.remove(it.key());
                    layoutRows();
                },
                Qt::QueuedConnection);
        }
    }
    if (watched == viewport()) {
        switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd: {
            auto *touch = static_cast<QTouchEvent *>(event);
            if (touch->points().isEmpty()) break;
            const QEventPoint &point = touch->points().first();
            // The first finger's movement since its previous event; positive is downward.
            const qreal dy = point.position().y() - point.lastPosition().y();
            if (event->type() == QEvent::TouchBegin) {
                m_pull = 0;
                m_spring->stop();
                m_following.reset();
                m_opening.reset();
                m_state.interacting();
            } else if (event->type() == QEvent::TouchUpdate) {
                if (dy > 0 && offset() == 0)
                    startPull(int(std::lround(dy)));
                else
                    verticalScrollBar()->setValue(offset() - int(std::lround(dy)));
            }
            // Qt sends the updates of a touch only to a widget that accepted its beginning.
            event->accept();
            return true;
        }
        default:
            break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

} // namespace tessel::calendar
