/*
 * Builds the home view's widgets for the layout kind its state reports, and keeps them in step
 * with that state afterwards. Window commands and clicks change the state; the state's signals
 * come back to slots that rebuild the layout, replace the month grid, feed the day strip or move
 * the toasts. Parts belonging to one layout are held in guarded pointers that turn null when the
 * layout is deleted, so a null part means the present layout has none. Geometry goes one way: the
 * state learns the size first, then layout and bar are placed, then the portrait column's room is
 * shared out, and the toasts come last.
 */
#include "calendar/home/HomeView.h"

#include "calendar/detail/EventDetailView.h"
#include "calendar/grids/LandscapeGrid.h"
#include "calendar/grids/MonthGrid.h"
#include "calendar/grids/YearView.h"
#include "calendar/home/AgendaFocus.h"
#include "calendar/home/AgendaList.h"
#include "calendar/home/BottomBar.h"
#include "calendar/home/DayStrip.h"
#include "calendar/home/HomeLifecycle.h"
#include "calendar/home/HomeSheets.h"
#include "calendar/home/MediumLayout.h"
#include "calendar/home/PortraitHeader.h"
#include "calendar/home/SignInCard.h"
#include "calendar/home/TodayButton.h"
#include "calendar/home/Tour.h"
#include "calendar/home/TourOverlay.h"
#include "calendar/home/WideLayout.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/invites/UndoToast.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/shell/RailButton.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/TesselCalendarMenu.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/shell/TesselRail.h"
#include "calendar/shell/TourAnchor.h"
#include "calendar/store/CalendarStore.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Spring.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <tuple>

namespace tessel::calendar {

namespace {
// An empty optional stands for the process's own arguments. The value is read when the queued
// launch and walkthrough calls run, not when the view is made.
std::optional<QStringList> &homeLaunchArguments()
{
    static std::optional<QStringList> arguments;
    return arguments;
}
} // namespace

void HomeView::setLaunchArgumentsForTests(std::optional<QStringList> arguments)
{
    // Takes effect for a view already constructed too, as long as the event loop has not yet run
    // its queued launch. Passing an empty optional goes back to the process's arguments.
    homeLaunchArguments() = std::move(arguments);
}

HomeView::HomeView(CalendarStore &store, QWidget *parent)
    : QWidget(parent), m_store(store), m_state(new HomeState(store, nullptr, nullptr, this)),
      m_toastSpring(new Spring(this))
{
    m_sheets = new HomeSheets(*m_state, this);
    m_lifecycle = new HomeLifecycle(*m_state, this);
    setObjectName(QStringLiteral("HomeView"));
    // With this view as the context object the connection ends when the view does. Posted objects
    // that do not decode to a command are dropped.
    connect(&TesselCommandBus::shared(), &TesselCommandBus::posted, this, [this](const QVariant &object) {
        if (const std::optional<TesselCommand> command = TesselCommandBus::command(object)) hear(*command);
    });
    tourAnchor(this, QStringLiteral("home"));

    connect(m_state, &HomeState::layoutChanged, this, &HomeView::chooseLayout);
    connect(m_state, &HomeState::modeChanged, this, &HomeView::chooseLayout);
    connect(m_state, &HomeState::preferenceChanged, this, [this] { update(); });
    // The sideways grid takes the ping as a constructor argument, so a new ping reaches it only
    // through a rebuilt layout. This calls buildLayout directly because chooseLayout would return
    // early on an unchanged kind.
    connect(m_state, &HomeState::todayPingChanged, this, [this] {
        if (m_kind == HomeLayout::Kind::sidewaysPhone) buildLayout(m_kind);
    });
    connect(m_state, &HomeState::stripChanged, this, &HomeView::followStrip);
    connect(m_state, &HomeState::focusChanged, this, &HomeView::followStrip);
    connect(m_state, &HomeState::nowVisibleChanged, this, &HomeView::placeToasts);
    connect(m_state, &HomeState::focusChanged, this, &HomeView::followGrid);
    connect(m_state, &HomeState::gridMonthChanged, this, &HomeView::followGrid);
    // Only these two preferences change the grid's shape, so the others do not cost a new grid.
    connect(m_state, &HomeState::preferenceChanged, this, [this](const QString &key) {
        if (key == QLatin1String(HomeState::expandedKey) || key == QLatin1String(HomeState::weekStartKey))
            followGrid();
    });
    // The grid is handed the dots when it is made; new dots therefore mean a new grid.
    connect(&m_store, &CalendarStore::dotsChanged, this, &HomeView::followGrid);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &HomeView::followScene);
    // Other problems can change the card's height, so the room is shared out again after the card
    // has them.
    connect(&m_state->invites(), &InviteStore::problemsChanged, this, [this] {
        if (!m_signIn) return;
        m_signIn->setProblems(m_state->invites().problems());
        followRoom();
    });

    // Both toasts must exist before chooseLayout below: buildLayout ends in placeToasts, which
    // uses them without a null check.
    m_undoToast = new UndoToast(&m_state->invites(), this);
    m_noticeToast = new NoticeToast(m_state->notice(), this);
    connect(m_undoToast, &UndoToast::formChanged, this, &HomeView::placeToasts);
    connect(&m_state->invites(), &InviteStore::failureChanged, this, &HomeView::placeToasts);
    chooseLayout();
    // Launch waits for the event loop, so it runs after the constructor has returned and the first
    // layout stands. It is dropped if the view is destroyed before then.
    QTimer::singleShot(0, this, [this] {
        m_lifecycle->launch(homeLaunchArguments().value_or(QCoreApplication::arguments()));
    });
}

HomeView::~HomeView()
{
    // The walkthrough first: it watches the widgets that go with the view.
    delete m_tour;
}

// This getter and those below are defined here because the header only forward-declares the part
// types, and a guarded pointer needs the full type to hand out a raw one.
AgendaList *HomeView::agenda() const
{
    return m_agenda;
}

DayStrip *HomeView::strip() const
{
    return m_strip;
}

PortraitHeader *HomeView::header() const
{
    return m_header;
}

BottomBar *HomeView::bottomBar() const
{
    return m_bar;
}

MonthGrid *HomeView::monthGrid() const
{
    return m_monthGrid;
}

YearView *HomeView::yearView() const
{
    return m_year;
}

TourOverlay *HomeView::tourOverlay() const
{
    return m_tour;
}

// The layout is stored once, as a plain widget. The cast gives null both for another kind of
// layout and for no layout, so there is no second pointer to keep in step.
MediumLayout *HomeView::mediumLayout() const
{
    return qobject_cast<MediumLayout *>(m_layout.data());
}

WideLayout *HomeView::wideLayout() const
{
    return qobject_cast<WideLayout *>(m_layout.data());
}

SignInCard *HomeView::signInCard() const
{
    return m_signIn;
}

void HomeView::install()
{
    // The view is made with the parent it is handed, which then owns it.
    TesselCalendarWindow::setHomeMaker(
        [](CalendarStore &store, QWidget *parent) -> QWidget * { return new HomeView(store, parent); });
    TesselCalendarMenu::startTour() = [] { Tour::shared().start(); };
}

void HomeView::hear(TesselCommand command)
{
    m_heard.append(command);
    switch (command) {
    case TesselCommand::today:
        m_state->goToday(true);
        break;
    case TesselCommand::search:
        // The seed is emptied before the sheet is set, so that a seed left by an earlier search is
        // gone when the sheet opens.
        m_state->setSearchSeed(QString());
        m_state->setSheet(HomeState::Sheet::search);
        break;
    case TesselCommand::settings:
        // The first call fetches the host's hook and the second runs it; an empty hook falls back
        // to this view's own settings sheet.
        if (TesselCalendarMenu::openAppSettings())
            TesselCalendarMenu::openAppSettings()();
        else
            m_state->setSheet(HomeState::Sheet::settings);
        break;
    case TesselCommand::newEvent:
        // The wide layout opens its entry; the other layouts set an add target on the focused day
        // with an empty string beside it.
        if (m_state->wide())
            m_state->openEntry();
        else
            m_state->setAdding(HomeState::AddTarget{m_state->focus(), QString()});
        break;
    case TesselCommand::ask:
        m_state->setSheet(HomeState::Sheet::ask);
        break;
    case TesselCommand::agenda:
        m_state->setMode(QString::fromLatin1(HomeState::agendaMode));
        break;
    case TesselCommand::duzeradez:
        m_state->setMode(QString::fromLatin1(HomeState::stripMode));
        break;
    case TesselCommand::year:
        m_state->setMode(QString::fromLatin1(HomeState::yearMode));
        break;
    case TesselCommand::prefs:
        m_state->setSets(CalendarSets::saved());
        break;
    }
}

void HomeView::resizeEvent(QResizeEvent *)
{
    m_state->setTopInset(HomeState::platformTopInset());
    // The state hears of the size before anything is placed, because a new size may change the
    // layout kind and so replace the layout through chooseLayout. The geometry calls below then
    // apply to whichever layout stands now.
    m_state->sizeChanged(QSizeF(size()));
    if (m_layout) m_layout->setGeometry(rect());
    if (m_tour) m_tour->setGeometry(rect());
    placeBar();
    followRoom();
    // Last, because placeBar raises the bar and the toasts have to be raised over it again.
    placeToasts();
}

void HomeView::placeBar()
{
    // Only the portrait layout has a bar.
    if (!m_bar) return;
    m_bar->setGeometry(0, height() - BottomBar::fadeHeight, width(), BottomBar::fadeHeight);
    m_bar->raise();
    // The bar lies over the agenda's foot, which runs to the view's.
    if (m_agenda) m_agenda->setFootCover(m_bar->rowCover());
}

void HomeView::chooseLayout()
{
    const HomeLayout::Kind kind = m_state->layoutKind();
    const QString mode = m_state->mode();
    // A mode change rebuilds only the portrait layout, whose parts differ by mode: going from
    // agenda to year there rebuilds, while the same change in the wide layout returns here. The
    // built flag is needed because the kind starts out as portrait before anything has been made.
    if (m_built && kind == m_kind && (kind != HomeLayout::Kind::portrait || mode == m_builtMode)) return;
    buildLayout(kind);
}

void HomeView::buildLayout(HomeLayout::Kind kind)
{
    m_built = true;
    m_kind = kind;
    m_builtMode = m_state->mode();
    // The deletes are immediate. Deleting the layout also takes its header, card, strip, grid and
    // agenda and nulls their pointers, while the bar is a child of this view and has to go
    // separately. Code running inside a layout's own callback must therefore not cause a rebuild
    // directly; the year view's pick is queued for that reason.
    delete m_tour;
    delete m_layout;
    delete m_bar;
    m_placeholder.clear();
    switch (kind) {
    case HomeLayout::Kind::portrait:
        m_layout = portrait();
        break;
    case HomeLayout::Kind::sidewaysPhone:
        m_layout = sidewaysPhone();
        break;
    case HomeLayout::Kind::wide:
        m_layout = wide();
        // The walkthrough starts only in the wide layout.
        QTimer::singleShot(0, this, [] {
            Tour::shared().startIfNew(homeLaunchArguments().value_or(QCoreApplication::arguments()));
        });
        break;
    case HomeLayout::Kind::medium:
        m_layout = new MediumLayout(*m_state, this);
        break;
    }
    if (m_layout) {
        // Changing the parent hides a widget, and a child added to a visible parent stays hidden
        // as well, so show must follow. Lowering it keeps the bar and the toasts above.
        if (m_layout->parentWidget() != this) m_layout->setParent(this);
        m_layout->setGeometry(rect());
        m_layout->show();
        m_layout->lower();
    }
    // The walkthrough shows over the wide layout only.
    if (kind == HomeLayout::Kind::wide) m_tour = new TourOverlay(Tour::shared(), this, m_layout);
    if (kind == HomeLayout::Kind::portrait) {
        m_bar = new BottomBar(*m_state, this);
        m_bar->show();
        if (m_bar->fade()) m_bar->fade()->show();
        placeBar();
        if (m_agenda) new AgendaFocus(*m_agenda, *m_bar);
        // The month's room is known with the bar's.
        followRoom();
    }
    placeToasts();
    update();
}

// Returns the column without a parent; buildLayout adopts it. Year mode returns early with no
// agenda, strip or grid slot, which makes portraitRoom answer with its defaults.
QWidget *HomeView::portrait()
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("HomePortrait"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new PortraitHeader(*m_state, column);
    layout->addWidget(m_header);
    m_signIn = new SignInCard(
        m_state->invites().problems(), [this] { m_state->setSheet(HomeState::Sheet::notifications); },
        column);
    // The card coming or going (dismissed) changes the month's room.
    m_signIn->installEventFilter(this);
    layout->addWidget(m_signIn);
    const QString mode = m_state->mode();
    if (mode == QLatin1String(HomeState::yearMode)) {
        // Twelve months from this one; a day picked there shows the agenda on that day.
        HomeState *state = m_state;
        // The zone is copied now, for the click that comes later. The first moment of the picked
        // day in that zone is used, which need not be midnight where the clocks change.
        const QTimeZone zone = m_state->calendar().zone;
        m_year = new YearView(
            m_store, m_state->calendar().firstDayOfWeek(), std::nullopt, false,
            [state, zone](const QDate &day) {
                // After the click: the new mode takes the year view away.
                QTimer::singleShot(0, state, [state, zone, day] {
                    state->setMode(QString::fromLatin1(HomeState::agendaMode));
                    state->foldThenPick(day.startOfDay(zone));
                });
            },
            column);
        m_year->setObjectName(QStringLiteral("HomeYear"));
        layout->addWidget(m_year, 1);
        return column;
    }
    if (mode == QLatin1String(HomeState::stripMode)) {
        CalendarStore &store = m_store;
        m_strip = new DayStrip(
            m_state->stripDays(), m_state->ticks(), m_state->focus(), m_state->calendar(),
            [this](const QDateTime &day) {
                // The month grid comes back on the day picked here, not on a month paged there before.
                m_state->setGridMonth(std::nullopt);
                m_state->pick(day);
            },
            DayStrip::Pick([&store](const QDateTime &day) { store.ensureWindow(day); }), column);
        layout->addWidget(m_strip);
    } else {
        // The slot stays for the column's life while followGrid replaces the grid inside it. A
        // null slot tells the other methods that this mode has no month grid.
        m_gridSlot = new QWidget(column);
        auto *slot = new QVBoxLayout(m_gridSlot);
        // The compact grid sits 12 points in from the sides, 8 below the card above it and 8 above the
        // agenda, so that its last row never meets a row the agenda cuts at its top.
        slot->setContentsMargins(12, 8, 12, 8);
        layout->addWidget(m_gridSlot);
        // Neither agenda nor bar exists yet, so this grid is made with the default room. The
        // followRoom call at the end of buildLayout replaces it if the measured room differs.
        followGrid();
    }
    m_agenda = new AgendaList(*m_state, column);
    // The agenda takes what the header, the sign-in card and the month leave it: a short window (a
    // 1000-pixel screen at twice the scale, with the card up at launch) never squeezes the month,
    // whose last row would then lie under the agenda; the month folds to its week instead, or gives way,
    // where the agenda would keep too little (`portraitRoom`).
    m_agenda->setSizePolicy(m_agenda->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    layout->addWidget(m_agenda, 1);
    return column;
}

// Makes a whole new grid, since its month, focus, dots and row size all go in through the
// constructor. The row size and week count used are recorded, so that followRoom can tell whether
// the grid still fits.
void HomeView::followGrid()
{
    if (!m_gridSlot) return;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // A month paged to wins over the focus: with the focus on 14 March and the grid paged to May,
    // May is drawn while the focus passed on stays 14 March.
    const QDate month = m_state->gridMonth().value_or(m_state->focus()).toTimeZone(zone).date();
    const QDate focus = m_state->focus().toTimeZone(zone).date();
    HomeState *state = m_state;
    m_gridRowMin = gridRowMin();
    m_sixWeeks = portraitRoom().sixWeeks;
    // Six weeks need both the stored choice and the room. A lack of room folds only what is drawn,
    // so the choice applies again once there is height for it.
    auto *grid = new MonthGrid(
        month, focus, m_state->expanded() && m_sixWeeks, m_store.dots(), m_state->calendar().firstDayOfWeek(),
        m_gridRowMin, [state, zone](QDate day) { state->foldThenPick(day.startOfDay(zone)); },
        [state](int step) { state->stepGridMonth(step); }, m_gridSlot);
    grid->setObjectName(QStringLiteral("HomeMonthGrid"));
    delete m_monthGrid;
    m_monthGrid = grid;
    m_gridSlot->layout()->addWidget(grid);
}

// Runs on each resize and whenever the card shows, hides or changes its problems, so it remakes
// the grid only if the row size or week count differs from the last one made.
void HomeView::followRoom()
{
    const PortraitRoom room = portraitRoom();
    if (m_signIn) m_signIn->setCompact(room.compactCard);
    if (!m_gridSlot) return;
    m_gridSlot->setVisible(room.monthShown);
    if (gridRowMin() != m_gridRowMin || room.sixWeeks != m_sixWeeks) followGrid();
}

std::optional<int> HomeView::gridRowMin() const
{
    if (!m_state->isShort()) return std::nullopt;
    return HomeState::shortRowMin;
}

// Tries each way of sharing in turn by adding up heights, and changes no widget. Without agenda,
// header or bar it returns the defaults: six weeks, month shown, full card.
HomeView::PortraitRoom HomeView::portraitRoom() const
{
    // Before the bar is made the room is not known; the month is made again with the bar.
    if (!m_agenda || !m_header || !m_bar) return {};
    const bool card = m_signIn && m_signIn->shown();
    const bool compactFits = card && m_signIn->compactFits(width());
    // Say the view is 700 high, the header 60, the card 120, the bar covers 90 and six rows take
    // 314. With the slot's margins of 8 and 8 the month takes 330, leaving the agenda 700 - 510 -
    // 90 = 100. If the least sight were 110 this way fails; one week of 50 takes 66 with margins,
    // leaves 364 and is chosen.
    const auto agendaKeeps = [&](const PortraitRoom &room) {
        int taken = m_header->sizeHint().height();
        if (m_gridSlot && room.monthShown) {
            const QMargins slot = m_gridSlot->layout()->contentsMargins();
            taken += slot.top() + slot.bottom() +
                     MonthGrid::heightFor(room.sixWeeks ? MonthGrid::rows : 1, gridRowMin());
        }
        if (m_strip) taken += m_strip->sizeHint().height();
        if (card) taken += m_signIn->heightFor(width(), room.compactCard);
        return height() - taken - m_bar->rowCover() >= AgendaList::leastSight;
    };
    // The order is the order of preference. Without a card there are just the first two ways, so
    // the week is the last resort; with a card that fits its compact form and a month grid there
    // are four. In strip mode the first two take equal height, and only the compact card can gain
    // room.
    QList<PortraitRoom> ways{{true, true, false}, {false, true, false}};
    if (compactFits) ways.append({false, true, true});
    // Today's list before the month while the sign-in card takes room: the title above still names the
    // month, and Today goes there; the week comes back with the card's going. Without the card the week
    // stays whatever else takes room (a line at the window's foot, a short screen): it is where a day
    // is picked.
    if (m_gridSlot && card) ways.append({false, false, compactFits});
    for (const PortraitRoom &way : std::as_const(ways))
        if (agendaKeeps(way)) return way;
    return ways.last();
}

QWidget *HomeView::sidewaysPhone()
{
    const HomeState::GridArguments a = m_state->landscapeArguments();
    // The grid counts in calendar days of the system zone; the home state keeps their starts.
    const auto atStart = [](const std::function<void(const QDateTime &)> &action) {
        return action ? std::function<void(const QDate &)>([action](const QDate &day) {
            action(day.startOfDay(QTimeZone::systemTimeZone()));
        })
                      : std::function<void(const QDate &)>();
    };
    auto *grid = new LandscapeGrid(m_store, a.focus.toTimeZone(QTimeZone::systemTimeZone()).date(), a.onOpen,
                                   a.onToday, a.onAdd, atStart(a.onFocus), a.dayCount, a.firstWeekday,
                                   a.chrome, a.fitHours, atStart(a.onWeather), a.todayPing);
    HomeState *state = m_state;
    return tesselRail(
        grid,
        [state] {
            auto *top = new QWidget;
            auto *column = new QVBoxLayout(top);
            for (const HomeState::RailItem &item : state->sidewaysRailTop())
                column->addWidget(new RailButton(item.label, item.systemImage, item.badge, item.action, top));
            return top;
        },
        [state] {
            auto *today = new TodayButton;
            // The state is the context object, so the connection ends with either the button or
            // the state.
            QObject::connect(today, &QAbstractButton::clicked, state, [state] { state->goToday(true); });
            return static_cast<QWidget *>(today);
        });
}

QWidget *HomeView::wide()
{
    return new WideLayout(*m_state, this);
}

void HomeView::followStrip()
{
    if (!m_strip) return;
    // The strip takes new inputs in place, unlike the month grid, which is replaced.
    m_strip->setInputs(m_state->stripDays(), m_state->ticks(), m_state->focus(), m_state->calendar());
}

void HomeView::placeToasts()
{
    // Where the toasts belong now: the invitations' toast at the inset, the notice's above it.
    const auto targets = [this] {
        const int inset = m_state->toastInset();
        int undoHeight = 0;
        if (m_undoToast->form() != UndoToast::Form::none)
            undoHeight = m_undoToast->hasHeightForWidth() ? m_undoToast->heightForWidth(width())
                                                          : m_undoToast->sizeHint().height();
        return std::make_tuple(inset + undoHeight, height() - inset - undoHeight, undoHeight);
    };
    // The order of raising is the stacking order: the notice over the invitations' toast, and the
    // walkthrough over both.
    m_undoToast->raise();
    m_noticeToast->raise();
    if (m_tour) m_tour->raiseAll();
    // A failure of the invitations coming or going moves the toasts with the home view's spring; while it
    // runs, each frame heads for wherever they belong then.
    const bool failure = m_state->invites().failure().has_value();
    const bool animate = failure != m_failureShown && isVisible();
    // Recorded before the early return, so one change of failure starts at most one animation, and
    // a change while hidden is not animated later.
    m_failureShown = failure;
    if (!animate) {
        // A running spring works out its targets on each frame, so placing the toasts here would
        // only make them jump.
        if (m_toastSpring->running()) return;
        const auto [lift, top, undoHeight] = targets();
        m_undoToast->setGeometry(0, top, width(), undoHeight);
        m_noticeToast->setLift(lift);
        return;
    }
    // The move starts from where the toasts are now, so a change in mid-run carries on from there.
    // A toast not yet on screen starts at the inset line, 710 in the example above, and grows
    // upwards from it.
    const int fromLift = m_noticeToast->lift();
    const int fromTop = m_undoToast->isVisible() && m_undoToast->height() > 0
                            ? m_undoToast->y()
                            : height() - m_state->toastInset();
    // Halfway, at 0.5, the example's lift has gone from 90 to 115 and the top from 710 to 685. The
    // height is set to its final value from the first frame.
    m_toastSpring->start(
        0, 1, Spring::Motion::response(0.5, 0.85), [this, fromLift, fromTop, targets](double p) {
            const auto [lift, top, undoHeight] = targets();
            m_noticeToast->setLift(int(std::lround(fromLift + (lift - fromLift) * p)));
            m_undoToast->setGeometry(0, int(std::lround(fromTop + (top - fromTop) * p)), width(), undoHeight);
        });
}

void HomeView::showEvent(QShowEvent *)
{
    // Minimising is reported to the window alone, so the view filters its window's events. The
    // window can differ from one showing to the next if the view was given a new parent, hence the
    // filter moves along.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    followScene();
}

void HomeView::hideEvent(QHideEvent *)
{
    followScene();
}

bool HomeView::eventFilter(QObject *watched, QEvent *event)
{
    // Dismissing the card frees height, which may bring back the month or its six weeks.
    if (watched == m_signIn && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) followRoom();
    // A filter sees the event before the window has handled it, so reading the scene is queued
    // until the window's own state is settled.
    if (watched == m_watchedWindow && (event->type() == QEvent::WindowStateChange ||
                                       event->type() == QEvent::Hide || event->type() == QEvent::Show))
        QTimer::singleShot(0, this, &HomeView::followScene);
    // No event is swallowed here; both cases above only observe.
    return QWidget::eventFilter(watched, event);
}

// The same phase can be reported several times running, for instance by the view's own show event
// and then by the window's, so sceneChanged must bear repeats.
void HomeView::followScene()
{
    // Background: the window hidden or minimised; active: shown while the application is active.
    QWidget *w = window();
    // Inactive is what remains: the window is on screen but the application is not the active one.
    HomeState::ScenePhase phase = HomeState::ScenePhase::inactive;
    if (!w->isVisible() || w->isMinimized())
        phase = HomeState::ScenePhase::background;
    else if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        phase = HomeState::ScenePhase::active;
    m_lifecycle->sceneChanged(phase);
}

void HomeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour is resolved against the palette at each paint, so no stored colour has to follow
    // a palette change.
    painter.fillRect(rect(), Theme::ground().resolve(palette()));
    if (m_placeholder.isEmpty()) return;
    painter.setPen(Theme::muted().resolve(palette()));
    painter.setFont(Theme::font(Theme::TextStyle::title, QFont::DemiBold));
    painter.drawText(rect(), Qt::AlignCenter, m_placeholder);
}

} // namespace tessel::calendar
