/*
 * Lays the months out in a scrolling grid and keeps their day shading up to date. The blocks read
 * `m_shared` through a pointer when they paint, so a finished load changes that struct and
 * repaints them instead of handing them data. A load runs from `reloadIfNeeded` through the
 * store's `items` to a worker that counts one month, back into `count`, and through `land` once
 * the last month is in. Each load takes a new generation number, and steps that carry an older one
 * drop their result.
 */
#include "calendar/grids/YearView.h"

#include "calendar/grids/Busyness.h"
#include "calendar/grids/YearLegend.h"
#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "calendar/store/CalendarStore.h"
#include "platform/Clock.h"
#include "platform/WorkerPool.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace tessel::calendar {

namespace {
constexpr int yearSide = 16;
constexpr int yearTitleTop = 12;
constexpr int yearLegendTop = 14;
constexpr int yearLegendBottom = 120;
constexpr int yearWideColumns = 4;
constexpr int yearNarrowColumns = 2;
constexpr int yearWideGap = 26;
constexpr int yearNarrowColumnGap = 18;
constexpr int yearNarrowRowGap = 22;
constexpr double yearUsualPointSize = 10;

QString yearViewKey(const QDate &day)
{
    return day.toString(QStringLiteral("yyyyMMdd"));
}
} // namespace

YearView::YearView(CalendarStore &store, Qt::DayOfWeek firstWeekday, std::optional<QDate> anchor, bool wide,
                   std::function<void(const QDate &)> onPick, QWidget *parent)
    : QScrollArea(parent), m_store(store), m_anchor(anchor), m_wide(wide), m_counter(&Busyness::minutes)
{
    m_shared.firstWeekday = firstWeekday;
    m_shared.wide = wide;
    m_shared.onPick = std::move(onPick);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title = new QLabel(m_content);
    m_title->setContentsMargins(yearSide, yearTitleTop, yearSide, 0);
    m_title->setVisible(wide);
    column->addWidget(m_title);
    auto *gridHolder = new QWidget(m_content);
    m_grid = new QGridLayout(gridHolder);
    m_grid->setContentsMargins(yearSide, yearTitleTop, yearSide, 0);
    column->addWidget(gridHolder);
    column->addSpacing(yearLegendTop);
    m_legend = new YearLegend(m_content);
    column->addWidget(m_legend);
    column->addSpacing(yearLegendBottom);
    column->addStretch(1);
    setWidget(m_content);
    viewport()->setAutoFillBackground(false);

    connect(&store, &CalendarStore::loadCountChanged, this, [this] { reloadIfNeeded(); });
    // A minute tick is how a new day is noticed, as the date is part of the task key. A hidden
    // view skips it and catches up in `showEvent`.
    connect(&m_dayCheck, &QTimer::timeout, this, [this] {
        if (isVisible()) {
            reloadIfNeeded();
            for (YearMonth *block : std::as_const(m_blocks))
                block->update(); // today's ring
        }
    });
    m_dayCheck.start(dayCheckMs);
    // Needs the title, grid and legend made above. No load starts here; showing the view starts
    // one.
    rebuildBlocks();
}

YearView::~YearView()
{
    ++m_generation; // a count still running lands nowhere
}

// The last month is 11 after the first, so only a January start stays in one year: January 2026
// gives "2026", while February 2026 ends in January 2027 and gives "2026 to 2027".
QString YearView::span(const QDate &now)
{
    const QDate start(now.year(), now.month(), 1);
    const QDate end = start.addMonths(11);
    const QString a = Format::year(start);
    const QString b = Format::year(end);
    return a == b ? a : a + QStringLiteral(" to ") + b;
}

QString YearView::span()
{
    return span(Clock::now().date());
}

// 16 points against the usual 10 is 1.6 and counts; 15 is 1.5 and does not. A font set in pixels
// reports -1 points, which gives false.
bool YearView::accessibilitySize()
{
    const qreal points = QApplication::font().pointSizeF();
    return points > 0 && points / yearUsualPointSize >= textScaleForAccessibility;
}

void YearView::setAnchor(const std::optional<QDate> &anchor)
{
    if (m_anchor == anchor) return;
    const QDate before = first();
    m_anchor = anchor;
    // With an anchor the view starts in January of its year, so a move from March to August 2026
    // keeps blocks and counts.
    if (first() == before) return;
    rebuildBlocks();
    reloadIfNeeded();
}

QDate YearView::first() const
{
    if (m_anchor) return QDate(m_anchor->year(), 1, 1);
    const QDate now = Clock::now().date();
    return QDate(now.year(), now.month(), 1);
}

QList<QDate> YearView::months() const
{
    QList<QDate> out;
    const QDate start = first();
    for (int i = 0; i < 12; ++i) {
        const QDate m = start.addMonths(i);
        if (m.isValid()) out.append(m);
    }
    return out;
}

QString YearView::taskKey() const
{
    return QString::number(m_store.loadCount()) + QLatin1Char('|') + yearViewKey(Clock::now().date()) +
           QLatin1Char('|') + yearViewKey(first());
}

// Reads the flag `rebuildBlocks` stored, not the current font, so the answer matches the grid as
// it was laid out.
int YearView::columns() const
{
    if (m_shared.accessibilitySize) return 1;
    return m_wide ? yearWideColumns : yearNarrowColumns;
}

void YearView::rebuildBlocks()
{
    m_shared.accessibilitySize = accessibilitySize();
    m_shared.firstShown = first();
    qDeleteAll(m_blocks);
    m_blocks.clear();
    m_title->setText(Format::year(first()));
    m_title->setFont(Theme::display(28, Theme::TextStyle::title));
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, Theme::ink().resolve(palette()));
    m_title->setPalette(titlePalette);
    const int n = columns();
    m_grid->setHorizontalSpacing(m_wide ? yearWideGap : yearNarrowColumnGap);
    m_grid->setVerticalSpacing(m_wide ? yearWideGap : yearNarrowRowGap);
    // When the grid drops from four columns to one, columns 1 to 3 must lose their stretch or they
    // would keep taking width.
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnStretch(c, c < n ? 1 : 0);
    const QList<QDate> all = months();
    for (int i = 0; i < all.size(); ++i) {
        auto *block = new YearMonth(all[i], &m_shared, m_grid->parentWidget());
        m_grid->addWidget(block, i / n, i % n);
        m_blocks.append(block);
    }
    m_legend->setLoaded(m_shared.loaded);
}

void YearView::reloadIfNeeded()
{
    const QString key = taskKey();
    if (key == m_key) return;
    // Kept at the start, not at landing, so further calls during the load do not start it again.
    m_key = key;
    const quint64 generation = ++m_generation;
    // The check handed to the store below holds its own share of this number, so it can read it on
    // another thread and after the view is gone.
    m_newest->store(generation);
    m_counting = Counting{generation, {}, 0};
    const QDate start = first();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QPointer<YearView> self(this);
    // The year is read a month at a time, so a year of a busy calendar never sits in memory whole;
    // a day's minutes come from its own occurrences alone, so the months' counts together are the
    // year's. Pages turned in a burst ask for a year each: only the last one's months are read.
    for (int month = 0; month < 12; ++month) {
        const QDate first = start.addMonths(month);
        const QDate next = start.addMonths(month + 1);
        if (!first.isValid() || !next.isValid()) break;
        ++m_counting.left;
        const QDateTime from = first.startOfDay(zone);
        const QDateTime to = next.startOfDay(zone);
        m_store.items(
            from, to,
            [self, generation, from, to, zone](OccurrenceList occurrences) {
                // The view may be gone or on a newer load by the time the items arrive; no
                // counting is then started.
                if (!self || self->m_generation != generation) return;
                auto *watcher = new QFutureWatcher<QHash<QString, int>>(self);
                connect(watcher, &QFutureWatcherBase::finished, self, [self, watcher, generation] {
                    watcher->deleteLater();
                    if (self) self->count(generation, watcher->result());
                });
                // The job owns copies of the counter and zone and takes over the occurrences, so
                // it touches nothing of the view while it runs on the worker.
                watcher->setFuture(WorkerPool::compute().run(
                    [counter = self->m_counter, occurrences = std::move(occurrences), from, to, zone] {
                        return counter(occurrences, from, to, zone);
                    }));
            },
            [newest = m_newest, generation] { return newest->load() == generation; });
    }
    if (m_counting.left == 0) land(generation, {}); // no month left in the calendar's range
}

void YearView::count(quint64 generation, const QHash<QString, int> &minutes)
{
    if (generation != m_counting.generation) return; // a newer load overtook this one
    m_counting.minutes.insert(minutes);
    // Months may finish in any order; the first eleven of twelve return here and the last lands
    // the merged hash.
    if (--m_counting.left > 0) return;
    land(generation, std::exchange(m_counting.minutes, {}));
}

void YearView::land(quint64 generation, const QHash<QString, int> &minutes)
{
    if (generation != m_generation) return; // a newer load overtook this one
    // Minutes and flag are replaced before the repaints and the signal, so blocks and listeners
    // read the new year.
    m_shared.minutes = minutes;
    m_shared.loaded = true;
    m_legend->setLoaded(true);
    for (YearMonth *block : std::as_const(m_blocks)) {
        block->update();
        PaintedCells::changed(block);
    }
    emit minutesChanged();
}

void YearView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    reloadIfNeeded();
}

void YearView::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::ApplicationFontChange || event->type() == QEvent::FontChange) {
        // Only crossing the accessibility threshold changes the column count, so going from 10 to
        // 12 points keeps the blocks.
        if (accessibilitySize() != m_shared.accessibilitySize) rebuildBlocks();
    }
    if (event->type() == QEvent::PaletteChange) {
        // The title holds a colour already resolved for the old palette, so it does not follow the
        // change by itself.
        QPalette titlePalette = m_title->palette();
        titlePalette.setColor(QPalette::WindowText, Theme::ink().resolve(palette()));
        m_title->setPalette(titlePalette);
    }
}

} // namespace tessel::calendar
