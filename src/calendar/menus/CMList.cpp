/*
 * Draws and runs one menu level as a single widget whose rows are painted, not child widgets. The
 * constructor fixes the width and layoutEntries() gives each row and separator a top in content
 * coordinates; painting and hit testing shift these by the scroll offset. Pointer and arrow keys
 * share m_hover, and pick() either opens a submenu through setSub() or closes the menu and queues
 * the row's action. A submenu is another CMList in a CMPopover, whose close callback also runs
 * this list's, so closing travels up the chain.
 */
#include "calendar/menus/CMList.h"

#include "calendar/look/FixedDigits.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/menus/CMPopover.h"
#include "calendar/menus/CMRowStyle.h"
#include "platform/Appearance.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
constexpr int listRowInset = 8; // the label's padding left and right
constexpr int listPartGap = 8;  // between the parts of a row
constexpr int listCheckWidth = 12;
constexpr int listSymbolWidth = 18;
constexpr int listTitleGap = 12; // the least space between the title and what trails it
constexpr int listChevronWidth = 10;
constexpr int listScreenMargin = 12; // what a widened list keeps free on each side of the screen
constexpr double listDisabledOpacity = 0.4;

// Mac points to Qt points: a Mac point is one pixel at 96 dots per inch.
QFont listFont(double points, QFont::Weight weight)
{
    // A pixel at 96 dots per inch is 72/96 of a point, so 13.5 becomes 10.125.
    QFont font = QApplication::font();
    font.setPointSizeF(points * 0.75);
    font.setWeight(weight);
    return font;
}

QFont listTitleFont(bool checked)
{
    return listFont(13.5, checked ? QFont::DemiBold : QFont::Normal);
}

QFont listShortcutFont()
{
    return listFont(12, QFont::Normal);
}

QFont listBadgeFont()
{
    return listFont(11, QFont::Bold);
}

double listBadgeWidth(const CMItem &row)
{
    // The extra 12 is split between the two ends, as paintRow() centres the text in the capsule.
    return row.badge ? QFontMetricsF(listBadgeFont()).horizontalAdvance(*row.badge) + 12 : 0.0;
}

// The room a row's parts other than its title take, left and right of it, in a row of any width.
struct ListRowFrame
{
    double lead = 0.0;  // from the row's left edge to the title
    double trail = 0.0; // from the end of the title's room to the row's right edge
};

// paintRow() places the same parts with its own running x, so the two must change together. The
// title starts at 8 + 12 + 8 = 28, or at 54 with a symbol.
ListRowFrame listRowFrame(const CMItem &row)
{
    ListRowFrame frame;
    frame.lead = listRowInset + listCheckWidth + listPartGap;
    if (!row.symbol.isEmpty()) frame.lead += listSymbolWidth + listPartGap;
    frame.trail = listRowInset + listTitleGap;
    // The chevron takes the shortcut's place: a row with both shows, and reserves room for, the
    // chevron alone.
    if (row.hasSubmenu())
        frame.trail += listChevronWidth;
    else if (const auto label = row.shortcutLabel())
        frame.trail += FixedDigits::width(*label, listShortcutFont());
    if (row.badge) frame.trail += listBadgeWidth(row) + listPartGap;
    return frame;
}

// The width a list needs to show every row whole, a checked row's bolder title included.
int listNaturalWidth(const QList<CMItem::Section> &sections)
{
    // Titles are measured bold whether checked or not, so the width does not depend on which row
    // is the current choice.
    const QFontMetricsF bold(listTitleFont(true));
    double widest = 0.0;
    for (const CMItem::Section &section : sections)
        for (const CMItem &row : section) {
            const ListRowFrame frame = listRowFrame(row);
            widest = std::max(widest, frame.lead + bold.horizontalAdvance(row.title) + frame.trail);
        }
    // Rounding up keeps a lost fraction from eliding the widest title.
    return int(std::ceil(widest)) + 2 * CMList::padding;
}

// The width a list is drawn at: the width asked for, wider where a row would be cut, never wider than
// the screen leaves room for.
int listDrawnWidth(const QList<CMItem::Section> &sections, int asked, const QWidget *parent)
{
    int wanted = std::max(asked, listNaturalWidth(sections));
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // The asked width stays the floor. With 240 asked, rows needing 500 and a screen 400 wide, the
    // list gets 376.
    if (screen)
        wanted =
            std::min(wanted, std::max(asked, screen->availableGeometry().width() - 2 * listScreenMargin));
    return wanted;
}
} // namespace

CMList::CMList(const QList<CMItem::Section> &sections, int width, std::function<void()> close,
               QWidget *parent)
    : QWidget(parent), m_sections(sections), m_width(listDrawnWidth(sections, width, parent)),
      m_close(std::move(close))
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Must come before the scroll bar is set up and the size is fixed, since both use the row
    // count and content height it computes.
    layoutEntries();
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->setRange(0, std::max(0, m_contentHeight - scrollHeight));
    m_scroll->setPageStep(scrollHeight);
    m_scroll->setSingleStep(rowHeight);
    m_scroll->setVisible(scrolls());
    connect(m_scroll, &QScrollBar::valueChanged, this, [this] { update(); });
    setFixedSize(sizeHint());
}

CMList::~CMList()
{
    // Runs while this list's members still exist, and does nothing when no popover is open.
    delete m_subPopover.data();
}

void CMList::layoutEntries()
{
    m_entries.clear();
    m_rows = 0;
    int y = padding;
    for (int s = 0; s < m_sections.size(); ++s) {
        if (s >= 1) {
            // A separator precedes every section but the first and carries index -1, so itemOf()
            // must not be called for it.
            m_entries.append({true, s, -1, y});
            y += separatorHeight;
        }
        for (int i = 0; i < m_sections[s].size(); ++i) {
            m_entries.append({false, s, i, y});
            y += rowHeight;
            ++m_rows;
        }
    }
    // With padding p, row height r and separator height s, sections of two rows and one row put
    // the tops at p, p+r, p+2r for the separator and p+2r+s, for a height of 2p+3r+s.
    m_contentHeight = y + padding;
}

QSize CMList::sizeHint() const
{
    return {m_width, scrolls() ? scrollHeight : m_contentHeight};
}

bool CMList::scrolls() const
{
    // The number of rows decides, not the height; separators do not count.
    return m_rows > maxRows;
}

int CMList::scrollOffset() const
{
    return scrolls() ? m_scroll->value() : 0;
}

QList<CMItem> CMList::flat() const
{
    QList<CMItem> rows;
    for (const CMItem::Section &section : m_sections)
        rows += section;
    return rows;
}

const CMItem &CMList::itemOf(const Entry &entry) const
{
    return m_sections[entry.section][entry.index];
}

// The result is in widget coordinates, so a row scrolled out of view gives a rectangle outside the
// widget. The first row with the id wins, and an unknown id gives an empty rectangle.
QRect CMList::rowRect(const QString &id) const
{
    for (const Entry &e : m_entries)
        if (!e.separator && itemOf(e).id == id)
            return QRect(padding, e.top - scrollOffset(), m_width - 2 * padding, rowHeight);
    return {};
}

QList<int> CMList::separatorLines() const
{
    QList<int> lines;
    // These stay in content coordinates, unlike rowRect(); the 5 must match the offset
    // paintEvent() draws the line at.
    for (const Entry &e : m_entries)
        if (e.separator) lines.append(e.top + 5);
    return lines;
}

int CMList::entryAt(const QPoint &at) const
{
    const int y = at.y() + scrollOffset();
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        if (e.separator) continue;
        // The full width counts, side padding included, so a pointer at the very edge still finds
        // its row.
        if (y >= e.top && y < e.top + rowHeight && at.x() >= 0 && at.x() < m_width) return i;
    }
    return -1;
}

QString CMList::accessibleLabel(const CMItem &row)
{
    // A checked row "Inbox" with badge "3" reads "Inbox, selected, 3".
    QString label = row.title;
    if (row.checked) label += QStringLiteral(", selected");
    if (row.badge) label += QStringLiteral(", ") + *row.badge;
    return label;
}

CMPopover *CMList::submenuPopover() const
{
    return m_subPopover;
}

CMList *CMList::submenu() const
{
    return m_subPopover ? qobject_cast<CMList *>(m_subPopover->content()) : nullptr;
}

void CMList::setSub(const std::optional<QString> &id)
{
    // Returns when that submenu is already open, or when none is wanted and none is recorded. The
    // same id with its popover gone goes on and opens it again.
    if (m_sub == id && (m_subPopover || !id)) return;
    m_sub = id;
    if (m_subPopover) {
        // The member is cleared and the signals are cut before hiding, so a dismissal caused by
        // hide() cannot come back into this list. Deletion is deferred because this can run from a
        // callback of the submenu itself.
        CMPopover *old = m_subPopover;
        m_subPopover = nullptr;
        old->disconnect(this);
        old->hide();
        old->deleteLater();
    }
    if (!id) return;
    const QList<CMItem> rows = flat();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const CMItem &r) { return r.id == *id; });
    if (row == rows.end() || !row->hasSubmenu()) return;
    // The guard covers a callback that outlives this list. Otherwise the submenu is dropped first,
    // then this list's own close runs.
    const QPointer<CMList> self(this);
    auto *list = new CMList(row->children, m_width, [self] {
        if (!self) return;
        self->setSub(std::nullopt);
        if (self->m_close) self->m_close();
    });
    auto *popover = new CMPopover(list, this);
    m_subPopover = popover;
    connect(popover, &CMPopover::dismissed, this, [this, popover, key = *id] {
        // A signal from a popover that has since been replaced must not clear its successor.
        if (m_subPopover != popover) return;
        m_subPopover = nullptr;
        popover->deleteLater();
        // m_sub may already name another row, so it is reset only if it still names this one.
        if (m_sub == key) m_sub.reset();
        update();
    });
    // The popover is placed in screen coordinates, so the row's corner is mapped to global first.
    const QRect anchor(mapToGlobal(rowRect(*id).topLeft()), QSize(m_width - 2 * padding, rowHeight));
    popover->popUp(anchor, true);
}

// Moving the pointer onto a row opens its submenu or closes that of another row. step() changes
// only m_hover, so the arrow keys leave an open submenu alone.
void CMList::enter(const QString &id)
{
    m_hover = id;
    const QList<CMItem> rows = flat();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const CMItem &r) { return r.id == id; });
    if (row != rows.end() && row->hasSubmenu())
        setSub(id);
    else if (m_sub && *m_sub != id)
        setSub(std::nullopt);
    update();
}

void CMList::step(int by)
{
    QList<CMItem> enabled;
    for (const CMItem &row : flat())
        if (!row.disabled) enabled.append(row);
    const int n = int(enabled.size());
    if (n == 0) return;
    int current = -1;
    for (int i = 0; i < n; ++i)
        if (m_hover && enabled[i].id == *m_hover) {
            current = i;
            break;
        }
    // With nothing highlighted, the start lies just outside the list: down lands on the first
    // enabled row, up on the last.
    if (current < 0) current = by > 0 ? -1 : n;
    // The second modulo handles the negative remainder C++ gives: with three rows, up from 0 is
    // -1, then 2.
    m_hover = enabled[((current + by) % n + n) % n].id;
    if (scrolls()) {
        const QRect r = rowRect(*m_hover);
        // The row's top is negative here, so adding it scrolls back by the hidden part, plus
        // padding as a margin.
        if (r.top() < 0) m_scroll->setValue(m_scroll->value() + r.top() - padding);
        // QRect::bottom() is the last row of pixels inside, hence the + 1: a bottom of 310 in a
        // height of 300 scrolls by 11 plus padding.
        if (r.bottom() >= height())
            m_scroll->setValue(m_scroll->value() + r.bottom() - height() + 1 + padding);
    }
    update();
}

void CMList::pick(const CMItem &row)
{
    if (row.disabled) return;
    if (row.hasSubmenu()) {
        setSub(row.id);
        update();
        return;
    }
    // The menu closes first; the action runs after the current event, with the menu gone.
    const std::function<void()> action = row.action;
    // Both callbacks are copied before either runs, because closing may destroy this list and the
    // row that the reference points into.
    const auto close = m_close;
    if (close) close();
    // The application is the context object, so the queued action still runs if this list is
    // deleted in the meantime.
    if (action) QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection);
}

void CMList::keyPressEvent(QKeyEvent *event)
{
    const QList<CMItem> rows = flat();
    const auto hovered = [&]() -> std::optional<CMItem> {
        if (!m_hover) return std::nullopt;
        for (const CMItem &r : rows)
            if (r.id == *m_hover) return r;
        return std::nullopt;
    };
    switch (event->key()) {
    case Qt::Key_Down:
        step(+1);
        break;
    case Qt::Key_Up:
        step(-1);
        break;
    case Qt::Key_Right:
        // Right only opens a submenu; on a plain row it does nothing, whereas Return picks.
        if (const auto row = hovered(); row && row->hasSubmenu()) setSub(row->id);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (const auto row = hovered()) pick(*row);
        break;
    case Qt::Key_Escape:
        if (m_close) m_close();
        break;
    default:
        // Keys not handled above, Left among them, are left for the parent widget.
        event->ignore();
        return;
    }
    event->accept();
}

void CMList::mouseMoveEvent(QMouseEvent *event)
{
    const int at = entryAt(event->position().toPoint());
    // Only a change of entry counts, so small movements within a row do not undo a highlight moved
    // by the arrow keys.
    if (at == m_pointerEntry) return;
    m_pointerEntry = at;
    // Over a separator or the padding above and below the rows, the last highlight and any open
    // submenu stay.
    if (at >= 0) enter(itemOf(m_entries[at]).id);
}

void CMList::mousePressEvent(QMouseEvent *event)
{
    // A press with another button stores -1, which cancels a click in progress.
    m_pressedEntry = event->button() == Qt::LeftButton ? entryAt(event->position().toPoint()) : -1;
    update();
}

void CMList::mouseReleaseEvent(QMouseEvent *event)
{
    const int pressed = m_pressedEntry;
    m_pressedEntry = -1;
    update();
    if (event->button() != Qt::LeftButton || pressed < 0) return;
    // A click needs press and release on the same entry, so dragging off a row cancels it.
    if (entryAt(event->position().toPoint()) != pressed) return;
    // Comes last, with the pressed state already cleared, since picking may close the menu and end
    // this list.
    pick(itemOf(m_entries[pressed]));
}

void CMList::wheelEvent(QWheelEvent *event)
{
    if (!scrolls()) {
        event->ignore();
        return;
    }
    // Pixel deltas are used as they come; a wheel notch reports 120 and moves one row.
    const int delta =
        !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 120 * rowHeight;
    // Subtracted because a positive delta means scrolling up; the bar clamps the value to its
    // range.
    m_scroll->setValue(m_scroll->value() - delta);
    event->accept();
}

void CMList::showEvent(QShowEvent *)
{
    // The keys reach keyPressEvent() only with the focus here.
    setFocus();
    if (m_scrolledToChecked || !scrolls()) return;
    // Set once, so showing the list again keeps its scroll position.
    m_scrolledToChecked = true;
    for (const Entry &e : m_entries) {
        if (e.separator || !itemOf(e).checked) continue;
        // Puts the middle of the first checked row at the middle of the view; near either end the
        // bar clamps it.
        m_scroll->setValue(e.top + rowHeight / 2 - scrollHeight / 2);
        break;
    }
}

void CMList::hideEvent(QHideEvent *)
{
    // A submenu is a window of its own: it does not go with its list unless told.
    if (m_subPopover) setSub(std::nullopt);
}

void CMList::resizeEvent(QResizeEvent *)
{
    const int bar = m_scroll->sizeHint().width();
    m_scroll->setGeometry(width() - bar, 0, bar, height());
}

double CMList::titleRoomOf(const CMItem &row, double rowWidth)
{
    const ListRowFrame frame = listRowFrame(row);
    // A row of 200 with no symbol, badge, shortcut or submenu leaves 200 - 28 - 20 = 152. Both
    // shownTitle() and paintRow() use this, so they elide alike.
    return std::max(0.0, rowWidth - frame.lead - frame.trail);
}

QString CMList::shownTitle(const QString &id) const
{
    for (const CMItem &row : flat())
        if (row.id == id)
            return QFontMetricsF(listTitleFont(row.checked))
                .elidedText(row.title, Qt::ElideRight, titleRoomOf(row, m_width - 2 * padding));
    return {};
}

void CMList::paintRow(QPainter &painter, const CMItem &row, const QRectF &rect, bool lit, bool dark) const
{
    CMRowStyle{lit}.paint(painter, rect, dark);
    // Saved after the row's background is drawn, so the disabled opacity leaves that untouched;
    // the restore keeps opacity, pen and font from reaching the next row.
    painter.save();
    if (row.disabled) painter.setOpacity(listDisabledOpacity);
    const QColor ink = (row.destructive ? Theme::now() : Theme::ink()).resolve(dark);
    double x = rect.left() + listRowInset;
    const double right = rect.right() - listRowInset;
    const QRectF check(x, rect.top(), listCheckWidth, rect.height());
    if (row.checked)
        CMRowStyle::drawSymbol(painter, QStringLiteral("checkmark"), check.adjusted(0, 8, 0, -8),
                               Theme::accent().resolve(dark));
    x += listCheckWidth + listPartGap;
    if (!row.symbol.isEmpty()) {
        const QColor tint = (row.destructive ? Theme::now() : Theme::accentInk()).resolve(dark);
        CMRowStyle::drawSymbol(painter, row.symbol,
                               QRectF(x, rect.top() + 6, listSymbolWidth, rect.height() - 12), tint);
        x += listSymbolWidth + listPartGap;
    }
    // What trails the title, right to left.
    if (row.hasSubmenu()) {
        const QRectF chevron(right - listChevronWidth, rect.top() + 9, listChevronWidth, rect.height() - 18);
        CMRowStyle::drawSymbol(painter, QStringLiteral("chevron.right"), chevron,
                               Theme::muted().resolve(dark));
    } else if (const auto label = row.shortcutLabel()) {
        const QFont font = listShortcutFont();
        const double w = FixedDigits::width(*label, font);
        painter.setPen(Theme::muted().resolve(dark));
        FixedDigits::draw(painter, *label, QRectF(right - w, rect.top(), w, rect.height()), font,
                          Qt::AlignRight | Qt::AlignVCenter);
    }
    const QFont titleFont = listTitleFont(row.checked);
    const double badgeWidth = listBadgeWidth(row);
    const QFont badgeFont = listBadgeFont();
    const double titleRoom = titleRoomOf(row, rect.width());
    const QFontMetricsF titleMetrics(titleFont);
    const QString title = titleMetrics.elidedText(row.title, Qt::ElideRight, titleRoom);
    painter.setFont(titleFont);
    painter.setPen(ink);
    painter.drawText(QRectF(x, rect.top(), titleRoom, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     title);
    // Advances by the elided title's width, so the badge sits right after the visible text, not at
    // the row's right edge.
    x += titleMetrics.horizontalAdvance(title);
    if (row.badge) {
        const double h = QFontMetricsF(badgeFont).height() + 3;
        const QRectF capsule(x + listPartGap, rect.center().y() - h / 2, badgeWidth, h);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::now().resolve(dark));
        // Corners of half the height make the ends semicircles.
        painter.drawRoundedRect(capsule, h / 2, h / 2);
        painter.setFont(badgeFont);
        painter.setPen(Theme::onAccent().resolve(dark));
        painter.drawText(capsule, Qt::AlignCenter, *row.badge);
    }
    painter.restore();
}

void CMList::paintEvent(QPaintEvent *)
{
    // Must precede the first Theme call, because colours come from the theme active at that
    // moment.
    TesselTheme::activateStored();
    const bool dark = Appearance::shared().isDarkFor(this);
    QPainter painter(this);
    painter.fillRect(rect(), Theme::card().resolve(dark));
    const int offset = scrollOffset();
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        const int top = e.top - offset;
        // Entries wholly outside the view are skipped; rowHeight also serves as the bound for
        // separators.
        if (top > height() || top + rowHeight < 0) continue;
        if (e.separator) {
            painter.fillRect(QRectF(padding + 6, top + 5, m_width - 2 * padding - 12, 1),
                             Theme::line().resolve(dark));
            continue;
        }
        const CMItem &row = itemOf(e);
        // Hover goes by id, so rows sharing an id light up together, while a press lights just its
        // own entry. A disabled row is not lit by either.
        const bool lit =
            (m_hover && *m_hover == row.id && !row.disabled) || (i == m_pressedEntry && !row.disabled);
        paintRow(painter, row, QRectF(padding, top, m_width - 2 * padding, rowHeight), lit, dark);
    }
}

} // namespace tessel::calendar
