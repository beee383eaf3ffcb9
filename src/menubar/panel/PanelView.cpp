#include "menubar/panel/PanelView.h"

#include "calendar/shell/TesselCalendarPrefs.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/clock/WorldClocks.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/AccountLine.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Mark.h"
#include "menubar/kit/Theme.h"
#include "menubar/panel/DayAgenda.h"
#include "menubar/panel/MonthCard.h"
#include "menubar/panel/MonthGridModel.h"
#include "menubar/panel/NextMeetingCard.h"
#include "menubar/panel/NextRow.h"
#include "menubar/panel/PanelActions.h"
#include "menubar/panel/PanelFooter.h"
#include "menubar/panel/QuickAddRow.h"
#include "menubar/panel/TimelineCard.h"
#include "menubar/panel/WeekStrip.h"
#include "menubar/panel/WorldClockStrip.h"
#include "menubar/presence/AppState.h"
#include "menubar/quickentry/QuickEntry.h"
#include "menubar/quickentry/TesselQuickEntryModel.h"
#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace tessel::menubar {

namespace {
// The signed-out block: the mark and name, the account line and, when a sign-in is needed, the button.
class PanelAccountBlock : public QWidget
{
public:
    explicit PanelAccountBlock(QWidget *parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme::Scheme scheme(*this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(path, Theme::card());
        p.setPen(QPen(Theme::line(), 1));
        p.drawPath(path);
    }
};
} // namespace

PanelView::PanelView(CalendarFeed &feed, AppState &state, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_feed(feed), m_state(state), m_close(std::move(close))
{
    setObjectName(QStringLiteral("PanelView"));
    setFixedWidth(panelWidth);
    setFocusPolicy(Qt::NoFocus);
    Defaults &defaults = Defaults::standard();
    m_quickKey = defaults.stringOr(QString::fromLatin1(TesselQuickEntryModel::hotkeyKey),
                                   QString::fromLatin1(TesselQuickEntryModel::defaultHotkey));
    m_monthLayout = PanelModel::isMonthLayout(
        defaults.stringOr(QString::fromLatin1(PanelModel::layoutKey), QStringLiteral("timeline")));
    m_now = Clock::now();
    m_month = MonthGridModel::startOfMonth(m_now);
    m_picked = MonthGridModel::startOfDay(m_now);

    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_sections = new QVBoxLayout;
    m_sections->setContentsMargins(14, 14, 14, 14);
    m_sections->setSpacing(12);
    m_root->addLayout(m_sections);

    m_tick = new QTimer(this);
    m_tick->setInterval(tickMs);
    m_tick->setTimerType(Qt::PreciseTimer);
    connect(m_tick, &QTimer::timeout, this, &PanelView::tick);
    m_tick->start();

    connect(&feed, &CalendarFeed::eventsChanged, this, &PanelView::rebuild);
    connect(&feed, &CalendarFeed::signInChanged, this, &PanelView::rebuild);
    connect(&feed, &CalendarFeed::signingInChanged, this, &PanelView::rebuild);
    connect(&state, &AppState::macOnChanged, this, &PanelView::rebuild);
    Theme::markOwnScheme(*this);
    applyScheme();
    connect(&Appearance::shared(), &Appearance::changed, this, [this] {
        if (applyScheme()) rebuild();
    });

    rebuild();
    loadMonth();
}

PanelView::~PanelView() = default;

bool PanelView::applyScheme()
{
    const bool dark = Appearance::shared().isDark(
        Defaults::standard().stringOr(QLatin1String(calendar::TesselCalendarPrefs::appearance), QString()));
    const bool changed = dark != m_dark || !testAttribute(Qt::WA_SetPalette);
    m_dark = dark;
    if (changed) setPalette(Theme::windowPalette(dark, QApplication::palette()));
    return changed;
}

void PanelView::setMonth(const QDateTime &month)
{
    if (month == m_month) return;
    m_month = month;
    rebuild();
    loadMonth();
}

void PanelView::setPicked(const QDateTime &picked)
{
    if (picked == m_picked) return;
    m_picked = picked;
    rebuild();
}

void PanelView::movePicked(int days)
{
    const QDateTime picked = MonthGridModel::startOfDay(m_picked.date().addDays(days).startOfDay());
    if (!picked.isValid()) return;
    if (m_monthLayout && MonthGridModel::startOfMonth(picked) != m_month) {
        m_picked = picked;
        setMonth(MonthGridModel::startOfMonth(picked));
        return;
    }
    setPicked(picked);
}

void PanelView::tick()
{
    m_now = Clock::now();
    rebuild();
}

void PanelView::loadMonth()
{
    const quint64 generation = ++m_loadGeneration;
    if (!m_feed.signIn().signedIn()) return;
    const QDateTime start = MonthGridModel::gridStart(m_month);
    const QDateTime end = start.date().addDays(MonthGridModel::gridDays).startOfDay();
    if (!end.isValid()) return;
    QPointer<PanelView> self(this);
    m_feed.monthEvents(start, end, [self, generation](std::optional<QList<DayEvent>> events) {
        if (!self || generation != self->m_loadGeneration || !events) return;
        self->m_monthEvents = *events;
        self->rebuild();
    });
}

std::optional<DayEvent> PanelView::nextMeeting() const
{
    return PanelModel::nextMeeting(m_feed.events(), m_now);
}

PanelModel::Dots PanelView::dots() const
{
    return PanelModel::dots(m_feed.events(), m_monthEvents);
}

PanelModel::DayLists PanelView::dayAll() const
{
    return PanelModel::dayAll(m_feed.events(), m_monthEvents, m_picked, m_now);
}

PanelModel::DayLists PanelView::dayEvents() const
{
    return PanelModel::dayEvents(m_feed.events(), m_monthEvents, m_picked, m_now);
}

void PanelView::quickAdd()
{
    Stats::record(QStringLiteral("panel.quickadd"), Clock::now().toUTC());
    if (m_close) m_close();
    QuickEntry::shared().show();
}

QWidget *PanelView::accountBlock()
{
    auto *block = new PanelAccountBlock(this);
    block->setObjectName(QStringLiteral("AccountBlock"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new Mark(20, block));
    top->addWidget(new KitLabel(QStringLiteral("Tessel Calendar"), 13, QFont::DemiBold, &Theme::ink, block));
    top->addStretch(1);
    column->addLayout(top);
    const SignIn signIn = m_feed.signIn();
    auto *line = new KitLabel(AccountLine::accountText(signIn), 12.5, QFont::Normal, &Theme::ink2, block);
    line->setObjectName(QStringLiteral("accountText"));
    line->setWrapping(true);
    column->addWidget(line);
    if (signIn.needsSignIn()) {
        const bool busy = m_feed.signingIn();
        CalendarFeed *feed = &m_feed;
        auto close = m_close;
        auto *button = new GoldButton(
            busy ? tr("Opening sign-in…") : tr("Continue with Kestrano"), true,
            [feed, close] {
                if (close) close();
                feed->signInWithKestrano();
            },
            block);
        button->setObjectName(QStringLiteral("signInButton"));
        button->setEnabled(!busy);
        auto *row = new QHBoxLayout;
        row->addWidget(button);
        row->addStretch(1);
        column->addLayout(row);
    }
    return block;
}

void PanelView::rebuild()
{
    // Colours some sections take when they are made read this scheme too.
    const Theme::Scheme scheme(*this);
    // The control that has the focus now: the same place in the new controls gets it back.
    const QList<QWidget *> before = focusOrder();
    const qsizetype focused = before.indexOf(QApplication::focusWidget());
    for (const QPointer<QWidget> &old : std::as_const(m_shown)) {
        if (!old) continue;
        old->hide();
        m_root->removeWidget(old);
        old->deleteLater();
    }
    m_shown.clear();

    const bool signedIn = m_feed.signIn().signedIn();
    const auto next = nextMeeting();
    const PanelModel::Dots dayDots = dots();
    const auto setMonthFn = [this](const QDateTime &d) { setMonth(d); };
    const auto setPickedFn = [this](const QDateTime &d) { setPicked(d); };
    const auto add = [this](QWidget *w, const QString &name) {
        if (w->objectName().isEmpty()) w->setObjectName(name);
        m_sections->addWidget(w);
        m_shown.append(w);
    };
    const auto quickAddRow = [this] {
        return new QuickAddRow(
            TesselQuickEntryModel::symbols(m_quickKey), [this] { quickAdd(); }, this);
    };

    if (m_monthLayout) {
        if (signedIn) {
            if (next)
                add(new NextMeetingCard(*next, m_now, m_close, this), QStringLiteral("NextMeetingCard"));
            add(quickAddRow(), QStringLiteral("QuickAddRow"));
            add(new MonthCard(m_month, m_picked, dayDots, m_now, setMonthFn, setPickedFn, this),
                QStringLiteral("MonthCard"));
            add(new DayAgenda(m_picked, dayEvents(), m_now, m_close, this), QStringLiteral("DayAgenda"));
        } else {
            add(accountBlock(), QStringLiteral("AccountBlock"));
            add(new MonthCard(m_month, m_picked, dayDots, m_now, setMonthFn, setPickedFn, this),
                QStringLiteral("MonthCard"));
        }
    } else {
        if (signedIn) {
            add(new WeekStrip(m_picked, dayDots, m_now, setPickedFn, setMonthFn, this),
                QStringLiteral("WeekStrip"));
            if (next && MonthGridModel::sameDay(m_picked, m_now))
                add(new NextRow(*next, m_now, m_close, this), QStringLiteral("NextRow"));
            const PanelModel::DayLists lists = dayAll();
            add(new TimelineCard(m_picked, PanelModel::dayTitle(m_picked, m_now), lists.allDay, lists.timed,
                                 m_now, m_close, this),
                QStringLiteral("TimelineCard"));
            add(quickAddRow(), QStringLiteral("QuickAddRow"));
        } else {
            add(accountBlock(), QStringLiteral("AccountBlock"));
            add(new WeekStrip(m_picked, dayDots, m_now, setPickedFn, setMonthFn, this),
                QStringLiteral("WeekStrip"));
        }
    }
    add(new WorldClockStrip(WorldClocks::load(Defaults::standard()), m_now, this),
        QStringLiteral("WorldClockStrip"));

    AppState *state = &m_state;
    m_footer = new PanelFooter(
        m_close, signedIn && !m_state.macOn(), [state] { state->setMacOn(true); }, this);
    m_root->addWidget(m_footer);
    m_shown.append(m_footer);
    // Every button of the panel is reached by Tab (a click never moves the focus).
    for (const QPointer<QWidget> &w : std::as_const(m_shown))
        for (QAbstractButton *button : w->findChildren<QAbstractButton *>())
            button->setFocusPolicy(Qt::TabFocus);
    if (isVisible()) {
        for (const QPointer<QWidget> &w : std::as_const(m_shown))
            if (w) w->show();
    }
    for (QWidget *control : focusOrder())
        control->installEventFilter(this);
    if (focused >= 0) {
        const QList<QWidget *> after = focusOrder();
        if (!after.isEmpty()) after.at(std::min(focused, after.size() - 1))->setFocus(Qt::OtherFocusReason);
    }
    m_root->invalidate();
    const int height = m_root->hasHeightForWidth() ? m_root->totalHeightForWidth(panelWidth)
                                                   : m_root->totalSizeHint().height();
    setFixedHeight(height);
    if (parentWidget() && parentWidget()->isWindow()) parentWidget()->adjustSize();
}

QStringList PanelView::sections() const
{
    QStringList out;
    for (const QPointer<QWidget> &w : m_shown)
        if (w && w != m_footer) out.append(w->objectName());
    return out;
}

QWidget *PanelView::section(const QString &name) const
{
    for (const QPointer<QWidget> &w : m_shown)
        if (w && w->objectName() == name) return w;
    return nullptr;
}

QList<QWidget *> PanelView::focusOrder() const
{
    // The window's focus chain runs in the order the controls were made, which is reading order:
    // the sections top to bottom and, inside each, its controls as it lays them out.
    QList<QWidget *> out;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this))
            out.append(w);
    }
    return out;
}

bool PanelView::panelKey(QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    switch (event->key()) {
    case Qt::Key_Left:
        movePicked(-1);
        return true;
    case Qt::Key_Right:
        movePicked(1);
        return true;
    case Qt::Key_Up:
        movePicked(-7);
        return true;
    case Qt::Key_Down:
        movePicked(7);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const auto next = nextMeeting();
        if (!next || !next->join) return false;
        PanelActions::join(*next->join, m_close);
        return true;
    }
    default:
        return false;
    }
}

void PanelView::keyPressEvent(QKeyEvent *event)
{
    if (!panelKey(event)) QWidget::keyPressEvent(event);
}

bool PanelView::eventFilter(QObject *watched, QEvent *event)
{
    // The controls' own arrow keys would walk the focus; here they move the day.
    if (event->type() == QEvent::KeyPress && panelKey(static_cast<QKeyEvent *>(event))) return true;
    return QWidget::eventFilter(watched, event);
}

void PanelView::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter p(this);
    p.fillRect(rect(), Theme::ground());
}

} // namespace tessel::menubar
