/*
 * Arranges the sidebar, divider, top bar and main column, and joins their controls to the home
 * state. Clicks go through action callbacks into HomeState; its change signals come back and
 * update the parts, so the bar and the sidebar are not wired to each other. followSidebar() makes
 * or drops the sidebar, followEntry() opens or closes its typed entry, and place() sets the
 * geometry by hand. keepFocusFrom() has to run before a part that may hold the keyboard goes.
 */
#include "calendar/home/WideLayout.h"

#include "calendar/entry/QuickEntryPanel.h"
#include "calendar/home/HomeState.h"
#include "calendar/home/SetPicker.h"
#include "calendar/home/ViewMenu.h"
#include "calendar/home/WideMain.h"
#include "calendar/home/WideShortcuts.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/InnerCameraReserve.h"
#include "calendar/shell/WideBar.h"
#include "calendar/shell/WideBarShot.h"
#include "calendar/shell/WideSidebar.h"
#include "calendar/understanding/MorningBriefCard.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
// The hairline between the sidebar and the main column.
class WideDivider : public QWidget
{
public:
    explicit WideDivider(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("WideDivider")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Theme::line().resolve(palette()));
    }
};
} // namespace

WideLayout::WideLayout(HomeState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("WideLayout"));
    setFocusPolicy(Qt::ClickFocus);
    // The keys first: the set picker's rows then find Alt+digits held and leave them to these.
    new WideShortcuts(state, this);
    m_divider = new WideDivider(this);
    // The callbacks capture this pointer rather than `this`, so the home state has to outlive the
    // bar and the sidebar.
    HomeState *s = &m_state;
    WideBar::Actions actions;
    actions.onPrev = [s] { s->shift(-1); };
    actions.onNext = [s] { s->shift(1); };
    actions.onToday = [s] { s->goToday(true); };
    actions.onBadge = [s] { s->setSheet(HomeState::Sheet::notifications); };
    actions.onSearch = [s] {
        s->setSearchSeed(QString());
        s->setSheet(HomeState::Sheet::search);
    };
    actions.onPick = [s](const Occurrence &o) {
        s->pick(o.start);
        s->openEvent(o);
    };
    actions.onSearchAll = [s](const QString &text) {
        s->setSearchSeed(text);
        s->setSheet(HomeState::Sheet::search);
    };
    actions.onAsk = [s] { s->setSheet(HomeState::Sheet::ask); };
    // The builder sets m_bar as a side effect, and the connections below use m_bar at once, so it
    // has to have run by the time the constructor of InnerCameraReserve returns.
    m_top = new InnerCameraReserve(
        [this, s, actions](qreal reserve) -> QWidget * {
            m_bar = new WideBar(s->store(), s->wideView(), s->invites().badge(), actions,
                                leadingInset(s->sidebarShown(), HomeState::platform().isMac), reserve,
                                new ViewMenu(*s, false));
            return m_bar;
        },
        this);
    connect(m_bar, &WideBar::viewChanged, this, [s](const QString &view) { s->setWideView(view); });
    connect(&state.invites(), &InviteStore::invitesChanged, m_bar,
            [this] { m_bar->setBadge(m_state.invites().badge()); });
    m_main = new WideMain(state, this);
    // The bar lies over the content, so what it drops down covers the grid.
    m_top->raise();

    connect(&state, &HomeState::preferenceChanged, this, [this](const QString &key) {
        if (key == QLatin1String(HomeState::wideViewKey)) m_bar->setView(m_state.wideView());
        if (key == QLatin1String(HomeState::sidebarKey)) followSidebar();
        if (key == QLatin1String(HomeState::weekStartKey) && m_sidebar)
            m_sidebar->setCalendar(m_state.calendar());
    });
    connect(&state, &HomeState::focusChanged, this, [this] {
        if (m_sidebar) m_sidebar->setFocusDate(m_state.focus());
    });
    connect(&state, &HomeState::entryOpenChanged, this, &WideLayout::followEntry);
    // Comes last: it uses m_divider and m_bar, and through place() also m_top and m_main, so they
    // must all exist by now.
    followSidebar();
}

WideLayout::~WideLayout() = default;

WideSidebar *WideLayout::sidebar() const
{
    return m_sidebar;
}

int WideLayout::sidebarWidth(double width)
{
    // For example, 1280 gives 320, 1000 gives 250 and is raised to 300, and 1600 gives 400 and is
    // cut to 340.
    return std::clamp(int(std::lround(width / 4)), minSidebar, maxSidebar);
}

int WideLayout::leadingInset(bool sidebarShown, bool isMac)
{
    return !sidebarShown && isMac ? windowButtonsInset : 0;
}

// Makes the stored sidebar choice real. The sidebar is created and destroyed rather than kept
// hidden, so a new one starts from the present focus, calendar and entry state. A call that finds
// it already right just renews the divider, insets and geometry.
void WideLayout::followSidebar()
{
    const bool shown = m_state.sidebarShown();
    if (shown && !m_sidebar) {
        HomeState *s = &m_state;
        WideSidebar::Actions actions;
        actions.onPick = [s](const QDateTime &day) { s->pick(day); };
        actions.onOpen = [s](const Occurrence &o) { s->openEvent(o); };
        actions.onAdd = [s] { s->setEntryOpen(true); };
        actions.onAsk = [s] { s->setSheet(HomeState::Sheet::ask); };
        m_sidebar = new WideSidebar(m_state.store(), m_state.focus(), m_state.calendar(), actions,
                                    m_state.entryOpen(), new SetPicker(m_state, false), this);
        connect(m_sidebar, &WideSidebar::entryOpenChanged, this, [s](bool open) { s->setEntryOpen(open); });
        m_sidebar->show();
        followEntry();
    } else if (!shown && m_sidebar) {
        // Comes before hide(), because hiding a focused widget makes Qt pass the focus on.
        keepFocusFrom(m_sidebar);
        m_sidebar->hide();
        m_sidebar->deleteLater();
        // deleteLater() leaves the object alive for now, so the QPointer would still be set; with
        // it cleared, place() below gives the main column the full width at once.
        m_sidebar = nullptr;
    }
    m_divider->setVisible(shown);
    m_bar->setInsets(leadingInset(shown, HomeState::platform().isMac), InnerCameraReserve::reserve);
    place();
}

void WideLayout::followEntry()
{
    if (!m_sidebar) return;
    // The focus is moved before setEntryOpen(false) closes the entry, while the panel that holds
    // it is still there to be found.
    if (!m_state.entryOpen()) keepFocusFrom(m_sidebar->quickEntry());
    m_sidebar->setEntryOpen(m_state.entryOpen());
    // The typed entry takes the keys as it opens.
    if (QuickEntryPanel *entry = m_sidebar->quickEntry(); entry && m_state.entryOpen()) entry->setFocus();
}

void WideLayout::keepFocusFrom(QWidget *going)
{
    // Qt would hand the keys to the next field in the window, where the arrows then edit text instead
    // of paging: the arrangement itself keeps them.
    QWidget *focused = QApplication::focusWidget();
    // isAncestorOf() is false for the widget itself, hence the separate test. A null `going`, as
    // when there is no entry panel, does nothing.
    if (going && focused && (focused == going || going->isAncestorOf(focused)))
        setFocus(Qt::OtherFocusReason);
}

// With a sidebar and a width of 1280, the sidebar takes 0 to 320, the divider one point at 320,
// and the bar and main column start at 321, 959 wide. Without a sidebar both start at 0.
void WideLayout::place()
{
    int x = 0;
    if (m_sidebar) {
        const int w = sidebarWidth(width());
        m_sidebar->setGeometry(0, 0, w, height());
        m_divider->setGeometry(w, 0, 1, height());
        x = w + 1;
    }
    m_top->setGeometry(x, 0, width() - x, WideBar::barHeight);
    // A window lower than the bar would give a negative height, so it is held at 0.
    m_main->setGeometry(x, WideBar::barHeight, width() - x, std::max(0, height() - WideBar::barHeight));
}

void WideLayout::showEvent(QShowEvent *)
{
    // A screenshot's preset pages the window as the bar appears.
    if (WideBarShot::weekStep) m_state.shift(*WideBarShot::weekStep);
}

void WideLayout::resizeEvent(QResizeEvent *)
{
    place();
}

void WideLayout::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::ground().resolve(palette()));
}

} // namespace tessel::calendar
