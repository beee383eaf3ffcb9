/*
 * Keeps the panel's widgets in step with the calendar feed, the app state, the clock and the
 * picked day. Signals, the tick, a new day or month and a loaded month all end in `rebuild`, which
 * works out the sections wanted, updates or replaces those on show, lays the Tab order again, fits
 * the height and arms the next tick. Sections call back to pick a day or month, which starts
 * another refresh. Month loads are numbered so that a late answer cannot replace a newer month's
 * events. Keys come to `panelKey` from the view and, through an event filter, from its controls.
 */
#include "menubar/panel/PanelView.h"

#include "calendar/shell/TesselCalendarPrefs.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/clock/WorldClocks.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/AccountLine.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Mark.h"
#include "menubar/kit/MeetingCountdown.h"
#include "menubar/kit/NoticeRow.h"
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
#include "platform/Keychain.h"
#include "platform/TabChain.h"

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
        // Stands before the first `Theme` colour is read and lives to the end of the paint, so the
        // colours below come from this widget's scheme.
        const Theme::Scheme scheme(*this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half pixel inset puts the centre of the 1 wide pen in the middle of the edge pixels;
        // on the bare rectangle half of the line would fall outside the widget and be cut.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(path, Theme::card());
        p.setPen(QPen(Theme::line(), 1));
        p.drawPath(path);
    }
};
} // namespace

// The order matters: the notice row and the timer must exist before the first `rebuild`, which
// lays the row into the Tab order and starts the timer, and the scheme must be in the palette
// before sections take their colours. The shortcut and the layout are read once here, so a change
// to either shows in the next panel made.
PanelView::PanelView(CalendarFeed &feed, AppState &state, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_feed(feed), m_state(state), m_close(std::move(close))
{
    setObjectName(QStringLiteral("PanelView"));
    setFixedWidth(panelWidth);
    setFocusPolicy(Qt::NoFocus);
    Defaults &defaults = Defaults::standard();
    m_quickKey = defaults.stringOr(QString::fromLatin1(TesselQuickEntryModel::hotkeyKey),
                                   QString::fromLatin1(TesselQuickEntryModel::defaultHotkey));
    // No keys are shown for a shortcut this session cannot have.
    if (TesselQuickEntryModel::unavailable(
            defaults.stringOr(QString::fromLatin1(TesselQuickEntryModel::statusKey), {})))
        m_quickKey.clear();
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
    // Between the sections and the footer, which is always added after it.
    m_noticeRow = new NoticeRow(m_notice, this);
    // The notice comes and goes without a refresh, so the row itself asks for the new height.
    m_noticeRow->onResized = [this] { fitHeight(); };
    m_root->addWidget(m_noticeRow);

    m_tick = new QTimer(this);
    // Each refresh arms it again for a new moment, so it fires once and does not repeat at a fixed
    // pace.
    m_tick->setSingleShot(true);
    // A coarse timer may be 5% off, 1.5 seconds on a 30 second wait, which is far more than the 50
    // ms of slack after a countdown's step.
    m_tick->setTimerType(Qt::PreciseTimer);
    connect(m_tick, &QTimer::timeout, this, &PanelView::tick);

    // These refreshes leave `m_now` as it was; after the constructor, `tick` alone takes a new
    // time.
    connect(&feed, &CalendarFeed::eventsChanged, this, &PanelView::rebuild);
    connect(&feed, &CalendarFeed::signInChanged, this, &PanelView::rebuild);
    connect(&feed, &CalendarFeed::signingInChanged, this, &PanelView::rebuild);
    connect(&state, &AppState::macOnChanged, this, &PanelView::rebuild);
    Theme::markOwnScheme(*this);
    applyScheme();
    connect(&Appearance::shared(), &Appearance::changed, this, [this] {
        if (applyScheme()) remake();
    });

    // The first refresh shows what the feed already holds; the month's events follow in a second
    // one when the load answers.
    rebuild();
    loadMonth();
}

PanelView::~PanelView() = default;

bool PanelView::applyScheme()
{
    const bool dark = Appearance::shared().isDark(
        Defaults::standard().stringOr(QLatin1String(calendar::TesselCalendarPrefs::appearance), QString()));
    // `m_dark` starts false, so on a light desktop the first call would see no change; the
    // attribute, not set until a palette has been given, makes that call set one all the same.
    const bool changed = dark != m_dark || !testAttribute(Qt::WA_SetPalette);
    m_dark = dark;
    if (changed) setPalette(Theme::windowPalette(dark, QApplication::palette()));
    return changed;
}

// `month` should be the start of a month as `MonthGridModel` gives it, since it is compared whole,
// here and in `movePicked`. The refresh shows the new grid at once, with the earlier month's
// loaded events until the answer comes.
void PanelView::setMonth(const QDateTime &month)
{
    if (month == m_month) return;
    m_month = month;
    rebuild();
    loadMonth();
}

// Leaves the shown month alone and loads nothing; `movePicked` is where the month follows the day.
void PanelView::setPicked(const QDateTime &picked)
{
    if (picked == m_picked) return;
    m_picked = picked;
    rebuild();
}

void PanelView::movePicked(int days)
{
    // Counts in calendar days and not in hours, so a day of 23 or 25 hours at a clock change still
    // moves the pick by one.
    const QDateTime picked = MonthGridModel::startOfDay(m_picked.date().addDays(days).startOfDay());
    if (!picked.isValid()) return;
    if (m_monthLayout && MonthGridModel::startOfMonth(picked) != m_month) {
        // From 31 January a step of 1 gives 1 February. The day is set directly and `setMonth`
        // then refreshes once for both; going through `setPicked` first would draw the new day
        // against the old month.
        m_picked = picked;
        setMonth(MonthGridModel::startOfMonth(picked));
        return;
    }
    setPicked(picked);
}

// The time is taken first, as the refresh derives its texts from `m_now` and arms the next tick
// from it.
void PanelView::tick()
{
    m_now = Clock::now();
    rebuild();
}

void PanelView::armTick()
{
    // Counted from the panel's time, not from this call: a refresh 12 seconds after the last tick
    // waits the remaining 18, so frequent feed changes cannot keep pushing the tick away.
    QDateTime due = m_now.addMSecs(tickMs);
    if (const auto next = nextMeeting()) {
        const QDateTime &counted = NextMeetingCard::isLive(*next, m_now) ? next->end : next->start;
        // With the panel's time at 10:00:00 and a step at 10:00:12, the tick is due at
        // 10:00:12.050 and not at 10:00:30.
        due = std::min(due, MeetingCountdown::nextStep(counted, m_now).addMSecs(stepSlackMs));
    }
    m_nextTick = due;
    // A moment already past gives 0, which fires on the next pass of the event loop. The upper
    // bound keeps the wait to 30 seconds if the clock was set back meanwhile.
    m_tick->start(int(std::clamp<qint64>(Clock::now().msecsTo(due), 0, tickMs)));
}

void PanelView::loadMonth()
{
    // Counted up before the checks below, so a call that asks for nothing, as when signed out,
    // still makes an answer under way out of date.
    const quint64 generation = ++m_loadGeneration;
    if (!m_feed.signIn().signedIn()) return;
    const QDateTime start = MonthGridModel::gridStart(m_month);
    const QDateTime end = start.date().addDays(MonthGridModel::gridDays).startOfDay();
    if (!end.isValid()) return;
    // The answer may come after the panel was closed and dropped; the guarded pointer is then null
    // and the answer is ignored.
    QPointer<PanelView> self(this);
    m_feed.monthEvents(start, end, [self, generation](std::optional<QList<DayEvent>> events) {
        // If loads 4 and 5 are both under way, answer 4 is dropped whenever it comes. No value
        // keeps the events already held, while an empty list is an answer and clears them.
        if (!self || generation != self->m_loadGeneration || !events) return;
        self->m_monthEvents = *events;
        self->rebuild();
    });
}

// Looks in the feed's own events and not in the loaded month's, so turning to another month does
// not change which meeting is next.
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

// Closes the panel before the entry window shows. Nothing of this view is used after the close, as
// the panel is dropped with it.
void PanelView::quickAdd()
{
    Stats::record(QStringLiteral("panel.quickadd"), Clock::now().toUTC());
    if (m_close) m_close();
    QuickEntry::shared().show();
}

// The object names given here are how `refreshAccountBlock` finds the labels and buttons later; a
// name changed in one place alone makes the block be built again at each refresh or leaves its
// text stale.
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
    if (Keychain::memoryOnly()) {
        auto *kept = new KitLabel(QString::fromLatin1(AccountLine::memoryOnlyText), 11.5, QFont::Normal,
                                  &Theme::ink2, block);
        kept->setObjectName(QStringLiteral("memoryOnlyText"));
        kept->setWrapping(true);
        column->addWidget(kept);
    }
    // The buttons' actions hold the feed and a copy of the close function in place of this view,
    // because they go on to call the feed after the panel has closed.
    CalendarFeed *feed = &m_feed;
    auto close = m_close;
    // At most one button is made: sign-in comes before unlocking, and unlocking before a waiting
    // disconnect.
    if (signIn.needsSignIn()) {
        const bool busy = m_feed.signingIn();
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
    } else if (signIn.needsUnlock() || signIn.disconnectWaits()) {
        // The keyring's own prompt asks for its password: the panel closes out of its way. Unlocked, it gives
        // back the sign-in kept there, or lets the Disconnect remove it.
        const bool unlock = signIn.needsUnlock();
        auto *button = new GoldButton(
            unlock ? tr("Unlock Keyring") : QString::fromLatin1(AccountLine::finishDisconnectText), true,
            [feed, close, unlock] {
                if (close) close();
                if (unlock)
                    feed->unlockKeyring();
                else
                    feed->finishDisconnect();
            },
            block);
        button->setObjectName(unlock ? QStringLiteral("unlockButton")
                                     : QStringLiteral("finishDisconnectButton"));
        auto *row = new QHBoxLayout;
        row->addWidget(button);
        row->addStretch(1);
        column->addLayout(row);
    }
    return block;
}

// Compares what the sign-in state asks for with the children the block has. On false, `rebuild`
// drops the block and calls `accountBlock` for a new one. The button titles here must match the
// ones given there.
bool PanelView::refreshAccountBlock(QWidget *block)
{
    const SignIn signIn = m_feed.signIn();
    auto *button = block->findChild<GoldButton *>(QStringLiteral("signInButton"));
    // The buttons and the keyring's line come or go with a new block; the words and state change in
    // place.
    if (signIn.needsSignIn() != bool(button)) return false;
    if (signIn.needsUnlock() != bool(block->findChild<GoldButton *>(QStringLiteral("unlockButton"))))
        return false;
    if (signIn.disconnectWaits() !=
        bool(block->findChild<GoldButton *>(QStringLiteral("finishDisconnectButton"))))
        return false;
    if (Keychain::memoryOnly() != bool(block->findChild<KitLabel *>(QStringLiteral("memoryOnlyText"))))
        return false;
    if (auto *line = block->findChild<KitLabel *>(QStringLiteral("accountText"))) {
        const QString text = AccountLine::accountText(signIn);
        if (line->text() != text) line->setText(text);
    }
    if (button) {
        const bool busy = m_feed.signingIn();
        const QString title = busy ? tr("Opening sign-in…") : tr("Continue with Kestrano");
        if (button->text() != title) {
            button->setText(title);
            // The two titles differ in width, so the row has to ask the button for its size again.
            button->updateGeometry();
        }
        button->setEnabled(!busy);
    }
    return true;
}

void PanelView::remake()
{
    // Some sections take their colours when they are made: a new scheme makes them all again.
    for (const QPointer<QWidget> &old : std::as_const(m_shown)) {
        if (!old) continue;
        old->hide();
        m_root->removeWidget(old);
        m_sections->removeWidget(old);
        old->deleteLater();
    }
    // With the list empty, `section` finds nothing to reuse, so each section is made new. The
    // footer pointer must be cleared too, or `rebuild` would take the footer just dropped as the
    // current one and put it back.
    m_shown.clear();
    m_footer = nullptr;
    rebuild();
}

// Runs in a fixed order: note the focus, list the sections wanted, reuse or make each, lay them
// out, settle the footer, the Tab order and the focus, then the height and the tick. It can be
// called from a click inside one of the sections it drops.
void PanelView::rebuild()
{
    // Colours some sections take when they are made read this scheme too.
    const Theme::Scheme scheme(*this);
    // The control that has the focus now: it keeps it when it stays; when it goes, the same place in
    // the controls gets it.
    const QList<QWidget *> before = focusOrder();
    const QPointer<QWidget> focusWidget = QApplication::focusWidget();
    // Is -1 when the focus is outside the panel or on the view itself, which `focusOrder` leaves
    // out; the focus is then not moved at the end.
    const qsizetype focused = before.indexOf(focusWidget.data());

    const bool signedIn = m_feed.signIn().signedIn();
    // The meetings shown are the ones the tray counts down to: signed in, or what was last read, under the
    // line that says why.
    const bool meetings = m_feed.showsMeetings();
    const auto next = nextMeeting();
    const PanelModel::Dots dayDots = dots();
    const auto setMonthFn = [this](const QDateTime &d) { setMonth(d); };
    const auto setPickedFn = [this](const QDateTime &d) { setPicked(d); };

    // The sections wanted, top to bottom: how to make each, and how to take the new values into the
    // one already shown (false: it cannot, and a new one replaces it).
    struct Wanted
    {
        // Becomes the widget's object name and is the key by which the next refresh finds it.
        QString name;
        std::function<QWidget *()> make;
        std::function<bool(QWidget *)> refresh;
    };
    // The closures put in here may hold this function's locals by reference because they run and
    // are dropped before it returns; they must not be stored beyond it.
    QList<Wanted> wanted;
    const auto want = [&wanted](const QString &name, std::function<QWidget *()> make,
                                std::function<bool(QWidget *)> refresh) {
        wanted.append(Wanted{name, std::move(make), std::move(refresh)});
    };
    // The row depends on nothing but the shortcut, which is fixed in the constructor, so a row on
    // show is always kept.
    const auto quickAddRow = [&] {
        want(
            QStringLiteral("QuickAddRow"),
            [this]() -> QWidget * {
                return new QuickAddRow(
                    TesselQuickEntryModel::symbols(m_quickKey), [this] { quickAdd(); }, this);
            },
            [](QWidget *) { return true; });
    };
    const auto monthCard = [&] {
        want(
            QStringLiteral("MonthCard"),
            [&]() -> QWidget * {
                return new MonthCard(m_month, m_picked, dayDots, m_now, setMonthFn, setPickedFn, this);
            },
            [&](QWidget *w) {
                // The cast relies on the name: a widget found under "MonthCard" was made by the
                // closure above. The same holds for the other sections.
                static_cast<MonthCard *>(w)->refresh(m_month, m_picked, dayDots, m_now);
                return true;
            });
    };
    const auto weekStrip = [&] {
        want(
            QStringLiteral("WeekStrip"),
            [&]() -> QWidget * {
                return new WeekStrip(m_picked, dayDots, m_now, setPickedFn, setMonthFn, this);
            },
            [&](QWidget *w) {
                static_cast<WeekStrip *>(w)->refresh(m_picked, dayDots, m_now);
                return true;
            });
    };
    const auto accountSection = [&] {
        want(
            QStringLiteral("AccountBlock"), [this]() -> QWidget * { return accountBlock(); },
            [this](QWidget *w) { return refreshAccountBlock(w); });
    };

    if (m_monthLayout) {
        if (meetings) {
            if (!signedIn) accountSection();
            if (next)
                want(
                    QStringLiteral("NextMeetingCard"),
                    [&]() -> QWidget * { return new NextMeetingCard(*next, m_now, m_close, this); },
                    [&](QWidget *w) {
                        static_cast<NextMeetingCard *>(w)->refresh(*next, m_now);
                        return true;
                    });
            quickAddRow();
            monthCard();
            // Declared inside this branch, which ends before the closures run, so they take it by
            // copy; by reference they would read a list that is gone. `lists` and `title` of the
            // timeline layout are copied for the same reason.
            const PanelModel::DayLists lists = dayEvents();
            want(
                QStringLiteral("DayAgenda"),
                [this, lists]() -> QWidget * { return new DayAgenda(m_picked, lists, m_now, m_close, this); },
                [this, lists](QWidget *w) {
                    static_cast<DayAgenda *>(w)->refresh(m_picked, lists, m_now);
                    return true;
                });
        } else {
            accountSection();
            monthCard();
        }
    } else {
        if (meetings) {
            if (!signedIn) accountSection();
            weekStrip();
            // The slim row belongs to today: with tomorrow picked it goes, while the month
            // layout's card stays whichever day is picked.
            if (next && MonthGridModel::sameDay(m_picked, m_now))
                want(
                    QStringLiteral("NextRow"),
                    [&]() -> QWidget * { return new NextRow(*next, m_now, m_close, this); },
                    [&](QWidget *w) {
                        static_cast<NextRow *>(w)->refresh(*next, m_now);
                        return true;
                    });
            const PanelModel::DayLists lists = dayAll();
            const QString title = PanelModel::dayTitle(m_picked, m_now);
            want(
                QStringLiteral("TimelineCard"),
                [this, lists, title]() -> QWidget * {
                    return new TimelineCard(m_picked, title, lists.allDay, lists.timed, m_now, m_close, this);
                },
                [this, lists, title](QWidget *w) {
                    return static_cast<TimelineCard *>(w)->refresh(m_picked, title, lists.allDay, lists.timed,
                                                                   m_now);
                });
            quickAddRow();
        } else {
            accountSection();
            weekStrip();
        }
    }
    // Read again at each refresh, unlike the layout, so changed clocks show at the next tick at
    // the latest.
    const QList<WorldClock> clocks = WorldClocks::load(Defaults::standard());
    want(
        QStringLiteral("WorldClockStrip"),
        [this, clocks]() -> QWidget * { return new WorldClockStrip(clocks, m_now, this); },
        [this, clocks](QWidget *w) { return static_cast<WorldClockStrip *>(w)->refresh(clocks, m_now); });

    // A section that stays keeps its widgets, so a press held on one of its buttons across the refresh
    // still ends in a click and the pointer's widget stays the same; only sections that came, went or
    // could not take the change are made or dropped. Dropped ones go later: one may be the sender of the
    // click that led here.
    const auto retire = [this](QWidget *w) {
        if (!w) return;
        // A dropped widget stays a child of the view until its deletion runs; hidden, it no longer
        // counts in `focusOrder`. It is taken from both layouts because the footer sits in one and
        // the sections in the other, and removing it where it is not does nothing.
        w->hide();
        m_root->removeWidget(w);
        m_sections->removeWidget(w);
        w->deleteLater();
    };
    QList<QPointer<QWidget>> shown;
    QList<QWidget *> made;
    for (const Wanted &entry : std::as_const(wanted)) {
        // `section` searches `m_shown`, which still holds the previous refresh's widgets; that is
        // why the list is replaced only after this loop.
        QWidget *w = entry.refresh ? section(entry.name) : nullptr;
        if (w && !entry.refresh(w)) {
            retire(w);
            w = nullptr;
        }
        if (!w) {
            w = entry.make();
            // A section that names itself must use the name of its entry, or it is not found next
            // time and is made again at each refresh.
            if (w->objectName().isEmpty()) w->setObjectName(entry.name);
            made.append(w);
        }
        shown.append(w);
    }
    for (const QPointer<QWidget> &old : std::as_const(m_shown))
        if (old && old != m_footer && !shown.contains(old)) retire(old);
    // The sections in their order, the ones that stay among them.
    for (const QPointer<QWidget> &w : std::as_const(shown))
        m_sections->removeWidget(w);
    // `addWidget` appends. When a next meeting turns up between WeekStrip and TimelineCard, adding
    // the new row alone would put it last; taking all out and adding them in order puts it second.
    for (const QPointer<QWidget> &w : std::as_const(shown))
        m_sections->addWidget(w);

    // Shown to a signed-in person alone: signed out, the footer says nothing of alerts.
    const bool alertsOff = signedIn && !m_state.macOn();
    if (!m_footer || m_footer->showsNotice() != alertsOff) {
        retire(m_footer);
        // Switching alerts on can lead straight back here through `macOnChanged` and drop the
        // footer whose button was pressed, so the action holds the app state and not the footer.
        AppState *state = &m_state;
        m_footer = new PanelFooter(
            m_close, alertsOff, [state] { state->setMacOn(true); }, this);
        m_root->addWidget(m_footer);
        made.append(m_footer);
    }
    shown.append(m_footer);
    m_shown = shown;
    // Every button of the panel is reached by Tab (a click never moves the focus), also one a section
    // that stayed has just made.
    for (const QPointer<QWidget> &w : std::as_const(m_shown))
        for (QAbstractButton *button : w->findChildren<QAbstractButton *>())
            if (button->focusPolicy() != Qt::TabFocus) button->setFocusPolicy(Qt::TabFocus);
    // Qt keeps a child made under a parent already on show hidden until it is shown itself. Before
    // the panel first opens this is not needed, as its children appear with it.
    if (isVisible()) {
        for (QWidget *w : std::as_const(made))
            w->show();
    }
    // Tab walks the panel as it reads, the sections top to bottom. Qt puts what a refresh made (a
    // section made again between two that stayed, a row added to a card) at the end of the window's
    // Tab order, after the footer: the order is laid again from the layouts at each refresh.
    QList<QWidget *> reading;
    for (const QPointer<QWidget> &w : std::as_const(m_shown))
        if (w && w != m_footer) reading += TabChain::layoutOrder(w);
    reading += TabChain::layoutOrder(m_noticeRow);
    reading += TabChain::layoutOrder(m_footer);
    TabChain::place(this, reading);
    // Done at each refresh to reach controls just made. Installing the same filter again moves it
    // to the front and does not make it run twice.
    for (QWidget *control : focusOrder())
        control->installEventFilter(this);
    // Dropped widgets are hidden but not yet deleted, so being alive is not enough: the control
    // must also still be visible within the panel.
    const bool focusStays = focusWidget && isAncestorOf(focusWidget) && focusWidget->isVisibleTo(this);
    if (focused >= 0 && !focusStays) {
        const QList<QWidget *> after = focusOrder();
        // With the focus on index 5 and four controls left, index 3, the last, gets it; if index 2
        // went and others follow, the control now at 2 does.
        if (!after.isEmpty()) after.at(std::min(focused, after.size() - 1))->setFocus(Qt::OtherFocusReason);
    }
    fitHeight();
    armTick();
}

void PanelView::fitHeight()
{
    // Drops the size the layout has cached, so the height below counts the sections just added or
    // removed.
    m_root->invalidate();
    // Wrapped labels grow taller as the width shrinks, so the height is asked for at the panel's
    // own width where the layout can tell it.
    const int height = m_root->hasHeightForWidth() ? m_root->totalHeightForWidth(panelWidth)
                                                   : m_root->totalSizeHint().height();
    setFixedHeight(height);
    // A fixed height here does not resize the window around the panel, so that window is told to
    // fit again.
    if (parentWidget() && parentWidget()->isWindow()) parentWidget()->adjustSize();
}

QStringList PanelView::sections() const
{
    QStringList out;
    for (const QPointer<QWidget> &w : m_shown)
        if (w && w != m_footer) out.append(w->objectName());
    return out;
}

// Null when no section of that name is on show; callers use that to tell which cards the layout
// has now.
QWidget *PanelView::section(const QString &name) const
{
    for (const QPointer<QWidget> &w : m_shown)
        if (w && w->objectName() == name) return w;
    return nullptr;
}

QList<QWidget *> PanelView::focusOrder() const
{
    // The window's focus chain, which each refresh lays in reading order: the sections top to bottom
    // and, inside each, its controls as it lays them out.
    QList<QWidget *> out;
    // The chain is a ring through the whole window, so the walk ends on coming back to the view
    // and skips widgets that are not inside it.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        // Visibility is asked relative to the view, so the order is right even before the panel is
        // on screen.
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this))
            out.append(w);
    }
    return out;
}

bool PanelView::panelKey(QKeyEvent *event, QWidget *target)
{
    // Shift and the keypad flag are let through, so the keypad's Enter works as Return does;
    // combinations with Ctrl, Alt or Meta are left to others.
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
    case Qt::Key_Enter:
        return returnKey(event, target);
    default:
        return false;
    }
}

bool PanelView::returnKey(const QKeyEvent *event, QWidget *target)
{
    // Null for the view itself and for controls that are not buttons, which lets Return there mean
    // joining the next meeting.
    auto *button = qobject_cast<QAbstractButton *>(target);
    if (button && !button->isEnabled()) button = nullptr;
    const auto onCard = [target](const QWidget *card) { return card && card->isAncestorOf(target); };
    const bool onNextCard =
        onCard(section(QStringLiteral("NextRow"))) || onCard(section(QStringLiteral("NextMeetingCard")));
    const auto next = nextMeeting();
    // On the next meeting's card a link is joined whichever button has the focus. On a day in the
    // week strip the button is clicked instead, and on the view with no link to join the key is
    // left unused.
    const bool joins = next && next->join && (onNextCard || !button);
    if (!joins && !button) return false;
    // A held key acts once, as Space does.
    if (event->isAutoRepeat()) return true;
    if (joins)
        PanelActions::join(*next, m_close);
    else
        button->click();
    return true;
}

void PanelView::keyPressEvent(QKeyEvent *event)
{
    // The view passes itself as the target, so Return here finds no button; keys not used go on to
    // Qt's own handling.
    if (!panelKey(event, this)) QWidget::keyPressEvent(event);
}

bool PanelView::eventFilter(QObject *watched, QEvent *event)
{
    // The controls' own arrow keys would walk the focus; here they move the day. Return reaches the
    // control through here too, as a button takes only Space by itself.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        panelKey(static_cast<QKeyEvent *>(event), static_cast<QWidget *>(watched)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void PanelView::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter p(this);
    p.fillRect(rect(), Theme::ground());
}

} // namespace tessel::menubar
