/*
 * Lays out a strip of days that reaches beyond the visible page, shared by the header, the all-day
 * bars, the tints and the event columns. Changes of data, preferences, look, size or date lead to
 * relayout, which takes one page description and places the layers from top to bottom. Header
 * cells and columns are kept by date and reused while they still match; raising m_revision forces
 * the columns and bars to be laid out again. Columns out of sight get their content later, from an
 * idle timer or when a slide begins. Scrolling and hovering bypass relayout and touch the existing
 * columns directly.
 */
#include "calendar/grids/LandscapeGrid.h"

#include "calendar/detail/EventContextMenu.h"
#include "calendar/grids/AllDayStrip.h"
#include "calendar/grids/DayColumn.h"
#include "calendar/grids/DayHeaderCell.h"
#include "calendar/grids/DayOverflow.h"
#include "calendar/grids/DaySlide.h"
#include "calendar/grids/EventBlock.h"
#include "calendar/grids/EventPopover.h"
#include "calendar/grids/FloatingButton.h"
#include "calendar/grids/GridAccessible.h"
#include "calendar/grids/GridDrag.h"
#include "calendar/grids/GridNowLine.h"
#include "calendar/grids/GridRule.h"
#include "calendar/grids/GridScale.h"
#include "calendar/grids/GridText.h"
#include "calendar/grids/GridZone.h"
#include "calendar/grids/HourLines.h"
#include "calendar/grids/TintStrip.h"
#include "calendar/grids/ZoneLabel.h"
#include "calendar/look/Theme.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/paging/SlideBox.h"
#include "calendar/paging/TrackpadSlide.h"
#include "calendar/sheets/EventInspector.h"
#include "calendar/shell/RailAware.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/shell/TourAnchor.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/understanding/TravelMode.h"
#include "calendar/weather/WeatherFormat.h"
#include "calendar/weather/WeatherStore.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "platform/Spring.h"
#include "platform/TabChain.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
constexpr int gridFloatingSpacing = 8;
constexpr int gridFloatingTrailing = 16;
constexpr int gridFloatingBottom = 10;
constexpr int gridZoneMenuWidth = 250;
constexpr double gridScrollResponse = 0.5;
constexpr double gridScrollDamping = 0.85;

int gridRound(double v)
{
    return int(std::lround(v));
}

// The left edge of strip cell `i` after the gutter.
int gridCellLeft(double columnWidth, qsizetype i)
{
    // Each edge is rounded from its exact position instead of by adding up rounded widths, so
    // errors do not pile up and neighbours share an edge. Leaving out a whole-number gutter, a
    // column width of 100.4 puts the edges at 0, 100, 201 and 301, which makes cells 100, 101 and
    // 100 wide.
    return gridRound(GridScale::gutter + columnWidth * double(i));
}

// Resolves the role against the parent's palette, since the label's own already carries the colour
// from the last call. The colour is fixed at that moment, so the layout pass calls this again to
// follow a palette change.
void gridTint(QLabel *label, const DynamicColor &role)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText,
               role.resolve(label->parentWidget() ? label->parentWidget()->palette() : p));
    label->setPalette(p);
}
} // namespace

// A day count of zero or less and a first weekday of 0 count as not given, so the rules receive
// either a usable value or none.
LandscapeGrid::LandscapeGrid(CalendarStore &store, const QDate &focus,
                             std::function<void(const Occurrence &)> onOpen, std::function<void()> onToday,
                             std::function<void(const QDateTime &)> onAdd,
                             std::function<void(const QDate &)> onFocus, std::optional<int> dayCount,
                             std::optional<int> firstWeekday, bool chrome, bool fitHours,
                             std::function<void(const QDate &)> onWeather, int todayPing, QWidget *parent)
    : QWidget(parent),
      LandscapeRules(store, Inputs{focus, std::move(onOpen), std::move(onToday), std::move(onAdd),
                                   std::move(onFocus), dayCount && *dayCount > 0 ? dayCount : std::nullopt,
                                   firstWeekday && *firstWeekday != 0 ? firstWeekday : std::nullopt, chrome,
                                   fitHours, std::move(onWeather), todayPing}),
      m_scrollSpring(std::make_unique<Spring>())
{
    GridAccessible::install();
    setAccessibleName(QStringLiteral("Calendar grid"));
    // Must come before the connections below, which need m_now to exist.
    build();
    connect(&store, &CalendarStore::occurrencesChanged, this, [this] { dataChanged(); });
    connect(&store, &CalendarStore::showDeclinedChanged, this, [this] { dataChanged(); });
    connect(&Defaults::standard(), &Defaults::changed, this,
            [this](const QString &key) { prefsChanged(key); });
    connect(&TravelMode::shared(), &TravelMode::kindsChanged, this, [this] { lookChanged(); });
    // Compared with the date of the last pass rather than with midnight, so a day that changed
    // while no minute was reported is still caught at the next one. Within the same day renewing
    // the hour labels is enough.
    connect(m_now, &GridNowLine::minuteStarted, this, [this] {
        if (Clock::now().toTimeZone(zone()).date() != m_laidOutToday)
            relayout();
        else
            m_hours->refreshLabels();
    });
    connect(&paging().slideBox(), &SlideBox::xChanged, this, [this] { followSlide(); });
}

LandscapeGrid::~LandscapeGrid()
{
    // The popover's callbacks call back into the grid. Left to the widget's own child cleanup, it
    // would go only after the grid's members and rules had been destroyed. The null pointer then
    // makes popoverChanged return at once.
    delete m_popover;
    m_popover = nullptr;
}

void LandscapeGrid::build()
{
    // The same box is handed to the header, all-day, tint, now-line and column layers, so one
    // slide position moves them all together.
    SlideBox &box = paging().slideBox();
    m_headerRow = new QWidget(this);
    m_headerRow->setAccessibleName(QStringLiteral("Days"));
    tourAnchor(m_headerRow, QStringLiteral("days"));
    m_headerSlide = new DaySlide(box, m_headerRow);

    m_allDaySlide = new DaySlide(box, this);
    m_allDayStrip = new AllDayStrip(m_allDaySlide->strip());

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden but still holds the scroll position: topRow and seenTop read it,
    // scrollToRow sets it, and its signal drives followScroll.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The hours get their height from the hour height in layoutHours; a resizable widget would be
    // fitted to the viewport by the scroll area instead.
    m_scroll->setWidgetResizable(false);
    m_hours = new HourLines;
    m_scroll->setWidget(m_hours);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { followScroll(); });
    m_tintSlide = new DaySlide(box, m_hours);
    m_tints = new TintStrip(m_tintSlide->strip());
    m_now = new GridNowLine(box, m_hours);
    m_columnSlide = new DaySlide(box, m_hours);
    // Hundreds of blocks: while the pages slide, the layer copies a picture of each page instead.
    m_columnSlide->setPictured(true);

    m_headerRule = new GridRule(this);
    m_allDayRule = new GridRule(this);
    m_allDayLabel = new QLabel(QStringLiteral("all-day"), this);
    m_allDayLabel->setFont(GridText::font(Theme::TextStyle::caption2));
    m_allDayLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_allDayLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_month = new QLabel(m_headerRow);
    QFont monthFont = GridText::font(Theme::TextStyle::caption, QFont::Bold);
    monthFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    m_month->setFont(monthFont);
    m_month->setAlignment(Qt::AlignCenter);
    m_month->setAttribute(Qt::WA_TransparentForMouseEvents);

    if (chrome()) {
        auto *rail = new RailAware(
            [this]() -> QWidget * {
                auto *row = new QWidget;
                auto *layout = new QHBoxLayout(row);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->setSpacing(gridFloatingSpacing);
                m_todayButton = new FloatingButton(FloatingButton::Kind::today, row);
                m_addButton = new FloatingButton(FloatingButton::Kind::add, row);
                layout->addWidget(m_todayButton);
                layout->addWidget(m_addButton);
                connect(m_todayButton, &QAbstractButton::clicked, this, [this] { goToday(); });
                connect(m_addButton, &QAbstractButton::clicked, this, [this] {
                    // The page is read at the moment of the click, so the new event starts on the
                    // first day then in view, not on the one shown when the button was made.
                    if (inputs().onAdd) inputs().onAdd(m_page.firstDay.startOfDay(zone()));
                });
                return row;
            },
            [] { return static_cast<QWidget *>(nullptr); }, this);
        m_floating = rail;
        m_floating->resize(2 * FloatingButton::side + gridFloatingSpacing, FloatingButton::side);
    }

    m_popover = new EventPopover(store(), {[this] { showCard(); }, [this] { closePopover(); }}, this);
    // The card is closed before the press is replayed: the replay may open a card on another
    // block, and closing afterwards would take that one away.
    connect(m_popover, &EventPopover::dismissed, this, [this](std::optional<EventPopover::Outside> outside) {
        closePopover();
        if (outside) replayPress(outside->global, outside->doubleClick);
    });

    m_trackpad = new TrackpadSlide(this, Qt::Horizontal, this);
    m_trackpad->onBegan = [this] { paging().began(); };
    m_trackpad->onChanged = [this](double offset) { paging().changed(offset); };
    m_trackpad->onEnded = [this](double offset, double speed, bool cancelled) {
        paging().ended(offset, speed, cancelled);
    };
    m_drag = new GridDrag(this, paging(), this);
    m_prepareTimer.setSingleShot(true);
    // A zero timer fires once the waiting events have been handled. Being single-shot, it is
    // started again by prepareStep for each further day, which lets input in between two days.
    m_prepareTimer.setInterval(0);
    connect(&m_prepareTimer, &QTimer::timeout, this, [this] { prepareStep(); });
    // Until this is set, relayout and changeEvent leave the widgets alone, since they may not
    // exist yet.
    m_built = true;
}

void LandscapeGrid::setFocusDate(const QDate &focus)
{
    const int passes = m_passes;
    focusChanged(focus);
    // The focused day's marks follow the focus, unless the focus watch has laid the grid out already.
    if (m_passes == passes) relayout();
}

void LandscapeGrid::setTodayPing(int ping)
{
    // Without an hour the ping asks for nothing. With one, the pass comes first, so that the
    // scroll uses the hour height and range of the page that is now shown.
    const std::optional<int> hour = todayPinged(ping);
    if (!hour) return;
    relayout();
    scrollToRow(*hour, true);
}

void LandscapeGrid::layoutNow()
{
    relayout();
}

int LandscapeGrid::topRow() const
{
    // Rounds to the nearest row: at 46 points an hour, a scroll of 138 is row 3, and 115, which is
    // 2.5 rows, is also row 3. An hour height of zero would divide by zero, hence the early
    // return.
    const double hourH = this->hourH();
    if (hourH <= 0) return 0;
    return int(std::lround(m_scroll->verticalScrollBar()->value() / hourH));
}

DayColumn *LandscapeGrid::column(const QDate &day) const
{
    return m_columns.value(day);
}

EventBlock *LandscapeGrid::block(const QString &id) const
{
    // Only the page's days are searched, not the whole strip, so the popover is never anchored to
    // a block on a neighbouring page. For an event with blocks on several days the earliest shown
    // day wins.
    for (const QDate &day : m_page.pageDays)
        if (DayColumn *c = m_columns.value(day))
            if (EventBlock *b = c->block(id)) return b;
    return nullptr;
}

DayHeaderCell *LandscapeGrid::headerCell(const QDate &day) const
{
    return m_cells.value(day);
}

bool LandscapeGrid::allDayLabelShown() const
{
    return m_allDayLabel->isVisible();
}

QString LandscapeGrid::monthText(const QList<QDate> &days)
{
    if (days.isEmpty()) return {};
    // The first day decides: a page from 29 January to 4 February is labelled with January.
    return QLocale().standaloneMonthName(days.first().month(), QLocale::ShortFormat).toUpper();
}

void LandscapeGrid::copyDay(const QDate &day)
{
    // All-day events first, then the timed ones: a day of all-day events only is not empty.
    QList<Occurrence> items = allDay(day);
    items += timed(day);
    Platform::copy(EventContextMenu::dayText(day, items));
}

void LandscapeGrid::resizeEvent(QResizeEvent *)
{
    relayout();
}

void LandscapeGrid::showEvent(QShowEvent *)
{
    Usage::record(Usage::Feature::landscape);
    m_drag->setWatching(true);
    relayout();
    if (const std::optional<int> hour = takeFirstScroll()) {
        // After the hour rows exist.
        const QPointer<LandscapeGrid> self(this);
        const int h = *hour;
        QTimer::singleShot(0, this, [self, h] {
            if (self) self->scrollToRow(h, false);
        });
    }
}

void LandscapeGrid::hideEvent(QHideEvent *)
{
    m_drag->setWatching(false);
    // Gives back what holdPage took. The pass made when the grid is shown again takes the hold
    // anew.
    store().release(this);
}

void LandscapeGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::ground().resolve(palette()));
}

void LandscapeGrid::changeEvent(QEvent *event)
{
    // The new palette is not part of the keys that decide whether columns and bars are kept, so
    // the revision is raised to have them laid out again in the new colours.
    if (event->type() == QEvent::PaletteChange && m_built) {
        ++m_revision;
        relayout();
    }
    QWidget::changeEvent(event);
}

void LandscapeGrid::startChanged()
{
    relayout();
}

void LandscapeGrid::dataChanged()
{
    // Only the columns and bars whose events changed are laid out again.
    relayout();
}

void LandscapeGrid::lookChanged()
{
    // A new travel kind leaves a column's width and hour height as they were; the raised revision
    // makes its key differ, so its content is set again.
    ++m_revision;
    relayout();
}

void LandscapeGrid::prefsChanged(const QString &key)
{
    // Keys the grid does not watch are dropped here, so an unrelated setting does not lay out
    // every column again. The preferences are reloaded before the pass because the pass reads
    // them.
    if (!GridPrefs::watches(key)) return;
    reloadPrefs();
    ++m_revision;
    relayout();
}

void LandscapeGrid::followSlide()
{
    // The plain mode runs the whole layout pass on every frame, for measuring: what did not change
    // (the days' events, the look) is kept as in any other pass.
    if (GridPrefs::plain()) relayout();
}

// The order of the steps is fixed by what they hand on. The zone settles today's date, and the
// page settles every width. layoutAllDay finds the bars' height, which layoutHours needs for its
// top: a header of 60 and bars of 40 start the hours at 100. popoverChanged looks for a block, so
// it follows the columns.
void LandscapeGrid::relayout()
{
    if (!m_built) return;
    ++m_passes;
    // A new system zone cuts every day anew.
    if (followZone()) ++m_revision;
    // Taken once for the whole pass. Header, tints and hours all use this date, so a pass that
    // runs across midnight does not mark two different days as today.
    m_laidOutToday = Clock::now().toTimeZone(zone()).date();
    m_page = pageFor(width());
    paging().laidOut(m_page.firstDay, m_page.dayCount, m_page.pageWidth);
    const int headerHeight = DayHeaderCell::idealHeight(!fitHours());
    layoutHeader(headerHeight);
    layoutAllDay(headerHeight);
    layoutHours(headerHeight + m_allDayHeight);
    layoutOverlays(headerHeight);
    popoverChanged();
    // The neighbouring pages, nearest days first, are made ready while the grid is idle.
    m_toPrepare.clear();
    // Alternates between the next and the previous page, moving outwards. For a three-day page
    // starting on the 10th the order is 13, 9, 14, 8, 15, 7.
    for (int k = 0; k < m_page.dayCount; ++k) {
        m_toPrepare.append(m_page.firstDay.addDays(m_page.dayCount + k));
        m_toPrepare.append(m_page.firstDay.addDays(-1 - k));
    }
    m_prepareTimer.start();
    holdPage();
}

void LandscapeGrid::holdPage()
{
    // The page and one either side, which a slide shows, stay loaded while the grid is on screen,
    // whatever another view asks of the store. Last in the pass: a store serving fixtures publishes
    // at once, and lays the grid out again.
    if (!isVisible() || !m_page.firstDay.isValid() || m_page.dayCount <= 0) return;
    // A seven-day page starting on the 8th holds from the start of the 1st to the start of the
    // 22nd, which is three weeks.
    const qint64 n = m_page.dayCount;
    store().hold(this, m_page.firstDay.addDays(-n).startOfDay(zone()),
                 m_page.firstDay.addDays(2 * n).startOfDay(zone()));
}

void LandscapeGrid::prepareStep()
{
    // Does at most one column per turn. Days without a column are passed over in the same turn,
    // after their header cell, if there is one, has been prepared.
    while (!m_toPrepare.isEmpty()) {
        const QDate day = m_toPrepare.takeFirst();
        if (DayHeaderCell *cell = m_cells.value(day)) cell->prepare();
        if (DayColumn *column = m_columns.value(day)) {
            // Read before prepare(), which uses up the deferred content. Only a column that was
            // waiting for it looks different afterwards and needs its part of the slide's picture
            // drawn again.
            const bool pending = column->pending();
            column->prepare();
            if (pending) m_columnSlide->refresh(column->geometry());
            break;
        }
    }
    if (!m_toPrepare.isEmpty()) m_prepareTimer.start();
}

void LandscapeGrid::prepareNow()
{
    m_prepareTimer.stop();
    // Each step starts the timer again while days remain, so it is stopped once more after the
    // loop.
    while (!m_toPrepare.isEmpty())
        prepareStep();
    m_prepareTimer.stop();
}

// Finishes the waiting columns before the first frame moves, so that no column has to be laid out
// in the middle of the slide.
void LandscapeGrid::slideBegins()
{
    prepareNow();
}

void LandscapeGrid::layoutHeader(int headerHeight)
{
    const double cw = m_page.columnWidth;
    m_headerRow->setGeometry(0, 0, width(), headerHeight);
    m_headerSlide->place(QRect(0, 0, width(), headerHeight), m_page.stripWidth, -m_page.pageWidth, gutter,
                         m_page.pageWidth);
    const QDateTime now = Clock::now();
    const QDate today = m_laidOutToday;
    QHash<QDate, DayHeaderCell *> kept;
    for (qsizetype i = 0; i < m_page.stripDays.size(); ++i) {
        const QDate day = m_page.stripDays[i];
        DayHeaderCell::Look look;
        look.day = day;
        look.compact = !fitHours();
        look.today = day == today;
        // Today's own mark wins: a focused day that is also today is not marked as focused. In
        // compact mode no day is.
        look.focused = fitHours() && focus() != today && day == focus();
        look.tint = dayTint(day, today);
        const QDateTime start = day.startOfDay(zone());
        if (fitHours() && WeatherFormat::showsInHeader(start, now, zone()))
            look.weather = WeatherStore::shared().day(start, now);
        const int left = gridCellLeft(cw, i);
        const QRect frame(left, 0, gridCellLeft(cw, i + 1) - left, headerHeight);
        // Taking the cell out of the old table leaves there, at the end of the loop, exactly the
        // cells whose days have left the strip; those are deleted. A day without a cell gives
        // null.
        DayHeaderCell *cell = m_cells.take(day);
        // A cell is not updated in place: any difference in its look, such as new weather or a
        // moved focus, replaces it.
        if (cell && !(cell->look() == look)) {
            delete cell;
            cell = nullptr;
        }
        if (!cell) {
            cell = new DayHeaderCell(look, inputs().onWeather, m_headerSlide->strip());
            // Qt keeps a child hidden when it is added to a parent already on screen, until show()
            // is called.
            cell->show();
        }
        cell->setGeometry(frame);
        // Cells of the neighbouring pages are real widgets on the strip; hiding them here keeps
        // assistive tools to the page in view.
        GridAccessible::setHidden(cell, !m_page.inPage(int(i)));
        kept.insert(day, cell);
    }
    qDeleteAll(m_cells);
    m_cells = kept;
}

void LandscapeGrid::layoutAllDay(int top)
{
    const GridDays &days = this->days();
    const bool declined = store().showDeclined();
    // Sums up what the bars depend on, so that a pass with an equal key leaves them untouched. The
    // event style is not listed, but prefsChanged raises the revision, which is. Anything new that
    // changes the bars must enter this key or raise the revision.
    QString key = QString::number(m_page.columnWidth) + QLatin1Char('|') + QString::number(m_page.rangeFrom) +
                  QLatin1Char('|') + QString::number(m_revision) + QLatin1Char('|');
    bool any = false;
    for (const QDate &day : m_page.stripDays) {
        const QString signature = days.allDaySignature(day, declined);
        // Looks at the whole strip, so the label and rule are also there when only a neighbouring
        // page has all-day events.
        any = any || !signature.isEmpty();
        key += day.toString(Qt::ISODate) + signature + QLatin1Char('|');
    }
    if (key != m_allDayKey) {
        m_allDayKey = key;
        QList<QList<Occurrence>> lists;
        for (const QDate &day : m_page.stripDays)
            lists.append(allDay(day));
        m_allDayStrip->setDays(m_page.stripDays, lists, m_page.columnWidth, gutter, m_page.rangeFrom,
                               m_page.rangeTo, prefs().eventStyle, [this](const Occurrence &o) {
                                   if (inputs().onOpen) inputs().onOpen(o);
                               });
    }
    m_allDayHeight = gridRound(m_allDayStrip->plan().height);
    const QRect area(0, top, width(), m_allDayHeight);
    m_allDaySlide->place(area, m_page.stripWidth, -m_page.pageWidth, gutter, m_page.pageWidth);
    m_allDayStrip->setGeometry(0, 0, int(std::ceil(m_page.stripWidth)), m_allDayHeight);
    m_allDaySlide->setVisible(m_allDayHeight > 0);
    // The frame's own label and rule stay in place while pages slide.
    m_allDayRule->setVisible(any);
    m_allDayLabel->setVisible(any);
    if (any) {
        // The rule takes the last pixel row of the area: a top of 60 and a height of 40 put it at
        // 99. With no height it stays at the top instead of slipping one pixel into the header.
        m_allDayRule->setGeometry(0, top + std::max(m_allDayHeight, 1) - 1, width(), 1);
        gridTint(m_allDayLabel, Theme::muted());
        m_allDayLabel->setGeometry(0, top + 8, int(gutter), m_allDayLabel->sizeHint().height());
        m_allDayRule->raise();
        m_allDayLabel->raise();
    }
}

void LandscapeGrid::layoutHours(int top)
{
    const int height = std::max(0, this->height() - top);
    m_scroll->setGeometry(0, top, width(), height);
    // Both are read before setViewport, which can change the hour height, and are used at the end
    // to keep the same hour at the top. At 46 points an hour a scroll of 138 is three hours down;
    // if an hour grows to 60, the scroll becomes 180.
    const double oldHourH = hourH();
    const double oldTop = m_scroll->verticalScrollBar()->value();
    // The window's notice row borrows its height from the grid's foot for a few seconds: the hours keep
    // the height they fit with and scroll, so that nothing under the pointer moves as the row comes and
    // goes.
    const int viewport = m_scroll->viewport()->height() > 0 ? m_scroll->viewport()->height() : height;
    setViewport(viewport + TesselCalendarWindow::noticeRoomBelow(this));
    const double hourH = this->hourH();
    const double margin = fitHours() ? GridScale::topMargin : 0;
    const int content = gridRound(margin + 24 * hourH);
    m_hours->resize(width(), content);
    const bool todayInView = m_page.pageDays.contains(m_laidOutToday);
    // The values are matched to the fields by position, so reordering the fields of Scale, or
    // adding one before nowLineStyle, breaks this line.
    HourLines::Scale scale{hourH,       margin,     trailing(),          secondZone(),
                           todayInView, fitHours(), prefs().nowLineStyle};
    if (!m_page.pageDays.isEmpty()) {
        scale.shownFrom = m_page.pageDays.first().startOfDay(zone());
        // The end is the start of the following day, not the last day's start plus 24 hours, which
        // would be wrong on a day of 23 or 25 hours.
        scale.shownTo = m_page.pageDays.last().addDays(1).startOfDay(zone());
    }
    m_hours->setScale(scale);
    // The area begins below the margin, so that y = 0 means midnight inside the tint, now-line and
    // column layers.
    const QRect area(0, gridRound(margin), width(), gridRound(24 * hourH));
    m_tintSlide->place(area, m_page.stripWidth, -m_page.pageWidth, gutter, m_page.pageWidth);
    m_tints->setGeometry(0, 0, int(std::ceil(m_page.stripWidth)), area.height());
    QList<DynamicColor> tints;
    for (const QDate &day : m_page.stripDays)
        tints.append(dayTint(day, m_laidOutToday));
    m_tints->setTints(tints, gutter, m_page.columnWidth);
    m_now->setGeometry(area);
    m_now->setPage(m_page.pageDays, m_page.columnWidth, hourH, prefs().nowLineStyle == QLatin1String("week"),
                   gutter, m_page.pageWidth);
    m_columnSlide->place(area, m_page.stripWidth, -m_page.pageWidth, gutter, m_page.pageWidth);
    m_columnSlide->strip()->resize(int(std::ceil(m_page.stripWidth)), area.height());
    layoutColumns(hourH);
    // Restores the stacking on each pass: the now line above the tints, the event columns above
    // the now line.
    m_now->raise();
    m_columnSlide->raise();
    // A new hour height keeps the same hour at the top.
    if (oldHourH > 0 && hourH != oldHourH && scrolled())
        m_scroll->verticalScrollBar()->setValue(gridRound(oldTop / oldHourH * hourH));
}

// Does as little as possible for each day. A new column or a changed key gets new content, an
// unchanged column is only moved, and the slide's pictures are redrawn just where something
// differs from what they show.
void LandscapeGrid::layoutColumns(double hourH)
{
    const double cw = m_page.columnWidth;
    QHash<QDate, DayColumn *> kept;
    QHash<QDate, ColumnKey> keys;
    const EventBlock::Look look{prefs().eventStyle, fitHours(), std::nullopt, zone()};
    // Built on each pass but handed only to new columns; a kept column goes on using the set it
    // was made with. The hooks therefore capture the grid and read its inputs when they run,
    // instead of holding values from this pass.
    DayColumn::Hooks hooks;
    hooks.block.click = [this](const Occurrence &o) { clickBlock(o); };
    hooks.block.doubleClick = [this](const Occurrence &o) {
        // The event is looked up when the double click happens. If the store no longer has it, the
        // block is treated as one that cannot be edited.
        const std::optional<EventRecord> event = store().event(o);
        doubleClickBlock(o, event && EventInspector::canEdit(*event));
    };
    hooks.block.menu = [this](const Occurrence &o, const QPoint &global) { openMenu(o, global); };
    hooks.block.hover = [this](const QString &id, bool entered) { hover(id, entered); };
    hooks.add = [this](const QDateTime &start) {
        if (inputs().onAdd) inputs().onAdd(start);
    };
    hooks.copyDay = [this](const QDate &day) { copyDay(day); };
    hooks.open = [this](const Occurrence &o) {
        closePopover();
        if (inputs().onOpen) inputs().onOpen(o);
    };
    const GridDays &days = this->days();
    const bool declined = store().showDeclined();
    // A move by one page carries the slide's pictures along with their pages.
    const int n = m_page.dayCount;
    const QDate first = m_page.stripDays.isEmpty() ? QDate() : m_page.stripDays.first();
    const qint64 moved = m_stripFirst.isValid() && first.isValid() && n > 0 && cw == m_stripColumnWidth
                             ? m_stripFirst.daysTo(first)
                             : 0;
    // With a week shown, a strip that began on the 1st and now begins on the 8th has moved by 7, a
    // shift of 1; the way back gives −1. A jump of three days or a new column width gives 0, and
    // no picture is carried.
    const int shift = moved == n ? 1 : moved == -n ? -1 : 0;
    // Comes before the loop, whose refresh calls name frames by their place on the strip after the
    // move.
    m_columnSlide->shiftPages(shift);
    QList<QWidget *> reachable;
    m_stripFirst = first;
    m_stripColumnWidth = cw;
    for (qsizetype i = 0; i < m_page.stripDays.size(); ++i) {
        const QDate day = m_page.stripDays[i];
        const int left = gridCellLeft(cw, i);
        const int right = gridCellLeft(cw, i + 1);
        const ColumnKey key{right - left, hourH, m_revision, days.timedSignature(day, declined)};
        DayColumn *column = m_columns.take(day);
        const QRect frame(left, 0, right - left, gridRound(24 * hourH));
        // What changes on the strip is drawn anew in the pictures of a slide: a column is the same
        // when it stands where it stood in its page's picture.
        const int page = n > 0 ? int(i / n) : 0;
        // How far this page's picture has travelled. With pages 700 wide and a shift of 1, the
        // first page now shows what stood on the second, so this is 0 − 700 = −700. A column that
        // was at 750 is then expected at 50, and standing there it needs no redraw.
        const int carried =
            m_columnSlide->pageOnStrip(page).left() - m_columnSlide->pageOnStrip(page + shift).left();
        const QRect was = column ? column->geometry().translated(carried, 0) : frame;
        bool changed = !column || was != frame;
        if (!column) {
            column = new DayColumn(hooks, m_columnSlide->strip());
            column->show();
        }
        // Only a new width, hour height, look or content lays the blocks out again; a page's move
        // along the strip only moves its columns. The pages out of sight are laid out while idle.
        if (!(m_columnKeys.value(day) == key) || column->day() != day) {
            changed = true;
            const DayColumn::Content content{
                day,  double(key.width), hourH,
                look, timed(day),        [](const Occurrence &o) { return TravelMode::shared().kind(o); }};
            // Deferred content leaves the column pending until prepare() runs: from the idle
            // timer, at the start of a slide, or in the branch below once its day comes into view.
            if (m_page.inPage(int(i)))
                column->setContent(content);
            else
                column->deferContent(content);
        } else if (m_page.inPage(int(i)) && column->pending()) {
            // Deferred while out of sight and now in view before the idle work reached it.
            column->prepare();
            changed = true;
        }
        if (changed) m_columnSlide->refresh(frame);
        column->setGeometry(frame);
        // setHovered and setSeenTop report whether the column now looks different, so the picture
        // is drawn again only in that case.
        if (column->setHovered(hovered())) m_columnSlide->refresh(frame);
        GridAccessible::setHidden(column, !m_page.inPage(int(i)));
        column->setReachable(m_page.inPage(int(i)));
        if (column->setSeenTop(seenTop(column))) m_columnSlide->refresh(frame);
        if (m_page.inPage(int(i)))
            for (DayOverflow *more : column->overflows())
                reachable.append(more);
        kept.insert(day, column);
        keys.insert(day, key);
    }
    // Columns that left the strip with a page move took no page picture with them.
    if (shift == 0)
        for (DayColumn *gone : std::as_const(m_columns))
            m_columnSlide->refresh(gone->geometry());
    // What is left in the old table are columns of days no longer on the strip. Their keys go too,
    // since the new table of keys replaces the old one whole.
    qDeleteAll(m_columns);
    m_columns = kept;
    m_columnKeys = keys;
    // The page's "+n more" menus come in the Tab order where the grid stands, day by day.
    if (!reachable.isEmpty()) TabChain::place(this, reachable);
}

void LandscapeGrid::layoutOverlays(int headerHeight)
{
    m_headerRule->setGeometry(0, headerHeight - 1, width(), 1);
    m_headerRule->raise();
    m_month->setVisible(!fitHours());
    if (!fitHours()) {
        m_month->setText(monthText(m_page.pageDays));
        gridTint(m_month, Theme::now());
        m_month->setGeometry(0, 0, int(gutter), headerHeight);
        m_month->raise();
    }
    // Runs before m_zone is used, because it may replace the menu and its label or remove both.
    rebuildZone();
    if (m_zone) {
        // The zone as it stands on the page in view, not today.
        if (!m_page.pageDays.isEmpty())
            m_zoneLabel->setShownDays(m_page.pageDays.first().startOfDay(zone()),
                                      m_page.pageDays.last().addDays(1).startOfDay(zone()));
        const int w = int(trailing());
        // The menu is a child of the header row, which starts at the grid's origin and spans its
        // width, so grid coordinates hold here. In a header lower than the button the top stays at
        // 0.
        m_zone->setGeometry(width() - w, std::max(0, (headerHeight - ZoneLabel::height44) / 2), w,
                            ZoneLabel::height44);
        m_zone->raise();
    }
    if (m_floating) {
        // Placed by its own size, which build() set to two buttons and the gap between them. A
        // grid without chrome has no such row.
        const QSize s = m_floating->size();
        m_floating->move(width() - gridFloatingTrailing - s.width(),
                         height() - gridFloatingBottom - s.height());
        m_floating->raise();
    }
}

void LandscapeGrid::rebuildZone()
{
    const std::optional<QTimeZone> zone = secondZone();
    const GridPrefs &p = prefs();
    // Besides the zone, the key holds the stored settings the menu's rows are built from. A pick
    // that leaves the zone the same but changes what undo goes back to therefore still makes a new
    // menu.
    const QString key = zone ? QString::fromUtf8(zone->id()) + QLatin1Char('|') + p.zoneStored +
                                   QLatin1Char('|') + p.zonePrevious + QLatin1Char('|') +
                                   QString::number(p.rightHours)
                             : QString();
    if (key == m_zoneKey && (zone.has_value() == (m_zone != nullptr))) return;
    m_zoneKey = key;
    if (m_zone && m_zone->isOpen()) {
        // A pick closes the menu first; the new one is made once the old one's panel has gone.
        m_zone->setOpen(false);
    }
    // The label was handed to the menu when that was made, so it is not deleted separately; its
    // pointer is only cleared along with the menu's.
    delete m_zone;
    m_zone = nullptr;
    m_zoneLabel = nullptr;
    if (!zone) return;
    m_zoneLabel = new ZoneLabel(*zone, int(trailing()));
    m_zone = new TesselMenu(zoneMenu(), m_zoneLabel, gridZoneMenuWidth, std::nullopt, m_headerRow);
    m_zone->setAccessibleName(QStringLiteral("Time zone on the right edge, ") +
                              QString::fromUtf8(zone->id()));
    tourAnchor(m_zone, QStringLiteral("zone"));
    m_zone->show();
}

double LandscapeGrid::seenTop(const DayColumn *column) const
{
    // The top edge of the view in the column's own coordinates. With a scroll of 500 and a column
    // that starts 10 below the top of the hours the result is 490; at a scroll of 0 it is −10.
    return m_scroll->verticalScrollBar()->value() - column->mapTo(m_hours, QPoint(0, 0)).y();
}

// Runs at each change of the scroll position, so it avoids a layout pass and redraws only the
// columns that report a difference.
void LandscapeGrid::followScroll()
{
    // A crowd's "+n more" keeps to the part of the crowd in view.
    for (const QDate &day : m_page.stripDays)
        if (DayColumn *c = m_columns.value(day))
            if (c->setSeenTop(seenTop(c))) m_columnSlide->refresh(c->geometry());
}

void LandscapeGrid::scrollToRow(int hour, bool animated)
{
    m_scrolledTo = hour;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Late rows cannot always reach the top. With 24 hours of 46 points, no margin and a viewport
    // of 600, the bar ends at 504, so row 20, at 920, stops there.
    const int target = std::clamp(gridRound(hour * hourH()), bar->minimum(), bar->maximum());
    // A spring still running from an earlier scroll would move the bar away again on its next
    // frame, even after a direct jump.
    m_scrollSpring->stop();
    if (!animated) {
        bar->setValue(target);
        return;
    }
    // The spring's callback holds a guarded pointer, so a frame that comes after the bar has gone
    // does nothing.
    const QPointer<QScrollBar> scroll(bar);
    m_scrollSpring->start(bar->value(), target,
                          Spring::Motion::response(gridScrollResponse, gridScrollDamping),
                          [scroll](double v) {
                              if (scroll) scroll->setValue(gridRound(v));
                          });
}

void LandscapeGrid::hover(const QString &id, bool entered)
{
    // A leave clears the hover only if it names the block still hovered. When the pointer crosses
    // from A to B and B's enter arrives before A's leave, B stays hovered.
    if (entered)
        setHovered(id);
    else if (hovered() == id)
        setHovered(std::nullopt);
    // All days of the strip are told, so the blocks of one event on several days change together.
    for (const QDate &day : m_page.stripDays)
        if (DayColumn *c = m_columns.value(day))
            if (c->setHovered(hovered())) m_columnSlide->refresh(c->geometry());
}

void LandscapeGrid::replayPress(const QPoint &global, bool doubleClick)
{
    // The click that closed the popover belongs to what lies under it in the grid: a click on
    // another block moves the card there, a second click on the same block is a double click. The
    // popup took the press, and its release goes nowhere, so the click is given whole; a press the
    // platform took for a double click is followed by that double click, as the platform sends it.
    QPointer<QWidget> under = QApplication::widgetAt(global);
    // isAncestorOf is false for the grid itself, hence the separate test. A click outside the grid
    // is not replayed.
    if (!under || !(under == this || isAncestorOf(under))) return;
    const QPointF local = under->mapFromGlobal(QPointF(global));
    QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(global), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(under, &press);
    // Handling the press may delete the widget, for example when it leads to a new layout. The
    // guarded pointer turns null then, and the rest of the click is dropped.
    if (!under) return;
    if (doubleClick) {
        QMouseEvent twice(QEvent::MouseButtonDblClick, local, QPointF(global), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(under, &twice);
        if (!under) return;
    }
    // The release names the left button as its cause but none as held, since Qt reports the
    // buttons as they are after the event.
    QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(global), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(under, &release);
}

void LandscapeGrid::openMenu(const Occurrence &occurrence, const QPoint &global)
{
    auto *menu = new EventContextMenu(
        occurrence,
        [this, occurrence] {
            closePopover();
            if (inputs().onOpen) inputs().onOpen(occurrence);
        },
        [this] { store().reload(false); }, this);
    // The menu frees itself when it closes. Its action holds its own copy of the occurrence, so it
    // still works if a layout pass removes the block that was clicked.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global);
}

void LandscapeGrid::popoverChanged()
{
    if (!m_popover) return;
    const std::optional<Occurrence> &shown = popped();
    if (!shown) {
        m_popover->close();
        return;
    }
    // Looked up by id on each pass, because the columns may have been laid out anew since the card
    // was shown. An event that is no longer on the page has no block, and its card closes.
    EventBlock *anchor = block(shown->id);
    if (!anchor || !isVisible()) {
        m_popover->close();
        return;
    }
    const QRect global(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    // A pass that changes neither the event nor the editing state leaves an open card as it
    // stands, instead of showing it again each time the grid is laid out.
    const bool same = m_popover->isShown() && m_popover->editing() == editing() && m_popover->content() &&
                      m_shownPopover == shown->id;
    if (same) return;
    m_shownPopover = shown->id;
    m_popover->show(*shown, editing(), global, this);
}

} // namespace tessel::calendar
