#include "calendar/home/HomeView.h"

#include "calendar/detail/EventDetailView.h"
#include "calendar/grids/LandscapeGrid.h"
#include "calendar/home/AgendaList.h"
#include "calendar/home/DayStrip.h"
#include "calendar/home/SignInCard.h"
#include "calendar/home/TodayButton.h"
#include "calendar/home/Tour.h"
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
#include "platform/Spring.h"

#include <QPainter>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <tuple>

namespace tessel::calendar {

namespace {
// The scope a wide layout shows, as a title until the wide layouts are built.
QString homeScopeTitle(const QString &scope)
{
    if (scope == QLatin1String("day")) return QStringLiteral("Day");
    if (scope == QLatin1String("month")) return QStringLiteral("Month");
    if (scope == QLatin1String("quarter")) return QStringLiteral("Quarter");
    if (scope == QLatin1String("year")) return QStringLiteral("Year");
    return QStringLiteral("Week");
}
} // namespace

HomeView::HomeView(CalendarStore &store, QWidget *parent)
    : QWidget(parent), m_store(store), m_state(new HomeState(store, nullptr, nullptr, this)),
      m_toastSpring(new Spring(this))
{
    setObjectName(QStringLiteral("HomeView"));
    connect(&TesselCommandBus::shared(), &TesselCommandBus::posted, this, [this](const QVariant &object) {
        if (const std::optional<TesselCommand> command = TesselCommandBus::command(object)) hear(*command);
    });
    tourAnchor(this, QStringLiteral("home"));

    connect(m_state, &HomeState::layoutChanged, this, &HomeView::chooseLayout);
    connect(m_state, &HomeState::modeChanged, this, &HomeView::chooseLayout);
    connect(m_state, &HomeState::preferenceChanged, this, [this] { update(); });
    connect(m_state, &HomeState::todayPingChanged, this, [this] {
        if (m_kind == HomeLayout::Kind::sidewaysPhone) buildLayout(m_kind);
    });
    connect(m_state, &HomeState::stripChanged, this, &HomeView::followStrip);
    connect(m_state, &HomeState::focusChanged, this, &HomeView::followStrip);
    connect(m_state, &HomeState::nowVisibleChanged, this, &HomeView::placeToasts);
    connect(m_state, &HomeState::selectedChanged, this, &HomeView::showSelected);
    connect(&m_state->invites(), &InviteStore::problemsChanged, this, [this] {
        if (m_signIn) m_signIn->setProblems(m_state->invites().problems());
    });

    m_undoToast = new UndoToast(&m_state->invites(), this);
    m_noticeToast = new NoticeToast(m_state->notice(), this);
    connect(m_undoToast, &UndoToast::formChanged, this, &HomeView::placeToasts);
    connect(&m_state->invites(), &InviteStore::failureChanged, this, &HomeView::placeToasts);
    chooseLayout();
}

HomeView::~HomeView() = default;

AgendaList *HomeView::agenda() const
{
    return m_agenda;
}

DayStrip *HomeView::strip() const
{
    return m_strip;
}

SignInCard *HomeView::signInCard() const
{
    return m_signIn;
}

void HomeView::install()
{
    TesselCalendarWindow::setHomeMaker(
        [](CalendarStore &store, QWidget *parent) -> QWidget * { return new HomeView(store, parent); });
    TesselCalendarMenu::startTour() = [] { Tour::shared().start(); };
}

void HomeView::hear(TesselCommand command)
{
    m_heard.append(command);
    if (command == TesselCommand::settings) {
        if (TesselCalendarMenu::openAppSettings())
            TesselCalendarMenu::openAppSettings()();
        else
            ++m_ownSettings;
    }
}

void HomeView::resizeEvent(QResizeEvent *)
{
    m_state->setTopInset(HomeState::platformTopInset());
    m_state->sizeChanged(QSizeF(size()));
    if (m_layout) m_layout->setGeometry(rect());
    placeToasts();
}

void HomeView::chooseLayout()
{
    const HomeLayout::Kind kind = m_state->layoutKind();
    const QString mode = m_state->mode();
    if (m_built && kind == m_kind && (kind != HomeLayout::Kind::portrait || mode == m_builtMode)) return;
    buildLayout(kind);
}

void HomeView::buildLayout(HomeLayout::Kind kind)
{
    m_built = true;
    m_kind = kind;
    m_builtMode = m_state->mode();
    delete m_layout;
    m_placeholder.clear();
    switch (kind) {
    case HomeLayout::Kind::portrait:
        m_layout = portrait();
        break;
    case HomeLayout::Kind::sidewaysPhone:
        m_layout = sidewaysPhone();
        break;
    case HomeLayout::Kind::wide:
        m_placeholder = homeScopeTitle(m_state->wideView());
        // The walkthrough starts only in the wide layout.
        QTimer::singleShot(0, this, [] { Tour::shared().startIfNew(); });
        break;
    case HomeLayout::Kind::medium:
        m_placeholder = homeScopeTitle(m_state->wideView());
        break;
    }
    if (m_layout) {
        m_layout->setParent(this);
        m_layout->setGeometry(rect());
        m_layout->show();
        m_layout->lower();
    }
    placeToasts();
    update();
}

QWidget *HomeView::portrait()
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("HomePortrait"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_signIn = new SignInCard(
        m_state->invites().problems(), [this] { m_state->setSheet(HomeState::Sheet::notifications); },
        column);
    layout->addWidget(m_signIn);
    const QString mode = m_state->mode();
    if (mode == QLatin1String(HomeState::yearMode)) {
        // The year view comes with the grids; until then the mode shows its quiet title.
        m_placeholder = QStringLiteral("Year");
        layout->addStretch(1);
        return column;
    }
    if (mode == QLatin1String(HomeState::stripMode)) {
        CalendarStore &store = m_store;
        m_strip = new DayStrip(
            m_state->stripDays(), m_state->ticks(), m_state->focus(), m_state->calendar(),
            [this](const QDateTime &day) { m_state->pick(day); },
            DayStrip::Pick([&store](const QDateTime &day) { store.ensureWindow(day); }), column);
        layout->addWidget(m_strip);
    }
    m_agenda = new AgendaList(*m_state, column);
    layout->addWidget(m_agenda, 1);
    return column;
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
                                   a.onToday, atStart(a.onAdd), atStart(a.onFocus), a.dayCount,
                                   a.firstWeekday, a.chrome, a.fitHours, atStart(a.onWeather), a.todayPing);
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
            QObject::connect(today, &QAbstractButton::clicked, state, [state] { state->goToday(true); });
            return static_cast<QWidget *>(today);
        });
}

void HomeView::followStrip()
{
    if (!m_strip) return;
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
    m_undoToast->raise();
    m_noticeToast->raise();
    // A failure of the invitations coming or going moves the toasts with the home view's spring; while it
    // runs, each frame heads for wherever they belong then.
    const bool failure = m_state->invites().failure().has_value();
    const bool animate = failure != m_failureShown && isVisible();
    m_failureShown = failure;
    if (!animate) {
        if (m_toastSpring->running()) return;
        const auto [lift, top, undoHeight] = targets();
        m_undoToast->setGeometry(0, top, width(), undoHeight);
        m_noticeToast->setLift(lift);
        return;
    }
    const int fromLift = m_noticeToast->lift();
    const int fromTop = m_undoToast->isVisible() && m_undoToast->height() > 0
                            ? m_undoToast->y()
                            : height() - m_state->toastInset();
    m_toastSpring->start(
        0, 1, Spring::Motion::response(0.5, 0.85), [this, fromLift, fromTop, targets](double p) {
            const auto [lift, top, undoHeight] = targets();
            m_noticeToast->setLift(int(std::lround(fromLift + (lift - fromLift) * p)));
            m_undoToast->setGeometry(0, int(std::lround(fromTop + (top - fromTop) * p)), width(), undoHeight);
        });
}

void HomeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::ground().resolve(palette()));
    if (m_placeholder.isEmpty()) return;
    painter.setPen(Theme::muted().resolve(palette()));
    painter.setFont(Theme::font(Theme::TextStyle::title, QFont::DemiBold));
    painter.drawText(rect(), Qt::AlignCenter, m_placeholder);
}

// The event the person opened, as the full event card in a sheet; closing it clears the choice.
void HomeView::showSelected()
{
    const std::optional<Occurrence> selected = m_state->selected();
    if (!selected) {
        if (m_detail) {
            if (SheetHost *host = SheetHost::of(window()))
                host->close(m_detail);
            else
                m_detail->deleteLater();
        }
        return;
    }
    if (m_detail) return;
    auto *view = new EventDetailView(EventDetailView::Setup{&m_store, &m_state->invites()}, *selected);
    m_detail = view;
    view->setDismiss([this] { m_state->setSelected(std::nullopt); });
    if (SheetHost *host = SheetHost::of(window())) {
        view->resize(600, std::max(320, height() - 2 * SheetHost::margin));
        host->present(
            view, [this] { m_state->setSelected(std::nullopt); }, true);
        return;
    }
    // Outside the calendar window (no sheet host) the card is a window of its own; closing it
    // clears the choice too.
    view->setParent(this, Qt::Dialog);
    view->setWindowModality(Qt::WindowModal);
    view->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<HomeState> state = m_state;
    connect(view, &QObject::destroyed, state, [state] {
        if (state && state->selected()) state->setSelected(std::nullopt);
    });
    view->resize(600, 720);
    view->show();
}

} // namespace tessel::calendar
