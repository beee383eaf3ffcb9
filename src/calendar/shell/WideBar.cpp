/*
 * Lays out the calendar's top bar and passes its clicks, keys and searches on to the callbacks in
 * `m_actions`. A view change goes through `setView`, which refreshes the picker, the menu and the
 * arrows and then calls `relayout`. `relayout` fills the bar from both ends, fits the picker
 * between them and ends in `updateResults`. That method alone creates, fills and places the
 * results panel, a child of the window that is deleted with the bar. Text, focus, scope, store,
 * move and show changes lead to it as well.
 */
#include "calendar/shell/WideBar.h"

#include "calendar/look/Theme.h"
#include "calendar/menus/ShortcutRegistry.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/shell/BarSearchField.h"
#include "calendar/shell/BarSearchResults.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/ChromePaint.h"
#include "calendar/shell/InlineSearch.h"
#include "calendar/shell/NavCapsule.h"
#include "calendar/shell/TourAnchor.h"
#include "calendar/shell/ViewPicker.h"
#include "calendar/shell/WideBarShot.h"
#include "calendar/store/CalendarStore.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Clock.h"
#include "platform/TextCut.h"

#include <QLineEdit>
#include <QPainter>

#include <algorithm>

namespace tessel::calendar {

namespace {
ChromeButton::Face barPillFace(const QString &label)
{
    ChromeButton::Face face;
    face.text = label;
    face.font = ChromePaint::font(13, QFont::DemiBold);
    face.ink = Theme::accentInk();
    face.trailingSymbol = QStringLiteral("chevron.down");
    face.trailingSize = 10;
    face.trailingInk = Theme::muted();
    face.spacing = 6;
    face.padding = 14;
    face.minimum = QSize(0, 30);
    face.shape = ChromeButton::Shape::capsule;
    face.fill = Theme::card();
    face.border = Theme::line();
    return face;
}

// The compact form has the symbol alone, without text or padding, and is used while search is a
// button.
ChromeButton::Face barTiverisFace(bool compact)
{
    ChromeButton::Face face;
    face.symbol = QStringLiteral("waveform");
    face.symbolSize = 12;
    if (!compact) {
        face.text = QStringLiteral("Tiveris");
        face.font = ChromePaint::font(13, QFont::DemiBold);
    }
    face.ink = Theme::accentInk();
    face.padding = compact ? 0 : 12;
    face.minimum = QSize(34, 30);
    face.shape = ChromeButton::Shape::capsule;
    face.fill = Theme::accentSoft();
    face.border = Theme::accent().withAlpha(0.45);
    return face;
}

ChromeButton::Face barBadgeFace(int count)
{
    ChromeButton::Face face;
    face.text = QString::number(count);
    face.font = ChromePaint::font(12, QFont::Bold);
    face.fixedDigits = true;
    face.ink = DynamicColor{0xFFFFFF, 0xFFFFFF, 1.0};
    face.shape = ChromeButton::Shape::capsule;
    face.fill = Theme::now();
    // A single digit gets no padding, so the minimum of 24 by 24 can keep the badge round; from 10
    // on, 3 is added at the sides.
    face.padding = count < 10 ? 0 : 3;
    face.minimum = QSize(24, 24);
    return face;
}
} // namespace

// The order matters: `ViewPicker` pairs its segments with these entries by index. `key` is the
// digit pressed with Ctrl, and `id` is what `setView` and `viewChanged` carry.
const QList<WideBar::View> &WideBar::views()
{
    static const QList<View> list{
        {QStringLiteral("day"), QStringLiteral("Day"), QStringLiteral("1")},
        {QStringLiteral("week"), QStringLiteral("Week"), QStringLiteral("2")},
        {QStringLiteral("month"), QStringLiteral("Month"), QStringLiteral("3")},
        {QStringLiteral("quarter"), QStringLiteral("Quarter"), QStringLiteral("4")},
        {QStringLiteral("year"), QStringLiteral("Year"), QStringLiteral("5")},
    };
    return list;
}

WideBar::WideBar(CalendarStore &store, const QString &view, int badge, Actions actions, double leadingInset,
                 double trailingInset, QWidget *more, QWidget *parent)
    : QWidget(parent), m_store(store), m_actions(std::move(actions)), m_view(view), m_badge(badge),
      m_leadingInset(leadingInset), m_trailingInset(trailingInset), m_scope(SearchScope::saved()),
      m_more(more)
{
    setObjectName(QStringLiteral("WideBar"));
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_nav = new NavCapsule(
        [this] {
            if (m_actions.onPrev) m_actions.onPrev();
        },
        [this] {
            if (m_actions.onToday) m_actions.onToday();
        },
        [this] {
            if (m_actions.onNext) m_actions.onNext();
        },
        this);
    tourAnchor(m_nav, QStringLiteral("nav"));

    // The 0 is only a starting face; `showBadge` sets the real count at the end of the
    // constructor.
    m_badgeButton = new ChromeButton(barBadgeFace(0), this);
    connect(m_badgeButton, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onBadge) m_actions.onBadge();
    });

    m_segmented = new ViewPicker([this](const QString &id) { pickView(id); }, this);
    tourAnchor(m_segmented, QStringLiteral("views"));

    m_pillFace = new ChromeButton(barPillFace(QStringLiteral("Week")));
    m_pillFace->setFocusPolicy(Qt::NoFocus);
    m_pill = new TesselMenu({}, m_pillFace, pillMenuWidth, QStringLiteral("widebarview"), this);

    m_field = new BarSearchField(m_scope, this);
    connect(m_field->edit(), &QLineEdit::textChanged, this, &WideBar::updateResults);
    connect(m_field, &BarSearchField::focusChanged, this, &WideBar::updateResults);
    connect(m_field, &BarSearchField::scopePicked, this, &WideBar::pickScope);
    connect(m_field, &BarSearchField::returnPressed, this, &WideBar::submit);
    connect(m_field, &BarSearchField::escapePressed, this, &WideBar::escape);

    ChromeButton::Face search;
    search.symbol = QStringLiteral("magnifyingglass");
    search.symbolSize = 13;
    search.ink = Theme::ink();
    search.minimum = QSize(34, 30);
    search.shape = ChromeButton::Shape::capsule;
    search.fill = Theme::card();
    search.border = Theme::line();
    m_searchButton = new ChromeButton(search, this);
    m_searchButton->setAccessibleName(QStringLiteral("Search"));
    m_searchButton->setToolTip(QStringLiteral("Search (Ctrl+F)"));
    connect(m_searchButton, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onSearch) m_actions.onSearch();
    });

    // The button exists only if `onAsk` was given, so its handler calls it without a test, and
    // `relayout` tests `m_tiveris` instead.
    if (m_actions.onAsk) {
        m_tiveris = new ChromeButton(barTiverisFace(false), this);
        m_tiveris->setAccessibleName(QStringLiteral("Talk to Tiveris"));
        m_tiveris->setToolTip(QStringLiteral("Talk to Tiveris: say or type what you need"));
        tourAnchor(m_tiveris, QStringLiteral("tiveris"));
        connect(m_tiveris, &QAbstractButton::clicked, this, [this] { m_actions.onAsk(); });
    }
    if (m_more) m_more->setParent(this);

    connect(&store, &CalendarStore::occurrencesChanged, this, &WideBar::updateResults);
    // These come last because they reach into the children made above. `relayout` also ends in
    // `updateResults`, which opens nothing yet as the bar has not been shown.
    showView();
    showBadge();
    relayout();
}

// The results panel belongs to the window and its callbacks hold `this`, so it must not outlive
// the bar.
WideBar::~WideBar()
{
    delete m_results.data();
}

// Changes the view without emitting `viewChanged`, so an owner can set it without hearing its own
// change back.
void WideBar::setView(const QString &view)
{
    if (m_view == view) return;
    m_view = view;
    showView();
    relayout();
}

// The path for choices made in the bar: segment, menu row or Ctrl with a digit. It emits even when
// the view is already current.
void WideBar::pickView(const QString &view)
{
    setView(view);
    emit viewChanged(view);
}

// An unknown id leaves the label at "Week", in line with `unit`, while no menu row is checked.
void WideBar::showView()
{
    m_nav->setUnit(unit());
    m_segmented->setView(m_view);
    QString label = QStringLiteral("Week");
    CMItem::Section rows;
    for (const View &each : views()) {
        if (each.id == m_view) label = each.label;
        CMItem item(each.label);
        item.checked = each.id == m_view;
        item.action = [this, id = each.id] { pickView(id); };
        rows.append(item);
    }
    m_pillFace->setFace(barPillFace(label));
    m_pillFace->adjustSize();
    m_pill->setAccessibleName(QStringLiteral("View, ") + label);
    m_pill->setSections({rows});
}

void WideBar::setBadge(int badge)
{
    if (m_badge == badge) return;
    m_badge = badge;
    showBadge();
    // The badge appears at 1 and can widen at 10, which shifts what stands after it.
    relayout();
}

void WideBar::showBadge()
{
    m_badgeButton->setFace(barBadgeFace(m_badge));
    const QString count = QString::number(m_badge);
    // 1 gives "1 invitation waiting", 3 gives "3 invitations waiting".
    m_badgeButton->setToolTip(count + QStringLiteral(" invitation") +
                              (m_badge == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" waiting"));
    m_badgeButton->setAccessibleName(QStringLiteral("Notifications, ") + count + QStringLiteral(" waiting"));
}

// The insets are cut to whole pixels in `relayout`: 12.7 counts as 12.
void WideBar::setInsets(double leading, double trailing)
{
    m_leadingInset = leading;
    m_trailingInset = trailing;
    relayout();
}

QString WideBar::unit() const
{
    for (const char *id : {"day", "month", "quarter", "year"}) {
        if (m_view == QLatin1String(id)) return m_view;
    }
    return QStringLiteral("week");
}

QString WideBar::query() const
{
    return m_field->edit()->text();
}

// A changed text emits `textChanged`, so the results follow without a further call.
void WideBar::setQuery(const QString &query)
{
    m_field->edit()->setText(query);
}

bool WideBar::searchFocused() const
{
    return m_field->focused();
}

QList<Occurrence> WideBar::matches(qsizetype limit) const
{
    // The kept local times are given the system's present time zone before each search, as it can
    // change while the bar lives.
    m_instants.follow(QTimeZone::systemTimeZone());
    return InlineSearch::matches(m_store.occurrences(), query(), m_scope, Clock::now(), limit, &m_instants);
}

// The field is emptied and loses the focus before `onPick` runs, so the panel is already out of
// the way of whatever that opens.
void WideBar::choose(const Occurrence &occurrence)
{
    setQuery(QString());
    m_field->edit()->clearFocus();
    if (m_actions.onPick) m_actions.onPick(occurrence);
    updateResults();
}

void WideBar::seeAll()
{
    // Copied first, because the next line empties the field that `query` reads.
    const QString kept = query();
    setQuery(QString());
    m_field->edit()->clearFocus();
    if (m_actions.onSearchAll) m_actions.onSearchAll(kept);
    updateResults();
}

void WideBar::escape()
{
    setQuery(QString());
    m_field->edit()->clearFocus();
    // Needed for a field that was already empty and unfocused, where neither call above sends a
    // signal.
    updateResults();
}

// Return opens the first match, so a limit of 1 is enough. With no match the text and the focus
// stay for more typing.
void WideBar::submit()
{
    const QList<Occurrence> found = matches(1);
    if (!found.isEmpty()) choose(found.first());
}

// `m_scope` is set before `focusField`, whose `updateResults` then searches the same text in the
// new scope.
void WideBar::pickScope(SearchScope scope)
{
    m_scope = scope;
    m_field->setScope(scope);
    SearchScope::setSaved(scope);
    Usage::record(Usage::Feature::searchScope);
    focusField();
}

void WideBar::focusField()
{
    m_field->edit()->setFocus(Qt::ShortcutFocusReason);
    updateResults();
}

// The cast holds because `updateResults` is the one place that fills `m_results`. It gives null
// before the first search.
BarSearchResults *WideBar::results() const
{
    return static_cast<BarSearchResults *>(m_results.data());
}

bool WideBar::resultsShown() const
{
    return m_results && m_results->isVisible();
}

void WideBar::updateResults()
{
    // The panel needs a bar on screen, a field rather than a button, and text that is more than
    // spaces. Focus is needed too, unless `WideBarShot::query` is set, which stands in for it.
    const bool wanted = m_shown && isVisible() && !searchAsButton() &&
                        (searchFocused() || WideBarShot::query.has_value()) &&
                        !TextCut::trimSpaces(query()).isEmpty();
    if (!wanted) {
        if (m_results) m_results->hide();
        update();
        return;
    }
    QWidget *host = window();
    // If the bar has moved to another window, the old panel hangs in the wrong one, so a new one
    // is made there.
    if (!m_results || m_results->parentWidget() != host) {
        delete m_results.data();
        m_results = new BarSearchResults([this](const Occurrence &occurrence) { choose(occurrence); },
                                         [this] { seeAll(); }, host);
    }
    const QList<Occurrence> found = matches(InlineSearch::shownLimit);
    // The last argument is true only when something was found and there is an `onSearchAll` to
    // call.
    results()->show(found, query(), !found.isEmpty() && bool(m_actions.onSearchAll));
    // The field's top right corner in the window's coordinates, since the panel is the window's
    // child.
    const QPoint corner = m_field->mapTo(host, QPoint(m_field->width(), 0));
    results()->place(QPoint(corner.x(), corner.y() + resultsDrop));
    update();
}

// `x` is the next free place from the left and `end` the next free edge from the right. Both ends
// are placed first, because the picker's place depends on what they leave.
void WideBar::relayout()
{
    const int top = 0;
    const auto place = [&](QWidget *widget, int x) {
        const QSize size = widget->sizeHint();
        widget->setGeometry(x, top + (barHeight - size.height()) / 2, size.width(), size.height());
        widget->show();
        return x + size.width() + spacing;
    };
    const int left = padding + int(m_leadingInset);
    const int right = width() - padding - int(m_trailingInset);
    int x = place(m_nav, left);
    if (m_badge >= 1)
        x = place(m_badgeButton, x);
    else
        m_badgeButton->hide();
    int end = right;
    const auto placeEnd = [&](QWidget *widget) {
        const QSize size = widget->sizeHint();
        end -= size.width();
        widget->setGeometry(end, (barHeight - size.height()) / 2, size.width(), size.height());
        widget->show();
        end -= spacing;
    };
    if (m_more) placeEnd(m_more);
    if (m_tiveris) {
        // The face is set before the button is placed, as `placeEnd` reads the size hint that
        // follows from it.
        m_tiveris->setFace(barTiverisFace(searchAsButton()));
        placeEnd(m_tiveris);
    }
    if (searchAsButton()) {
        m_field->hide();
        placeEnd(m_searchButton);
        // The "search" anchor goes to whichever of the two controls is standing.
        tourAnchor(m_searchButton, QStringLiteral("search"));
    } else {
        m_searchButton->hide();
        placeEnd(m_field);
        tourAnchor(m_field, QStringLiteral("search"));
    }
    m_pill->setVisible(false);
    if (narrow()) {
        m_pillFace->adjustSize();
        m_pill->setFixedSize(m_pillFace->sizeHint());
        x = place(m_pill, x);
        m_segmented->hide();
    } else {
        m_segmented->adjustSize();
        const QSize size = m_segmented->sizeHint();
        // With `left` 16, `right` 1000 and a picker 300 wide this is 358, so the picker ends at
        // 658. It stays there if `x` is at most 358 and `end` at least 658; otherwise it goes to
        // `x`.
        const int centred = left + (right - left - size.width()) / 2;
        // Centred while there is room and it stays clear of both ends; else in the row after the
        // arrows.
        if (!tight() && centred >= x && centred + size.width() + spacing <= end + spacing)
            m_segmented->setGeometry(centred, (barHeight - size.height()) / 2, size.width(), size.height());
        else
            x = place(m_segmented, x);
        m_segmented->show();
    }
    // Text wider than the measures assume must not run the picker under the field: the field gives way
    // from its leading edge. Its trailing edge stays, so its clear button never slips under the
    // assistant button.
    const int taken =
        std::max(x, !m_segmented->isHidden() ? m_segmented->geometry().right() + 1 + spacing : 0);
    // `isHidden` tells of an explicit hide, so this also works before the window is shown, when
    // `isVisible` would be false. A field from 600 to 840 with `taken` at 650 becomes 190 wide at
    // 650, if `minFieldWidth` allows. At that minimum it narrows no further, even if it then meets
    // the picker.
    if (!m_field->isHidden() && taken > m_field->x()) {
        const QRect field = m_field->geometry();
        const int width = std::max(minFieldWidth, field.right() + 1 - taken);
        m_field->setGeometry(field.right() + 1 - width, field.y(), width, field.height());
    }
    updateResults();
    update();
}

// Runs at each show but claims once per window. After a move to another window, the keys are
// released in the old one first, so it no longer answers for this bar.
void WideBar::claimKeys()
{
    if (m_claimedIn == window()) return;
    if (m_claimedIn) ShortcutRegistry::of(m_claimedIn).release(this);
    m_claimedIn = window();
    ShortcutRegistry &registry = ShortcutRegistry::of(this);
    for (const View &view : views()) {
        registry.claim(QKeySequence(QStringLiteral("Ctrl+") + view.key), this,
                       [this, id = view.id] { pickView(id); });
    }
    registry.claim(QKeySequence(QStringLiteral("Ctrl+T")), this, [this] {
        if (m_actions.onToday) m_actions.onToday();
    });
    registry.claim(QKeySequence(QStringLiteral("Ctrl+F")), this, [this] {
        // Decided at the key press, not when claiming, because the field can turn into a button as
        // the bar is resized.
        if (searchAsButton()) {
            if (m_actions.onSearch) m_actions.onSearch();
        } else {
            focusField();
        }
    });
}

void WideBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_barW = width();
    relayout();
}

// A move leaves the widths alone, but the panel is placed in window coordinates and has to follow.
void WideBar::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    updateResults();
}

void WideBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        // Set before `setQuery`, whose text change runs `updateResults`, which wants `m_shown`.
        // Later shows keep what has been typed.
        m_shown = true;
        if (WideBarShot::query) setQuery(*WideBarShot::query);
    }
    claimKeys();
    updateResults();
}

// The panel is not the bar's child, so hiding the bar alone would leave it standing.
void WideBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_results) m_results->hide();
}

void WideBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ChromePaint::color(Theme::ground(), this));
    // A line one pixel high along the bottom edge, drawn over the ground.
    painter.fillRect(QRect(0, height() - 1, width(), 1), ChromePaint::color(Theme::line(), this));
}

} // namespace tessel::calendar
