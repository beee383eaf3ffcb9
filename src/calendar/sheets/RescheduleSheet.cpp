/*
 * Lets a person pick a new start for one occurrence, shows the plan on its day and writes it to
 * the calendar. The controls change m_plan and then call refresh, which brings the labels, time
 * menu, month grid, confirm button and preview into line and runs loadDay when the plan's day key
 * has changed. Confirming goes through reschedule, which asks for the scope of a repeating event,
 * to save, which shows a failure in the sheet or hands a sentence and an undo to m_onDone. A
 * blocked reason locks the pickers and the confirm button.
 */
#include "calendar/sheets/RescheduleSheet.h"

#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "calendar/look/ThemeLabel.h"
#include "calendar/menus/CMItem.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/sheets/DayPreview.h"
#include "calendar/sheets/MenuFace.h"
#include "calendar/sheets/SheetButton.h"
#include "calendar/sheets/SheetKeys.h"
#include "calendar/sheets/SheetLook.h"
#include "calendar/sheets/SheetScroll.h"
#include "calendar/sheets/SheetSurface.h"
#include "calendar/sheets/SheetSymbol.h"
#include "calendar/shell/Notice.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CalendarWriter.h"
#include "kits/diagnostics/Usage.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
// Smallest width and height of the symbol buttons; the text button in the bar uses it for its
// height alone.
constexpr int rescheduleButtonSide = 44;
constexpr int rescheduleTimeRowHeight = 52;
constexpr int rescheduleColumnPadding = 20;
constexpr int rescheduleColumnSpacing = 18;
constexpr int rescheduleCardPadding = 16;
constexpr int rescheduleFootSpacing = 6;
constexpr int rescheduleFootInset = 4;

// One maker serves the sheets of the whole process. It is created on first use, so setting it does
// not depend on the order in which statics are initialised.
RescheduleSheet::MonthGridMaker &rescheduleGridMaker()
{
    static RescheduleSheet::MonthGridMaker maker;
    return maker;
}

SheetButton::Look rescheduleSymbolLook(const DynamicColor &ink, qreal symbolSize = 16)
{
    SheetButton::Look look;
    look.ink = ink;
    look.symbolSize = symbolSize;
    look.minWidth = rescheduleButtonSide;
    look.minHeight = rescheduleButtonSide;
    look.font = Theme::font(Theme::TextStyle::body);
    return look;
}

// The grid works with dates, the plan with instants: 23:30 UTC on 3 March is 4 March in a zone one
// hour ahead.
QDate rescheduleDay(const QDateTime &instant)
{
    return instant.toTimeZone(QTimeZone::systemTimeZone()).date();
}
} // namespace

// Set this before the first sheet is built. rebuildGrid looks the maker up at each refresh, and
// without one the card has no grid below its month row.
void RescheduleSheet::setMonthGridMaker(MonthGridMaker maker)
{
    rescheduleGridMaker() = std::move(maker);
}

// The plan gets the event's rule, or an empty one without an event, for weekdayChanged to read
// later. build must come before refresh, since refresh writes to the labels, button and preview
// that build creates.
RescheduleSheet::RescheduleSheet(CalendarStore &store, const Occurrence &occurrence,
                                 const std::optional<EventRecord> &event,
                                 const std::optional<QString> &blockedReason, bool repeats, Done onDone,
                                 QWidget *parent)
    : QWidget(parent), m_store(store), m_event(event), m_blocked(blockedReason), m_repeats(repeats),
      m_onDone(std::move(onDone)), m_plan(occurrence, event ? event->recurrenceRule : QString())
{
    setObjectName(QStringLiteral("RescheduleSheet"));
    SheetLook::ground(this);
    build(blockedReason);
    refresh();
    // These callbacks go past the buttons, so reschedule has to check for itself whether the
    // confirm button is enabled.
    new SheetKeys(
        this, [this] { dismiss(); }, [this] { reschedule(); });
}

RescheduleSheet::~RescheduleSheet()
{
    // A scope question that is still open goes with the sheet. m_scope is null once the box has
    // closed, because the box deletes itself on close.
    if (m_scope) m_scope->deleteLater();
}

QMessageBox *RescheduleSheet::scopeDialog() const
{
    return m_scope.data();
}

QSize RescheduleSheet::sizeHint() const
{
    return {640, 760};
}

// Creates the fixed parts once, from top to bottom. The clock, month and failure texts start empty
// and are filled by refresh, and the month grid is added at the end of the card by rebuildGrid.
void RescheduleSheet::build(const std::optional<QString> &blockedReason)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The bar: close in the cancellation place, the title, "Reschedule" in the confirmation place.
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 12, 4);
    m_close = new SheetButton({}, QStringLiteral("xmark"), rescheduleSymbolLook(Theme::ink2(), 14), this);
    m_close->setAccessibleName(QStringLiteral("Close without moving"));
    connect(m_close, &QAbstractButton::clicked, this, &RescheduleSheet::dismiss);
    bar->addWidget(m_close);
    auto *title = new ThemeLabel(m_plan.occurrence().title, Theme::font(Theme::TextStyle::headline),
                                 Theme::ink(), this);
    title->setAlignment(Qt::AlignCenter);
    // A minimum of 1 pixel lets a long title give way, so that it cannot force the sheet wider.
    title->setMinimumWidth(1);
    bar->addWidget(title, 1);
    SheetButton::Look confirm;
    confirm.ink = Theme::accent();
    confirm.font = Theme::font(Theme::TextStyle::body, QFont::DemiBold);
    confirm.minHeight = rescheduleButtonSide;
    confirm.padX = 8;
    m_confirm = new SheetButton(QString::fromLatin1(confirmTitle), {}, confirm, this);
    connect(m_confirm, &QAbstractButton::clicked, this, &RescheduleSheet::reschedule);
    bar->addWidget(m_confirm);
    outer->addLayout(bar);

    auto *scroll = new SheetScroll(this);
    QWidget *page = scroll->page();
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(rescheduleColumnPadding, rescheduleColumnPadding, rescheduleColumnPadding,
                               rescheduleColumnPadding);
    auto *column = new QWidget(page);
    column->setMaximumWidth(columnMaxWidth);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(rescheduleColumnSpacing);
    // The column has the stretch, so it takes the width up to columnMaxWidth; beyond that the two
    // spacers share the rest and keep it centred.
    centre->addStretch(0);
    centre->addWidget(column, 1);
    centre->addStretch(0);

    // 1. The header.
    if (blockedReason) {
        auto *header = new QHBoxLayout;
        header->setSpacing(6);
        header->addWidget(new SheetSymbol(QStringLiteral("lock"), 13, Theme::now(), column), 0, Qt::AlignTop);
        auto *text =
            new ThemeLabel(*blockedReason, Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold),
                           Theme::now(), column);
        text->setWordWrap(true);
        header->addWidget(text, 1);
        stack->addLayout(header);
    } else {
        stack->addWidget(new ThemeLabel(QString::fromLatin1(prompt),
                                        Theme::font(Theme::TextStyle::subheadline), Theme::muted(), column));
    }

    // 2. The picker card.
    m_card = new SheetSurface(Theme::card(), Theme::line(), Theme::radius, column);
    m_cardLayout = new QVBoxLayout(m_card);
    m_cardLayout->setContentsMargins(rescheduleCardPadding, rescheduleCardPadding, rescheduleCardPadding,
                                     rescheduleCardPadding);
    m_cardLayout->setSpacing(0);
    // An all-day event has no time to set, so m_timeMenu and m_timeFace are not created for it;
    // refresh tests m_timeMenu before it uses either.
    if (!m_plan.occurrence().isAllDay) {
        auto *timeRow = new QWidget(m_card);
        timeRow->setMinimumHeight(rescheduleTimeRowHeight);
        auto *row = new QHBoxLayout(timeRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(new ThemeLabel(QStringLiteral("Time"), Theme::font(Theme::TextStyle::body),
                                      Theme::ink(), timeRow));
        row->addStretch(1);
        auto *earlier =
            new SheetButton({}, QStringLiteral("minus"), rescheduleSymbolLook(Theme::accentInk()), timeRow);
        earlier->setAccessibleName(QStringLiteral("15 minutes earlier"));
        connect(earlier, &QAbstractButton::clicked, this, [this] { step(-1); });
        row->addWidget(earlier);
        MenuFace::Look face;
        face.fill = Theme::raised();
        face.ink = Theme::ink();
        face.font = Theme::font(Theme::TextStyle::body, QFont::DemiBold);
        face.radius = -1;
        face.padX = 14;
        face.padY = 6;
        face.chevron = 0;
        face.minHeight = 36;
        m_timeFace = new MenuFace(QString(), face);
        m_timeMenu = new TesselMenu({}, m_timeFace, timeMenuWidth, std::nullopt, timeRow);
        m_timeMenu->setKeyboardReachable(true);
        row->addWidget(m_timeMenu);
        auto *later =
            new SheetButton({}, QStringLiteral("plus"), rescheduleSymbolLook(Theme::accentInk()), timeRow);
        later->setAccessibleName(QStringLiteral("15 minutes later"));
        connect(later, &QAbstractButton::clicked, this, [this] { step(1); });
        row->addWidget(later);
        m_cardLayout->addWidget(timeRow);
        m_cardLayout->addWidget(SheetSurface::rule(m_card));
    }
    auto *monthRow = new QHBoxLayout;
    monthRow->setContentsMargins(0, 0, 0, 0);
    auto *previous =
        new SheetButton({}, QStringLiteral("chevron.left"), rescheduleSymbolLook(Theme::accentInk()), m_card);
    previous->setAccessibleName(QStringLiteral("Previous month"));
    connect(previous, &QAbstractButton::clicked, this, [this] { pageMonth(-1); });
    monthRow->addWidget(previous);
    monthRow->addStretch(1);
    m_monthLabel = new ThemeLabel(QString(), Theme::font(Theme::TextStyle::headline), Theme::ink(), m_card);
    monthRow->addWidget(m_monthLabel);
    monthRow->addStretch(1);
    auto *next = new SheetButton({}, QStringLiteral("chevron.right"),
                                 rescheduleSymbolLook(Theme::accentInk()), m_card);
    next->setAccessibleName(QStringLiteral("Next month"));
    connect(next, &QAbstractButton::clicked, this, [this] { pageMonth(1); });
    monthRow->addWidget(next);
    m_cardLayout->addLayout(monthRow);
    stack->addWidget(m_card);
    if (blockedReason) {
        // Qt disables children with their parent, so this reaches the time row, the month buttons
        // and a grid put into the card later.
        m_card->setEnabled(false);
        auto *dim = new QGraphicsOpacityEffect(m_card);
        dim->setOpacity(lockedOpacity);
        m_card->setGraphicsEffect(dim);
        m_card->setAccessibleName(QString());
        m_card->setAccessibleDescription(QString());
    }

    // 3. The day preview.
    m_preview = new DayPreview(m_plan.occurrence(), m_plan.plan(), std::nullopt, std::nullopt, column);
    stack->addWidget(m_preview);

    // 4. The footnotes.
    auto *feet = new QVBoxLayout;
    feet->setContentsMargins(rescheduleFootInset, 0, rescheduleFootInset, 0);
    feet->setSpacing(rescheduleFootSpacing);
    m_footnote = new ThemeLabel(footnote(), Theme::font(Theme::TextStyle::footnote), Theme::muted(), column);
    m_footnote->setWordWrap(true);
    feet->addWidget(m_footnote);
    m_failureLabel = new ThemeLabel(QString(), Theme::font(Theme::TextStyle::footnote, QFont::DemiBold),
                                    Theme::now(), column);
    m_failureLabel->setWordWrap(true);
    m_failureLabel->hide();
    feet->addWidget(m_failureLabel);
    stack->addLayout(feet);
    stack->addStretch(1);

    outer->addWidget(scroll, 1);
}

QString RescheduleSheet::footnote() const
{
    // A calendar titled "Work" in the zone "Europe/Paris" gives "Work · times in Paris · checked
    // against the calendars you show".
    return m_plan.occurrence().calendarTitle + QStringLiteral(" · times in ") +
           ReschedulePlan::zoneCity(QString::fromUtf8(QTimeZone::systemTimeZoneId())) +
           QStringLiteral(" · checked against the calendars you show");
}

// Rewrites what depends on the plan; each change of the plan must end here. Paging the month
// leaves the start, and so the day key, as it was, so it redraws the grid without a new fetch.
void RescheduleSheet::refresh()
{
    const ReschedulePlan::Span span = m_plan.plan();
    if (m_timeMenu) {
        const QString clock = Format::clock(m_plan.start());
        m_timeFace->setText(clock);
        m_timeMenu->setAccessibleName(QStringLiteral("Start time, ") + clock);
        CMItem::Section rows;
        for (const QDateTime &mark : m_plan.marks()) {
            // The id is the instant and not the clock text, so two marks that read alike when the
            // clocks go back stay distinct.
            CMItem row(Format::clock(mark), QString::number(mark.toSecsSinceEpoch()));
            // The tick needs an exact match: a start stepped to 10:15 lies between the half-hour
            // marks and leaves no row checked.
            row.checked = mark == m_plan.start();
            const QPointer<RescheduleSheet> self(this);
            row.action = [self, mark] {
                if (self) self->chooseMark(mark);
            };
            rows.append(row);
        }
        m_timeMenu->setSections({rows});
    }
    const QDate month = rescheduleDay(m_plan.month());
    m_monthLabel->setText(Format::month(month) + QLatin1Char(' ') + Format::year(month));
    rebuildGrid();
    // Stepping 15 minutes later and then earlier comes back to the occurrence's start, so moved()
    // is false again and the button is disabled.
    m_confirm->setEnabled(m_plan.moved() && !m_blocked);
    m_preview->setPlan(span, m_others,
                       m_plan.moved() ? std::optional<QString>(QString::fromLatin1(newTimeTag))
                                      : std::nullopt);
    // The message stays through later picks, until the next save resets m_failure.
    m_failureLabel->setText(m_failure.value_or(QString()));
    m_failureLabel->setVisible(m_failure.has_value());
    // Moving a one-hour event from 10:00 to 10:15 keeps the key, so the loaded neighbours are
    // reused; moving it to the next day changes the key and fetches again.
    if (m_plan.dayKey() != m_loadedKey) loadDay();
}

// Asks the maker for a new grid at each refresh instead of updating the old one. The callbacks
// hold a guarded pointer, so a grid that outlives the sheet calls nothing.
void RescheduleSheet::rebuildGrid()
{
    const MonthGridMaker &maker = rescheduleGridMaker();
    if (!maker) return;
    MonthGridRequest request;
    request.month = rescheduleDay(m_plan.month());
    // The focus follows the start while the month follows paging, so the chosen day may lie
    // outside the month shown.
    request.focus = rescheduleDay(m_plan.start());
    request.expanded = true;
    request.dots = m_store.dots();
    request.firstWeekday = QLocale().firstDayOfWeek();
    const QPointer<RescheduleSheet> self(this);
    request.onPick = [self](QDate day) {
        if (self) self->pickDay(day);
    };
    request.onMonth = [self](int months) {
        if (self) self->pageMonth(months);
    };
    QWidget *made = maker(request, m_card);
    // When the maker gives no widget, the current grid stays in place.
    if (!made) return;
    if (m_grid) {
        m_cardLayout->replaceWidget(m_grid, made);
        m_grid->hide();
        // This can run inside the old grid's own onPick or onMonth, so deleting it at once would
        // destroy an object that is still executing. It is hidden first, so that it does not show
        // beside its replacement until the event loop deletes it.
        m_grid->deleteLater();
    } else {
        m_cardLayout->addWidget(made);
        m_cardLayout->addSpacing(8);
    }
    m_grid = made;
}

// Fetches the other events of the target day for the preview. The key is recorded before the
// request, so a refresh while the answer is pending does not ask again.
void RescheduleSheet::loadDay()
{
    m_loadedKey = m_plan.dayKey();
    // The previous day's events are cleared first, or they would stand in the preview of the new
    // day until the answer comes.
    m_others.reset();
    // Two quick changes of day make requests 1 and 2; when answer 1 arrives the counter is at 2,
    // so it is dropped even if it comes last.
    const qint64 generation = ++m_loadGeneration;
    const ReschedulePlan::Span range = m_plan.dayRange();
    const QString ownID = m_plan.occurrence().id;
    const QPointer<RescheduleSheet> self(this);
    m_store.items(range.first, range.second, [self, generation, ownID](const OccurrenceList &list) {
        // An answer for a day the plan has left is dropped.
        if (!self || generation != self->m_loadGeneration) return;
        QList<Occurrence> items = list.toList();
        // The event being moved would otherwise appear among its own neighbours at its old time.
        items.removeIf([&](const Occurrence &o) { return o.id == ownID; });
        self->m_others = items;
        self->m_preview->setPlan(
            self->m_plan.plan(), self->m_others,
            self->m_plan.moved() ? std::optional<QString>(QString::fromLatin1(newTimeTag)) : std::nullopt);
    });
    // m_others is read after the call, so this holds in both cases: empty while the answer is
    // pending, or filled if the store answered during the call.
    m_preview->setPlan(m_plan.plan(), m_others,
                       m_plan.moved() ? std::optional<QString>(QString::fromLatin1(newTimeTag))
                                      : std::nullopt);
}

void RescheduleSheet::step(int direction)
{
    // A blocked sheet also has its card disabled; this guard, repeated in the other pickers,
    // covers calls that do not come through the card's controls.
    if (m_blocked) return;
    m_plan.step(direction);
    refresh();
}

void RescheduleSheet::chooseMark(const QDateTime &mark)
{
    if (m_blocked) return;
    // The plan copies the mark before refresh replaces the menu's sections, because the reference
    // may point into the action of a row that is replaced.
    m_plan.mark(mark);
    refresh();
}

void RescheduleSheet::pickDay(const QDate &day)
{
    if (m_blocked) return;
    m_plan.pick(day);
    refresh();
}

void RescheduleSheet::pageMonth(int months)
{
    if (m_blocked) return;
    m_plan.page(months);
    refresh();
}

// Saves a single event at once. For a repeating one it opens the question and returns, and the
// save follows from the button clicked there. An unmoved plan or a blocked event has the confirm
// button disabled, so nothing happens.
void RescheduleSheet::reschedule()
{
    if (!m_confirm->isEnabled()) return;
    if (!m_repeats) {
        save(Reschedule::Scope::thisEvent);
        return;
    }
    // Confirming again while the question is open must not stack a second box.
    if (m_scope) return;
    auto *box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The question wears the window's look, light or dark.
    box->setAttribute(Qt::WA_WindowPropagation);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(QString::fromLatin1(scopeTitle));
    box->setTextFormat(Qt::RichText);
    box->setText(QStringLiteral("<b>") + QString::fromLatin1(scopeTitle) + QStringLiteral("</b>"));
    box->setIcon(QMessageBox::NoIcon);
    // Moving a weekly event from Monday to Wednesday changes its weekday, so the choice for future
    // events is not offered and `future` stays null.
    const bool weekday = m_plan.weekdayChanged();
    if (weekday) box->setInformativeText(QString::fromLatin1(weekdayMessage));
    QPushButton *thisOnly = box->addButton(QString::fromLatin1(thisEventOnly), QMessageBox::AcceptRole);
    QPushButton *future =
        weekday ? nullptr : box->addButton(QString::fromLatin1(allFutureEvents), QMessageBox::AcceptRole);
    QPushButton *cancel = box->addButton(QString::fromLatin1(cancelTitle), QMessageBox::RejectRole);
    box->setDefaultButton(thisOnly);
    // Escape counts as Cancel, which the click handler below matches to neither save, so the box
    // closes with nothing written.
    box->setEscapeButton(cancel);
    const QPointer<RescheduleSheet> self(this);
    // The save is queued rather than called here, since it can lead through m_onDone to the
    // closing of the sheet, which owns this box, while the box is still handling the click. The
    // pointer is tested again when the queued call runs.
    connect(box, &QMessageBox::buttonClicked, this, [self, thisOnly, future](QAbstractButton *clicked) {
        if (!self) return;
        if (clicked == thisOnly)
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self) self->save(Reschedule::Scope::thisEvent);
                },
                Qt::QueuedConnection);
        else if (future && clicked == future)
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self) self->save(Reschedule::Scope::futureEvents);
                },
                Qt::QueuedConnection);
    });
    m_scope = box;
    box->open();
}

// Writes the plan to the calendar and reports the result. After a failure the plan is kept as it
// was, so the person can try again or pick another time.
void RescheduleSheet::save(Reschedule::Scope scope)
{
    m_failure.reset();
    const ReschedulePlan::Span span = m_plan.plan();
    const Occurrence occurrence = m_plan.occurrence();
    const CalendarWriter::Outcome outcome =
        CalendarWriter::reschedule(occurrence, m_event, span.first, span.second, scope, m_store.eventStore());
    if (!outcome.ok()) {
        m_failure = outcome.failure->errorDescription();
        refresh();
        // This has to follow refresh, which fills the label and makes it visible before it is
        // scrolled to.
        SheetScroll::reveal(m_failureLabel);
        return;
    }
    refresh();
    if (!CalendarWriter::dryRun()) Usage::record(Usage::Feature::reschedule);
    const QPointer<CalendarStore> store(&m_store);
    // Captures copies and a guarded store pointer but not the sheet, so it still works after the
    // sheet has gone and does nothing once the store has. moveBack gets both the original
    // occurrence and the span it was moved to.
    Undo undo = [store, occurrence, span, scope] {
        if (!store) return;
        Notice::shared().show(
            CalendarWriter::moveBack(occurrence, span.first, span.second, scope, store->eventStore()), {});
        store->reload(false);
    };
    // This comes last because the callback may close the sheet; no member is touched after it.
    if (m_onDone) m_onDone(outcome.sentence, undo);
}

// Leaves the closing to whoever listens to the signal. m_onDone is not called, so the caller can
// tell closing from a completed move.
void RescheduleSheet::dismiss()
{
    emit dismissRequested();
}

} // namespace tessel::calendar
