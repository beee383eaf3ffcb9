#include "calendar/shell/WideSidebar.h"

#include "calendar/entry/EntryTemplateRow.h"
#include "calendar/entry/QuickEntryPanel.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/look/ThemedShape.h"
#include "calendar/rules/Agenda.h"
#include "calendar/shell/ChromePaint.h"
#include "calendar/shell/CloudNote.h"
#include "calendar/shell/MiniMonthStrip.h"
#include "calendar/shell/MonthHeader.h"
#include "calendar/shell/MonthPage.h"
#include "calendar/shell/MonthPager.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/SectionColumn.h"
#include "calendar/shell/SidebarBottomBar.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/shell/TourAnchor.h"
#include "calendar/shell/UpNext.h"
#include "calendar/shell/UpNextList.h"
#include "calendar/shell/WeekdayRow.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CloudFill.h"
#include "calendar/understanding/Duplicates.h"
#include "calendar/understanding/DuplicatesCard.h"
#include "calendar/understanding/EventKindStore.h"
#include "calendar/understanding/MorningBriefButton.h"
#include "calendar/understanding/MorningBriefCard.h"
#include "calendar/understanding/TravelMode.h"
#include "calendar/weather/WeatherFormat.h"
#include "calendar/weather/WeatherStore.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/MotionPreference.h"
#include "platform/TabChain.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
QWidget *sidebarSlot(QWidget *parent, const QMargins &margins)
{
    auto *slot = new QWidget(parent);
    auto *layout = new QVBoxLayout(slot);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    return slot;
}

// A view that scrolls up and down only, on the column's own colour, taking no keyboard stop of its own.
QScrollArea *sidebarScroll(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFocusPolicy(Qt::NoFocus);
    return scroll;
}
} // namespace

WideSidebar::WideSidebar(CalendarStore &store, const QDateTime &focus, const HomeCalendar &cal,
                         Actions actions, bool entryOpen, QWidget *setPicker, QWidget *parent)
    : QWidget(parent), m_store(store), m_cal(cal), m_actions(std::move(actions)), m_now(Clock::now()),
      m_pager(new MonthPager(focus, cal, this))
{
    setObjectName(QStringLiteral("WideSidebar"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    // The sections above the bottom bar stand in a view of their own that scrolls only when the column
    // is shorter than they are with the up-next list and the duplicates card given way to their least:
    // each section keeps its own height (the mini month's fixed grid among them), and none is cut.
    m_body = sidebarScroll(this);
    auto *sections = new QWidget;
    auto *stack = new SectionColumn(sections);
    m_body->setWidget(sections);
    sections->setAutoFillBackground(false);
    m_column->addWidget(m_body, 1);

    m_entrySlot = sidebarSlot(sections, QMargins(12, 10, 12, 0));

    m_headerSlot = sidebarSlot(sections, QMargins(18, 14, 18, 0));
    m_header = new MonthHeader({[this] {
                                    m_pager->follow();
                                    if (m_actions.onPick) m_actions.onPick(Clock::now());
                                },
                                [this](int delta) { m_pager->step(delta); },
                                [this] {
                                    if (m_actions.onAdd) m_actions.onAdd();
                                }},
                               m_headerSlot);
    m_headerSlot->layout()->addWidget(m_header);

    auto *pagerSlot = sidebarSlot(sections, QMargins(0, 6, 0, 0));
    m_weekdays = new WeekdayRow(*m_pager, pagerSlot);
    auto *weekdayRow = new QHBoxLayout;
    weekdayRow->setContentsMargins(10, 0, 10, 0);
    weekdayRow->addWidget(m_weekdays);
    static_cast<QVBoxLayout *>(pagerSlot->layout())->addLayout(weekdayRow);
    m_strip =
        new MiniMonthStrip([this](int page, QWidget *parent) { return makePage(page, parent); }, pagerSlot);
    pagerSlot->layout()->addWidget(m_strip);

    m_lineTop = new ThemedShape([] { return Theme::line(); }, sections);
    m_lineTop->setFixedHeight(1);

    m_noteSlot = sidebarSlot(sections, QMargins(12, 10, 12, 0));
    m_note = new CloudNote(
        [this] {
            Defaults::standard().setValue(QLatin1String(noteDismissedKey),
                                          CloudNote::behindKey(CloudFill::shared().behind()));
            refreshNote();
        },
        m_noteSlot);
    m_noteSlot->layout()->addWidget(m_note);

    m_briefSlot = sidebarSlot(sections, QMargins(12, 8, 12, 0));
    tourAnchor(m_briefSlot, QStringLiteral("brief"));

    // The card and the list share the height left, placed by hand: the room asks the column for no
    // more than the card's header and the list's least, and the card's bound follows the room as it
    // changes.
    m_shared = new QWidget(sections);
    m_shared->installEventFilter(this);
    m_duplicates = new DuplicatesCard(true, m_shared);
    m_duplicates->installEventFilter(this);
    tourAnchor(m_duplicates, QStringLiteral("duplicates"));

    // The rows take the keyboard, not the view around them; the view follows the row Tab comes to,
    // from within the list or from outside it.
    m_scroll = sidebarScroll(m_shared);
    m_upNext = new UpNextList([this](const Occurrence &occurrence) {
        if (m_actions.onOpen) m_actions.onOpen(occurrence);
    });
    m_scroll->setWidget(m_upNext);
    // The scroll area fills its widget with the window's ground; the column's own colour shows instead.
    m_upNext->setAutoFillBackground(false);
    placeShared();
    for (QWidget *section : {m_entrySlot, m_headerSlot, pagerSlot})
        stack->addSection(section);
    stack->addSection(m_lineTop, 8);
    for (QWidget *section : {m_noteSlot, m_briefSlot, m_shared})
        stack->addSection(section);

    m_lineBottom = new ThemedShape([] { return Theme::line(); }, this);
    m_lineBottom->setFixedHeight(1);
    m_column->addWidget(m_lineBottom);
    m_bottom = new SidebarBottomBar(
        [this] {
            if (m_actions.onAsk) m_actions.onAsk();
        },
        setPicker, this);
    m_column->addWidget(m_bottom);

    connect(m_pager, &MonthPager::shownChanged, this, &WideSidebar::shownMoved);
    // Only the person's paging holds the strip where it is; a program's slide that a newer focus or
    // step overtakes turns to the new page.
    connect(m_strip, &MiniMonthStrip::movingChanged, m_pager,
            [this](bool moving) { m_pager->setPaging(moving && m_strip->movedByPerson()); });
    connect(m_strip, &MiniMonthStrip::userPaged, m_pager, &MonthPager::pageReached);
    // A change of the store redraws the grids in its own turn; the list and then the brief follow on
    // turns of their own, so one turn does not carry them all (a load's arrival with thousands of
    // occurrences, each list a pass over them).
    m_storeChanged.setSingleShot(true);
    m_storeChanged.setInterval(0);
    m_briefChanged.setSingleShot(true);
    m_briefChanged.setInterval(0);
    connect(&m_storeChanged, &QTimer::timeout, this, [this] {
        refreshList();
        m_briefChanged.start();
    });
    connect(&m_briefChanged, &QTimer::timeout, this, &WideSidebar::refreshBrief);
    connect(&store, &CalendarStore::occurrencesChanged, &m_storeChanged, qOverload<>(&QTimer::start));
    connect(&store, &CalendarStore::showDeclinedChanged, this, &WideSidebar::refreshList);
    // The brief counts reminders, calls and drives: a model's answer or a found place rewrites it.
    connect(&EventKindStore::shared(), &EventKindStore::kindsChanged, this, &WideSidebar::refreshBrief);
    connect(&TravelMode::shared(), &TravelMode::kindsChanged, this, &WideSidebar::refreshBrief);
    connect(&store, &CalendarStore::dotsChanged, this, &WideSidebar::refreshPages);
    connect(&store, &CalendarStore::loadCountChanged, this, [this] {
        if (isVisible()) QTimer::singleShot(0, this, &WideSidebar::scan);
    });
    connect(&Duplicates::shared(), &Duplicates::changed, this, [this] {
        if (isVisible()) m_store.reload(false);
    });
    connect(&CloudFill::shared(), &CloudFill::behindChanged, this, &WideSidebar::refreshNote);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *to) {
        if (!to || !m_body->widget()->isAncestorOf(to)) return;
        // The list brings the row into its view first, then the column brings it into its own.
        if (m_upNext->isAncestorOf(to)) m_scroll->ensureWidgetVisible(to);
        m_body->ensureWidgetVisible(to, 0, 0);
    });
    connect(&Defaults::standard(), &Defaults::changed, this, [this](const QString &key) {
        if (key == QLatin1String(TesselTheme::sidebarKey)) applyStyle();
    });
    m_timer.setInterval(tickMs);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &WideSidebar::tick);

    m_header->setMonth(m_pager->shown());
    applyStyle();
    setEntryOpen(entryOpen);
    refreshNote();
    refreshBrief();
    refreshList();
}

WideSidebar::~WideSidebar() = default;

QString WideSidebar::sidebarStyle() const
{
    return Defaults::standard().stringOr(QLatin1String(TesselTheme::sidebarKey), QStringLiteral("shaded"));
}

QString WideSidebar::todayKey() const
{
    return m_cal.key(m_now);
}

void WideSidebar::applyStyle()
{
    m_style = sidebarStyle();
    if (m_style == QLatin1String("dark")) {
        setPalette(TesselCalendarWindow::themePalette(true));
    } else {
        // Back to the window's palette.
        setPalette(QPalette());
        setAttribute(Qt::WA_SetPalette, false);
    }
    refreshPages();
    update();
}

void WideSidebar::setFocusDate(const QDateTime &focus)
{
    m_pager->setFocus(focus);
    refreshPages();
}

void WideSidebar::setCalendar(const HomeCalendar &cal)
{
    m_cal = cal;
    m_listFrom = QDateTime();
    m_pager->setCalendar(cal);
    m_strip->rebuildPages();
}

void WideSidebar::setEntryOpen(bool open)
{
    m_entryOpen = open;
    if (open && !m_entry) {
        m_entry = new QuickEntryPanel(
            m_store, m_pager->focus(),
            [this] {
                setEntryOpen(false);
                emit entryOpenChanged(false);
            },
            {}, m_entrySlot);
        m_entry->setNotice([](const QString &text, std::function<void()> undo) {
            Notice::shared().show(text, std::move(undo));
        });
        m_entrySlot->layout()->addWidget(m_entry);
        // Made after the window, it joined its Tab order at the end: it goes back to the column's top.
        QList<QWidget *> controls{m_entry->field()};
        for (EntryTemplateRow *row : m_entry->templateRows())
            controls << row;
        TabChain::place(m_entrySlot, controls);
    } else if (!open && m_entry) {
        m_entry->hide();
        m_entry->deleteLater();
        m_entry = nullptr;
    }
    m_entrySlot->setVisible(open);
    m_headerSlot->layout()->setContentsMargins(18, headerTop(), 18, 0);
}

int WideSidebar::headerTop() const
{
    return m_entryOpen ? 10 : 14;
}

// Out of line: the header holds these two as declared types alone.
QuickEntryPanel *WideSidebar::quickEntry() const
{
    return m_entry;
}

MorningBriefCard *WideSidebar::briefCard() const
{
    return m_briefCard;
}

MonthPage *WideSidebar::shownPage() const
{
    return qobject_cast<MonthPage *>(m_strip->pageWidget(m_pager->shownPage()));
}

QWidget *WideSidebar::makePage(int page, QWidget *parent)
{
    return new MonthPage(
        *m_pager, m_pager->monthAt(page),
        [this](const QDateTime &day) { return m_store.dots().value(Agenda::key(day, m_cal.zone)).colors; },
        [this] { return m_style == QLatin1String("flat"); },
        [this](const QDateTime &day) {
            if (m_actions.onPick) m_actions.onPick(day);
        },
        parent);
}

void WideSidebar::shownMoved()
{
    m_header->setMonth(m_pager->shown());
    m_weekdays->update();
    loadMonth();
    const int page = m_pager->shownPage();
    if (!m_pager->paging() && m_strip->page() != page)
        m_strip->slideTo(page, isVisible() && !MotionPreference::reduceMotion());
    refreshPages();
}

void WideSidebar::loadMonth()
{
    const std::optional<QDateTime> previous = m_cal.addMonths(m_pager->shown(), -1);
    const std::optional<QDateTime> next = m_cal.addMonths(m_pager->shown(), 1);
    if (!previous || !next) return;
    const QList<MonthPager::Week> before = m_pager->weeks(*previous);
    const QList<MonthPager::Week> after = m_pager->weeks(*next);
    if (before.isEmpty() || before.first().isEmpty() || after.isEmpty() || after.last().isEmpty()) return;
    const std::optional<QDateTime> end = m_cal.addDays(after.last().last(), 1);
    if (!end) return;
    m_store.loadGrid(before.first().first(), *end);
}

void WideSidebar::tick()
{
    m_now = Clock::now();
    if (isVisible() && todayKey() != m_heldDay) holdComing();
    refreshBrief();
    followList();
    if (todayKey() != m_pagesDay) {
        refreshPages();
        m_weekdays->update();
    }
}

void WideSidebar::refreshNote()
{
    const CloudFill::AccountList behind = CloudFill::shared().behind();
    const QString dismissed = Defaults::standard().stringOr(QLatin1String(noteDismissedKey), QString());
    const bool shown = !behind.isEmpty() && dismissed != CloudNote::behindKey(behind);
    if (shown) m_note->setBehind(behind);
    m_noteSlot->setVisible(shown);
}

void WideSidebar::refreshBrief()
{
    const QString putAway = Defaults::standard().stringOr(QLatin1String(briefPutAwayKey), QString());
    std::optional<MorningBrief> brief;
    if (putAway != todayKey()) {
        const std::optional<WeatherDay> day = WeatherStore::shared().day(m_now, Clock::now());
        brief = MorningBrief::make(briefPool(), m_now, QTimeZone::systemTimeZone(),
                                   day ? std::optional<QString>(WeatherFormat::spoken(*day)) : std::nullopt);
    }
    if (brief == m_brief && (bool(m_briefCard) == brief.has_value())) return;
    m_brief = brief;
    if (m_briefCard) {
        m_briefCard->hide();
        m_briefCard->deleteLater();
        m_briefCard = nullptr;
    }
    if (brief) {
        m_briefCard = new MorningBriefCard(
            *brief,
            [this] {
                if (m_actions.onAsk) m_actions.onAsk();
            },
            [this] {
                Defaults::standard().setValue(QLatin1String(briefPutAwayKey), todayKey());
                refreshBrief();
            },
            m_briefSlot);
        m_briefSlot->layout()->addWidget(m_briefCard);
        // Made after the window, its buttons joined its Tab order at the end: they go back where the
        // brief stands.
        TabChain::place(m_briefSlot,
                        {m_briefCard->foldButton(), m_briefCard->dismissButton(), m_briefCard->askButton()});
    }
    m_briefSlot->setVisible(brief.has_value());
}

const OccurrenceList &WideSidebar::briefPool()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDate day = m_now.toTimeZone(zone).date();
    const OccurrenceList &all = m_store.occurrences();
    if (m_briefSource.sameAs(all) && m_briefDay == day && m_briefZone == zone) return m_briefPool;
    // The brief counts only the occurrences that start on its day: the rest are left out here, by
    // instant, so a minute's brief reads a handful of them.
    const qint64 from = day.startOfDay(zone).toMSecsSinceEpoch();
    const qint64 to = day.addDays(1).startOfDay(zone).toMSecsSinceEpoch();
    m_briefPool = all.filtered([this, from, to](const Occurrence &o) {
        const qint64 start = m_instants.msecs(o.start);
        return start >= from && start < to;
    });
    m_briefSource = all;
    m_briefDay = day;
    m_briefZone = zone;
    return m_briefPool;
}

void WideSidebar::refreshList()
{
    ++m_listPasses;
    m_listSource = m_store.occurrences();
    m_listDeclined = m_store.showDeclined();
    m_listDays = UpNext::upcoming(m_listSource, m_now, m_cal, m_listDeclined, &m_instants);
    m_listFrom = m_now;
    m_listUntil = UpNext::holdsUntil(m_listDays, m_now, m_cal);
    m_upNext->setDays(m_listDays, m_now);
}

void WideSidebar::followList()
{
    const bool holds = m_listFrom.isValid() && m_listSource.sameAs(m_store.occurrences()) &&
                       m_listDeclined == m_store.showDeclined() && m_now >= m_listFrom && m_now < m_listUntil;
    if (!holds) {
        refreshList();
        return;
    }
    // The same days; which rows run and each day's weather are the list's to follow.
    m_upNext->setDays(m_listDays, m_now);
}

void WideSidebar::refreshPages()
{
    m_pagesDay = todayKey();
    for (int page : m_strip->builtPages()) {
        if (auto *month = qobject_cast<MonthPage *>(m_strip->pageWidget(page))) month->refresh();
    }
}

void WideSidebar::scan()
{
    ++m_scans;
    Duplicates::shared().scanInBackground(m_store.occurrences(), Clock::now());
}

void WideSidebar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        m_strip->slideTo(m_pager->shownPage(), false);
    }
    m_now = Clock::now();
    loadMonth();
    holdComing();
    const QDateTime now = Clock::now();
    m_store.ensureWindow(m_cal.addDays(now, 14).value_or(now));
    QTimer::singleShot(0, this, &WideSidebar::scan);
    m_timer.start();
    tick();
}

void WideSidebar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
    m_store.release(this);
}

void WideSidebar::holdComing()
{
    // Today and the days after it that the list (fourteen), the brief and the duplicate scan behind
    // the card (45) read stay loaded wherever the views page: a span of their own while the pages are
    // far away.
    const QDateTime today = m_cal.startOfDay(m_now);
    constexpr int heldDays = std::max(UpNext::days, Duplicates::windowDays) + 1;
    m_store.hold(this, today, m_cal.addDays(today, heldDays).value_or(today.addDays(heldDays)));
    m_heldDay = todayKey();
}

int WideSidebar::cardBound(int room)
{
    const int keeps = std::max(upNextKeeps, int(std::lround(room * (1 - cardShare))));
    return std::min(std::max(room - keeps, room / 2), room - upNextLeast);
}

void WideSidebar::placeShared()
{
    const int width = m_shared->width();
    const int room = m_shared->height();
    const int cardLeast = m_duplicates->isHidden() ? 0 : m_duplicates->leastHeight(width);
    m_shared->setMinimumHeight(cardLeast + upNextLeast);
    // The card's header and first pair whole come before the list's rows past its least.
    const int bound = std::max({0, cardBound(room), std::min(cardLeast, room - upNextLeast)});
    m_duplicates->setMaximumHeight(bound);
    const int cardHeight = cardLeast > 0 ? std::clamp(m_duplicates->heightForWidth(width), 0, bound) : 0;
    m_duplicates->setGeometry(0, 0, width, cardHeight);
    m_scroll->setGeometry(0, cardHeight, width, std::max(0, room - cardHeight));
}

bool WideSidebar::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_shared && (type == QEvent::Resize || type == QEvent::LayoutRequest))
        placeShared();
    else if (watched == m_duplicates && (type == QEvent::Show || type == QEvent::Hide))
        placeShared();
    return QWidget::eventFilter(watched, event);
}

void WideSidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ChromePaint::color(
                                 m_style == QLatin1String("flat") ? Theme::ground() : Theme::raised(), this));
}

} // namespace tessel::calendar
