/*
 * Stacks the bar, title, sign-in card and main content from top to bottom, and slides a sidebar
 * over them. Changes in HomeState arrive as signals: the follow functions bring the title and
 * sidebar up to date, and place() computes the geometry from the top inset and the current
 * heights. The sidebar is built on first opening and kept afterwards. Its position hangs on a
 * single number, m_shown, which the spring moves between 0 and 1 and placeSidebar() turns into
 * coordinates, so a resize during a slide needs no special handling.
 */
#include "calendar/home/MediumLayout.h"

#include "calendar/entry/QuickEntryPanel.h"
#include "calendar/home/GlassCircle.h"
#include "calendar/home/HomeState.h"
#include "calendar/home/MediumBar.h"
#include "calendar/home/MediumTitle.h"
#include "calendar/home/SetPicker.h"
#include "calendar/home/SignInCard.h"
#include "calendar/home/WideMain.h"
#include "calendar/home/WideShortcuts.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/InnerCameraReserve.h"
#include "calendar/shell/WideSidebar.h"
#include "calendar/understanding/MorningBriefCard.h"
#include "platform/MotionPreference.h"
#include "platform/Spring.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
// Extra distance the closed sidebar travels so that its shadow leaves the view too. The shadow
// ends 21 pixels past the panel's last column, within these 24.
constexpr int mediumShadowRoom = 24;

// The dimming behind the sliding sidebar, and the sidebar's shadow on it: a click closes the sidebar.
class MediumScrim : public QAbstractButton
{
public:
    explicit MediumScrim(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("MediumScrim"));
        setAccessibleName(QStringLiteral("Close the sidebar"));
        setFocusPolicy(Qt::NoFocus);
    }
    // Expects `shown` between 0 and 1, since it scales the alpha directly; placeSidebar() clamps
    // it. At 1 the dimming has alpha 255 * 0.28, rounded to 71.
    void setPanel(const QRect &panel, double shown)
    {
        m_panel = panel;
        m_shown = shown;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(),
                         QColor(0, 0, 0, int(std::lround(255 * MediumLayout::scrimOpacity * m_shown))));
        if (m_panel.isEmpty()) return;
        // Black at 18 % over 18 points, 4 to the trailing side.
        constexpr int steps = 9;
        // Nine bands, each 2 pixels wide, fade away from the panel. The first has alpha 255 * 0.18
        // / 2, cut to 22, and the last a ninth of that, cut to 2.
        for (int i = 1; i <= steps; ++i) {
            const int x = m_panel.right() + 1 + 4 + (i - 1) * 2 - 2;
            painter.fillRect(QRect(x, 0, 2, height()),
                             QColor(0, 0, 0, int(255 * 0.18 * (steps - i + 1) / steps / 2)));
        }
    }

private:
    QRect m_panel;
    double m_shown = 0;
};

// The sliding sidebar's frame: the ground behind it and a hairline on its trailing edge.
class MediumSidePanel : public QWidget
{
public:
    explicit MediumSidePanel(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("MediumSidebar"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::ground().resolve(palette()));
    }
    void resizeEvent(QResizeEvent *) override
    {
        // The line is told apart by its object name and gets the last pixel column; any other
        // child widget fills the rest. A child added later is not sized until the next resize, so
        // buildSidebar() sets its geometry itself.
        for (QObject *child : children())
            if (auto *w = qobject_cast<QWidget *>(child)) {
                if (w->objectName() == QLatin1String("MediumSidebarLine"))
                    w->setGeometry(width() - 1, 0, 1, height());
                else
                    w->setGeometry(0, 0, width() - 1, height());
            }
    }
};

// The hairline as a widget of its own. Its object name is what MediumSidePanel looks for when
// sizing its children, so the two must stay the same.
class MediumSideLine : public QWidget
{
public:
    explicit MediumSideLine(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("MediumSidebarLine"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Theme::line().resolve(palette()));
    }
};
} // namespace

MediumLayout::MediumLayout(HomeState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_slide(new Spring(this))
{
    setObjectName(QStringLiteral("MediumLayout"));
    setFocusPolicy(Qt::ClickFocus);
    // The wide layout's keys, before the set picker's, so Alt+digits stay with them.
    new WideShortcuts(state, this);
    HomeState *s = &m_state;
    m_main = new WideMain(state, this);
    m_title = new MediumTitle(this);
    m_signIn = new SignInCard(
        state.invites().problems(), [s] { s->setSheet(HomeState::Sheet::notifications); }, this);
    m_top = new InnerCameraReserve(
        [this, s](qreal) -> QWidget * {
            // m_bar is set only when this callback runs, and place() uses it unchecked, so it has
            // to run before the first layout.
            m_bar = new MediumBar(*s);
            return m_bar;
        },
        this);
    m_add =
        new GlassCircle(QStringLiteral("plus"), QStringLiteral("Add an event"), 0, GlassCircle::add(), this);
    connect(m_add, &QAbstractButton::clicked, this, [s] {
        s->setAdding(HomeState::AddTarget{s->focus(), QString()});
    });
    m_scrim = new MediumScrim(this);
    // The cast is needed because the field is a plain QWidget: the scrim's class is local to this
    // file.
    connect(static_cast<MediumScrim *>(m_scrim), &QAbstractButton::clicked, this, [s] {
        s->setMediumSidebar(false);
        s->setEntryOpen(false);
    });
    m_scrim->hide();
    m_panel = new MediumSidePanel(this);
    new MediumSideLine(m_panel);
    m_panel->hide();

    connect(&state, &HomeState::layoutChanged, this, [this] {
        // The title comes before place(), which reads whether it sits in the inset. place() is
        // still called here because followTitle() calls it only when that answer changes.
        followSidebar();
        followTitle();
        place();
    });
    connect(&state, &HomeState::focusChanged, this, [this] {
        followTitle();
        // The sidebar is null until it is first opened; buildSidebar() then passes it the current
        // focus and calendar.
        if (m_sidebar) m_sidebar->setFocusDate(m_state.focus());
    });
    connect(&state, &HomeState::preferenceChanged, this, [this](const QString &key) {
        if (key == QLatin1String(HomeState::wideViewKey)) followTitle();
        if (key == QLatin1String(HomeState::weekStartKey) && m_sidebar)
            m_sidebar->setCalendar(m_state.calendar());
    });
    connect(&state, &HomeState::entryOpenChanged, this, &MediumLayout::followEntry);
    connect(&state.invites(), &InviteStore::problemsChanged, this, [this] {
        m_signIn->setProblems(m_state.invites().problems());
        place();
    });
    // The card hides itself when dismissed; the content then takes its room.
    m_signIn->installEventFilter(this);
    followTitle();
    followSidebar();
}

MediumLayout::~MediumLayout() = default;

bool MediumLayout::eventFilter(QObject *watched, QEvent *event)
{
    // Either event changes whether the card takes up height. The event is only observed and still
    // goes on to the card.
    if (watched == m_signIn && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) place();
    return QWidget::eventFilter(watched, event);
}

WideSidebar *MediumLayout::sidebar() const
{
    return m_sidebar;
}

int MediumLayout::sidebarWidth(double width)
{
    // A width of 300 gives 246; from about 391 upwards the cap of 320 applies.
    return int(std::min(width * sidebarShare, double(maxSidebar)));
}

bool MediumLayout::titleInInset(const QSizeF &size, double topInset)
{
    // The comparison is strict, so a square view keeps the title in its own row.
    return topInset >= insetTitleFrom && size.width() < size.height();
}

void MediumLayout::followTitle()
{
    // The focus is a moment in time, so it is moved to the calendar's zone before its date is
    // taken. 23:30 UTC on the 4th is already the 5th at UTC+2.
    const QDate focus = m_state.focus().toTimeZone(m_state.calendar().zone).date();
    m_title->setTitle(focus, m_state.wideView());
    const bool inset = titleInInset(QSizeF(size()), m_state.topInset());
    if (inset != m_title->inInset()) {
        m_title->setInInset(inset);
        place();
    }
}

// Called once, at the first opening. The actions capture the state and not the layout; closing the
// sidebar therefore goes through the state and comes back to followSidebar() as a layout change.
void MediumLayout::buildSidebar()
{
    HomeState *s = &m_state;
    WideSidebar::Actions actions;
    actions.onPick = [s](const QDateTime &day) {
        s->pick(day);
        s->setMediumSidebar(false);
    };
    actions.onOpen = [s](const Occurrence &o) {
        s->setMediumSidebar(false);
        s->openEvent(o);
    };
    actions.onAdd = [s] { s->setEntryOpen(true); };
    actions.onAsk = [s] { s->setSheet(HomeState::Sheet::ask); };
    m_sidebar = new WideSidebar(m_state.store(), m_state.focus(), m_state.calendar(), actions,
                                m_state.entryOpen(), new SetPicker(m_state, false), m_panel);
    connect(m_sidebar, &WideSidebar::entryOpenChanged, this, [s](bool open) { s->setEntryOpen(open); });
    m_sidebar->setGeometry(0, 0, m_panel->width() - 1, m_panel->height());
    // A child created under a parent that is already visible stays hidden until it is shown
    // explicitly.
    m_sidebar->show();
}

void MediumLayout::followSidebar()
{
    const bool open = m_state.mediumSidebar();
    const double target = open ? 1 : 0;
    if (open && !m_sidebar) buildSidebar();
    if (open) {
        m_sidebar->setEntryOpen(m_state.entryOpen());
        m_scrim->show();
        m_panel->show();
        m_scrim->raise();
        m_panel->raise();
    }
    // Already at rest where it should be: only the geometry can have changed, so no slide is
    // started.
    if (m_shown == target && !m_slide->running()) {
        placeSidebar();
        return;
    }
    // A slide starts from the present position, so closing at 0.4 runs from 0.4 to 0 without a
    // jump.
    const double from = m_shown;
    // Sliding out hides the widgets only at the end, since they must stay visible on the way.
    // `open` is captured as it was when this slide began.
    const auto done = [this, open] {
        if (!open) {
            m_scrim->hide();
            m_panel->hide();
        }
    };
    // Without animation the end state is set at once. The spring is stopped first, or a running
    // slide would go on overwriting m_shown.
    if (MotionPreference::reduceMotion() || !isVisible()) {
        m_slide->stop();
        m_shown = target;
        placeSidebar();
        done();
        return;
    }
    m_slide->start(
        from, target, Spring::Motion::response(0.5, 0.85),
        [this](double value) {
            m_shown = value;
            placeSidebar();
        },
        done);
}

void MediumLayout::followEntry()
{
    // Nothing is lost without a sidebar: the state keeps the flag, and buildSidebar() reads it.
    if (!m_sidebar) return;
    m_sidebar->setEntryOpen(m_state.entryOpen());
    // Focus moves only when both the entry and the sidebar are open, so typing never goes to a
    // panel out of sight.
    if (QuickEntryPanel *entry = m_sidebar->quickEntry();
        entry && m_state.entryOpen() && m_state.mediumSidebar())
        entry->setFocus();
}

void MediumLayout::placeSidebar()
{
    const int w = sidebarWidth(width());
    // With a width of 320 the panel stands at -344 for 0, -172 for 0.5 and 0 for 1.
    const int x = int(std::lround(-(w + mediumShadowRoom) * (1 - m_shown)));
    m_panel->setGeometry(x, 0, w, height());
    m_scrim->setGeometry(rect());
    // Only the dimming is clamped. A spring value slightly above 1 still moves the panel past its
    // resting place.
    static_cast<MediumScrim *>(m_scrim)->setPanel(m_panel->geometry(), std::clamp(m_shown, 0.0, 1.0));
}

void MediumLayout::place()
{
    const int inset = int(std::lround(m_state.topInset()));
    const bool titleInset = m_title->inInset();
    int y = inset;
    const int barBottom = m_bar->rowBottom();
    // The strip is taller than the row by the shadow's room, but y advances by the row alone, so
    // the shadow falls over what comes next.
    m_top->setGeometry(0, y, width(), barBottom + GlassCircle::room);
    y += barBottom;
    // In the inset the title uses space above y and adds no row; otherwise it pushes everything
    // below it down.
    if (titleInset) {
        m_title->setGeometry(0, 0, width(), inset);
    } else {
        const int h = m_title->rowHeight();
        m_title->setGeometry(0, y, width(), h);
        y += h;
    }
    if (m_signIn->shown()) {
        const int h = m_signIn->heightForWidth(width());
        m_signIn->setGeometry(0, y, width(), h);
        y += h;
    }
    // In a very low view the rows above can exceed the height, so the content's height stops at
    // zero.
    m_main->setGeometry(0, y, width(), std::max(0, height() - y));
    const QSize add = m_add->size();
    // The room is added back so that the drawn circle, not its widget, keeps the 20 and 12 point
    // margins.
    m_add->move(width() - addTrailing - add.width() + GlassCircle::room,
                height() - addBottom - add.height() + GlassCircle::room);
    // Back to front: the content, the title, the bar (its shadows over the content), the add button,
    // then the sidebar's scrim and the sidebar.
    m_main->lower();
    m_title->raise();
    m_top->raise();
    m_add->raise();
    m_scrim->raise();
    m_panel->raise();
    placeSidebar();
}

void MediumLayout::resizeEvent(QResizeEvent *)
{
    // The new size can move the title into or out of the inset, so that is settled before the
    // final layout.
    followTitle();
    place();
}

void MediumLayout::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::ground().resolve(palette()));
}

} // namespace tessel::calendar
