/*
 * Builds a row of controls over one shared HomeState and keeps it in step. Clicks write to the
 * state, never straight to another control; signals from the state and its invite store then run
 * the follow functions, which reread the current values, refresh the controls and end in place(),
 * the one function that positions them. Keyboard shortcuts take another path: they belong to a
 * window, so they are claimed when the bar is shown and not when it is built.
 */
#include "calendar/home/MediumBar.h"

#include "calendar/home/GlassCircle.h"
#include "calendar/home/HomeState.h"
#include "calendar/home/MediumPill.h"
#include "calendar/home/SetPicker.h"
#include "calendar/home/ViewMenu.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/menus/ShortcutRegistry.h"
#include "calendar/shell/WideBar.h"
#include "kits/diagnostics/Usage.h"

#include <QKeySequence>

namespace tessel::calendar {

namespace {
// The scope menu's rows: one per scope, the current one checked, the bare digit as its key.
QList<CMItem::Section> mediumScopeRows(HomeState &state)
{
    CMItem::Section rows;
    const QString current = state.wideView();
    // The actions run long after this loop, so each captures a pointer to the state and its own
    // copy of the id. The state must outlive the menu that holds the rows.
    HomeState *s = &state;
    for (const WideBar::View &view : WideBar::views()) {
        CMItem row(view.label);
        row.checked = current == view.id;
        // The key text is a digit: "3" becomes Qt::Key_0 + 3, which is Qt::Key_3.
        row.key = Qt::Key(Qt::Key_0 + view.key.toInt());
        const QString id = view.id;
        row.action = [s, id] { s->setWideView(id); };
        rows.append(row);
    }
    return {rows};
}
} // namespace

MediumBar::MediumBar(HomeState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("MediumBar"));
    HomeState *s = &m_state;
    m_sidebar = new GlassCircle(QStringLiteral("sidebar.left"), QString(), 0, GlassCircle::bar(), this);
    connect(m_sidebar, &QAbstractButton::clicked, this, [s] { s->setMediumSidebar(!s->mediumSidebar()); });
    m_viewMenu = new ViewMenu(state, true, this);
    m_setPicker = new SetPicker(state, true, this);
    m_today = new MediumPill(QStringLiteral("Today"), false, this);
    m_today->setAccessibleName(QStringLiteral("Go to today"));
    connect(m_today, &QAbstractButton::clicked, this, [s] { s->goToday(true); });
    m_scopePill = new MediumPill(scopeLabel(state.wideView()), true);
    // The pill is only the menu's face: it lets mouse events through to the widget underneath
    // instead of acting as a button.
    m_scopePill->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_scope = new TesselMenu(mediumScopeRows(state), m_scopePill, scopeMenuWidth,
                             QStringLiteral("mediumview"), this);
    m_scope->setFixedSize(m_scopePill->size());
    m_notifications = new GlassCircle(QStringLiteral("tray.full"), QString(), 0, GlassCircle::bar(), this);
    connect(m_notifications, &QAbstractButton::clicked, this,
            [s] { s->setSheet(HomeState::Sheet::notifications); });
    m_search = new GlassCircle(QStringLiteral("magnifyingglass"), QStringLiteral("Search"), 0,
                               GlassCircle::bar(), this);
    connect(m_search, &QAbstractButton::clicked, this, &MediumBar::openSearch);

    // This signal serves every preference, so other keys are filtered out before the rows are
    // rebuilt.
    connect(&state, &HomeState::preferenceChanged, this, [this](const QString &key) {
        if (key == QLatin1String(HomeState::wideViewKey)) followScope();
    });
    connect(&state, &HomeState::layoutChanged, this, &MediumBar::followSidebar);
    // One handler serves all four signals because it rereads the badge and the problems each time,
    // so their order does not matter.
    connect(&state.invites(), &InviteStore::invitesChanged, this, &MediumBar::followInvites);
    connect(&state.invites(), &InviteStore::problemsChanged, this, &MediumBar::followInvites);
    connect(&state.invites(), &InviteStore::holdingChanged, this, &MediumBar::followInvites);
    connect(&state.invites(), &InviteStore::sendingChanged, this, &MediumBar::followInvites);
    // These run last because each ends in place(), which uses every control's pointer.
    followScope();
    followSidebar();
    followInvites();
}

void MediumBar::claimKeys()
{
    // The hidden keys, held in the registry of the window the bar shows in.
    if (m_claimedIn == window()) return;
    // The old window must give up the keys before the new one claims them. If that window has been
    // destroyed the QPointer is null and there is nothing to release.
    if (m_claimedIn) ShortcutRegistry::of(m_claimedIn).release(this);
    m_claimedIn = window();
    ShortcutRegistry &registry = ShortcutRegistry::of(this);
    HomeState *s = &m_state;
    for (const WideBar::View &view : WideBar::views()) {
        const QString id = view.id;
        registry.claim(QKeySequence(QStringLiteral("Ctrl+") + view.key), this,
                       [s, id] { s->setWideView(id); });
    }
    registry.claim(QKeySequence(Qt::CTRL | Qt::Key_T), this, [s] { s->goToday(true); });
    registry.claim(QKeySequence(Qt::CTRL | Qt::Key_F), this, [this] { openSearch(); });
}

void MediumBar::showEvent(QShowEvent *)
{
    // MediumLayout creates the bar without a parent, so during construction window() would be the
    // bar itself. Later shows in the same window return early in claimKeys().
    claimKeys();
}

int MediumBar::topPadding(double topInset)
{
    // An inset below one point counts as none: 0.5 gives 16, 59 gives 6.
    return topInset < 1 ? 16 : 6;
}

QString MediumBar::scopeLabel(const QString &wideView)
{
    for (const WideBar::View &view : WideBar::views())
        if (view.id == wideView) return view.label;
    return QStringLiteral("Week");
}

int MediumBar::rowBottom() const
{
    // Without an inset this is 16 + 50 = 66, otherwise 6 + 50 = 56. The inset itself is not
    // included; MediumLayout::place() adds it.
    return topPadding(m_state.topInset()) + controlHeight;
}

void MediumBar::openSearch()
{
    Usage::record(Usage::Feature::searchOpen);
    // The seed is emptied before the sheet changes, so whatever reacts to the sheet finds no
    // earlier text.
    m_state.setSearchSeed(QString());
    m_state.setSheet(HomeState::Sheet::search);
}

void MediumBar::followScope()
{
    const QString label = scopeLabel(m_state.wideView());
    m_scopePill->setPillText(label);
    // setPillText() resizes the pill to its new label. The menu has to copy that size before
    // place() measures it, or the row would be spaced for the old label.
    m_scope->setFixedSize(m_scopePill->size());
    m_scope->setAccessibleName(QStringLiteral("View, %1").arg(label));
    m_scope->setSections(mediumScopeRows(m_state));
    place();
}

void MediumBar::followSidebar()
{
    m_sidebar->setLabel(m_state.mediumSidebar() ? QStringLiteral("Hide the sidebar")
                                                : QStringLiteral("Show the sidebar"));
    place();
}

void MediumBar::followInvites()
{
    const InviteStore &invites = m_state.invites();
    const int badge = invites.badge();
    m_notifications->setBadge(badge);
    m_notifications->setSymbol(invites.problems().isEmpty()
                                   ? QStringLiteral("tray.full")
                                   : QStringLiteral("exclamationmark.triangle.fill"));
    m_notifications->setLabel(QStringLiteral("Notifications, ") + QString::number(badge) +
                              QStringLiteral(" waiting"));
    // Visibility is settled before place(), which gives a hidden button no room.
    m_notifications->setVisible(badge >= 1);
    place();
}

void MediumBar::place()
{
    // Each control keeps room around its drawn shape for the shadow; the row spaces the shapes.
    const int top = topPadding(m_state.topInset());
    constexpr int room = GlassCircle::room;
    int x = sidePadding;
    for (QWidget *control : QList<QWidget *>{m_sidebar, m_viewMenu, m_setPicker, m_today, m_scope}) {
        // Moving back by the room puts the drawn edge, not the widget's edge, at x. The step is
        // then the drawn width plus 10, so neighbouring widgets may overlap while their shapes
        // stay 10 apart.
        control->move(x - room, top - room);
        x += control->width() - 2 * room + spacing;
    }
    int right = width() - sidePadding;
    for (QWidget *control : QList<QWidget *>{m_search, m_notifications}) {
        // isHidden() is used because isVisible() is also false while a parent is not yet shown,
        // which would drop both buttons from an early layout.
        if (control->isHidden()) continue;
        control->move(right - control->width() + room, top - room);
        right -= control->width() - 2 * room + spacing;
    }
}

void MediumBar::resizeEvent(QResizeEvent *)
{
    place();
}

} // namespace tessel::calendar
