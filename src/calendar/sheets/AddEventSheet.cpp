/*
 * Collects the fields of a new event and writes them to the event store. The constructor builds
 * the widgets empty; the first show runs seed, which works out the starting values and puts them
 * in the fields. From then on the widgets hold the state, and save reads them back, while the
 * chosen calendar lives in m_calendarID and is mirrored to the menu by refreshCalendar. Buttons
 * and keys both lead to cancel and save, and closing is left to the onDone callback.
 */
#include "calendar/sheets/AddEventSheet.h"

#include "calendar/look/Theme.h"
#include "calendar/look/ThemeLabel.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/sheets/GrowingText.h"
#include "calendar/sheets/MenuFace.h"
#include "calendar/sheets/SheetButton.h"
#include "calendar/sheets/SheetField.h"
#include "calendar/sheets/SheetKeys.h"
#include "calendar/sheets/SheetLook.h"
#include "calendar/sheets/SheetScroll.h"
#include "calendar/sheets/SheetSwitch.h"
#include "calendar/sheets/SheetTimes.h"
#include "calendar/sheets/WritableCalendars.h"
#include "calendar/shell/Notice.h"
#include "calendar/store/CalendarWriter.h"
#include "calendar/store/EventStore.h"
#include "kits/feedback/CalendarRecords.h"
#include "kits/feedback/Feedback.h"
#include "platform/Clock.h"
#include "platform/TextCut.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
constexpr int addInset = 24;
constexpr int addSpacing = 14;
constexpr int addMenuWidth = 280;
// Both durations are in seconds, as addSecs takes them.
constexpr qint64 addHour = 3600;
constexpr qint64 addLeastTimed = 60;

} // namespace

// The store is kept by reference and must outlive the sheet; the day, calendar, template and
// prefill are copied, so the caller may let go of its own.
AddEventSheet::AddEventSheet(EventStore &store, const QDate &day, const std::optional<CalendarRef> &calendar,
                             const std::optional<EventRecord> &templ,
                             const std::optional<ParsedEvent> &prefill, std::function<void()> onSaved,
                             std::function<void()> onDone, QWidget *parent)
    : QWidget(parent), m_store(store), m_day(day), m_calendar(calendar), m_template(templ),
      m_prefill(prefill), m_onSaved(std::move(onSaved)), m_onDone(std::move(onDone))
{
    setObjectName(QStringLiteral("AddEventSheet"));
    setFixedWidth(sheetWidth);
    SheetLook::ground(this);
    build();
    // The sheet's focus is its title field: typing starts there.
    setFocusProxy(m_title);
}

// Works on the wall clock of the given zone: "today" is the date that `now` has there, which can
// differ from its date in another zone.
QDateTime AddEventSheet::nextSlot(const QDate &day, const QDateTime &now, const QTimeZone &zone)
{
    const QDateTime local = now.toTimeZone(zone);
    if (local.date() == day) {
        // Cutting the time to the whole minute drops the seconds, so the result lands exactly on a
        // mark.
        const int m = local.time().minute();
        QDateTime base(local.date(), QTime(local.time().hour(), m), zone);
        if (!base.isValid()) base = now;
        // A time already on a mark moves to the next one: 10:00 gives 10:30 and 10:30 gives 11:00.
        // Likewise 10:10 adds 20 minutes and 10:45 adds 15. From 23:40 the result is midnight of
        // the following day.
        const int step = m >= 30 ? 60 - m : 30 - m;
        return base.addSecs(qint64(step) * 60);
    }
    const QDateTime nine(day, QTime(9, 0), zone);
    // If the zone skips 09:00 on that day, the first moment of the day stands in.
    return nine.isValid() ? nine : day.startOfDay(zone);
}

QSize AddEventSheet::sizeHint() const
{
    // The width is fixed, so only the height follows the content.
    return {sheetWidth, QWidget::sizeHint().height()};
}

void AddEventSheet::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new SheetScroll(this);
    outer->addWidget(scroll);
    auto *column = new QVBoxLayout(scroll->page());
    column->setContentsMargins(addInset, addInset, addInset, addInset);
    column->setSpacing(addSpacing);

    column->addWidget(
        new ThemeLabel(heading(), Theme::display(26, Theme::TextStyle::title), Theme::ink(), this));

    m_title = new SheetField(QStringLiteral("Title"), SheetLook::title3(), this);
    // refreshAdd uses m_add, which is created further down, so the title's text must not change
    // before build gets there.
    connect(m_title, &QLineEdit::textChanged, this, &AddEventSheet::refreshAdd);
    column->addWidget(m_title);

    m_allDay = new SheetSwitch(QStringLiteral("All day"), 20, this);
    m_allDay->setFont(Theme::font(Theme::TextStyle::body));
    // The handler reads m_times when it fires, not when it is connected. The field is assigned a
    // few lines below, so the switch must not be toggled before then.
    connect(m_allDay, &QAbstractButton::toggled, this, [this](bool on) { m_times->setAllDay(on); });
    column->addWidget(m_allDay);

    auto *times = new QHBoxLayout;
    times->setSpacing(8);
    auto *startsLabel =
        new ThemeLabel(QStringLiteral("Starts"), Theme::font(Theme::TextStyle::body), Theme::ink(), this);
    m_times = new SheetTimes(this, Theme::font(Theme::TextStyle::subheadline));
    startsLabel->setBuddy(m_times->startEdit());
    auto *endsLabel =
        new ThemeLabel(QStringLiteral("Ends"), Theme::font(Theme::TextStyle::body), Theme::ink(), this);
    endsLabel->setBuddy(m_times->endEdit());
    times->addWidget(startsLabel);
    times->addWidget(m_times->startEdit(), 1);
    times->addSpacing(8);
    times->addWidget(endsLabel);
    times->addWidget(m_times->endEdit(), 1);
    column->addLayout(times);

    m_place = new SheetField(QStringLiteral("Place or call link"), Theme::font(Theme::TextStyle::body), this);
    column->addWidget(m_place);

    auto *calendarRow = new QHBoxLayout;
    calendarRow->setSpacing(10);
    calendarRow->addWidget(
        new ThemeLabel(QStringLiteral("Calendar"), Theme::font(Theme::TextStyle::body), Theme::ink2(), this));
    MenuFace::Look face;
    face.fill = Theme::card();
    face.border = Theme::line();
    face.ink = Theme::ink();
    face.font = Theme::font(Theme::TextStyle::body);
    face.radius = 6;
    face.padX = 10;
    face.padY = 5;
    face.spacing = 8;
    face.dot = 10;
    face.chevron = 10;
    m_calendarFace = new MenuFace(QString(), face);
    // Starts without sections; refreshCalendar at the end of build fills them in, and it also sets
    // the face's text and dot.
    m_calendarMenu = new TesselMenu({}, m_calendarFace, addMenuWidth, std::nullopt, this);
    m_calendarMenu->setKeyboardReachable(true);
    calendarRow->addWidget(m_calendarMenu);
    calendarRow->addStretch(1);
    column->addLayout(calendarRow);

    m_notes = new GrowingText(QStringLiteral("Notes"), Theme::font(Theme::TextStyle::body), Theme::ink(), 3,
                              8, true, this);
    column->addWidget(m_notes);

    m_problemLabel =
        new ThemeLabel(QString(), Theme::font(Theme::TextStyle::subheadline), Theme::now(), this);
    m_problemLabel->setWordWrap(true);
    // Takes no room in the column until a save is refused.
    m_problemLabel->hide();
    column->addWidget(m_problemLabel);

    auto *buttons = new QHBoxLayout;
    SheetButton::Look cancel;
    cancel.shape = SheetButton::Look::Shape::rounded;
    cancel.fill = Theme::card();
    cancel.border = Theme::line();
    cancel.ink = Theme::ink();
    cancel.font = Theme::font(Theme::TextStyle::body);
    cancel.minHeight = 30;
    cancel.minWidth = 84;
    cancel.padX = 14;
    m_cancel = new SheetButton(QStringLiteral("Cancel"), {}, cancel, this);
    connect(m_cancel, &QAbstractButton::clicked, this, &AddEventSheet::cancel);
    // Copied from the Cancel look so both buttons share shape, minimum size and padding; only
    // colours, border and font weight differ.
    SheetButton::Look add = cancel;
    add.fill = Theme::accent();
    add.border.reset();
    add.ink = Theme::onAccent();
    add.font = Theme::font(Theme::TextStyle::body, QFont::DemiBold);
    m_add = new SheetButton(QStringLiteral("Add"), {}, add, this);
    connect(m_add, &QAbstractButton::clicked, this, &AddEventSheet::save);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    column->addLayout(buttons);

    // Brings the empty form into a consistent state before seed runs: no calendar is chosen yet
    // and Add is disabled for lack of a title.
    refreshCalendar();
    refreshAdd();
    // Parented to the sheet, so it needs no member. The keys call the same methods as the buttons.
    new SheetKeys(
        this, [this] { this->cancel(); }, [this] { save(); });
}

QString AddEventSheet::heading() const
{
    return QString::fromLatin1(m_template ? duplicateHeading : newHeading);
}

QString AddEventSheet::titleText() const
{
    return m_title->text();
}

bool AddEventSheet::allDay() const
{
    return m_allDay->isChecked();
}

QDateTime AddEventSheet::start() const
{
    return m_times->start();
}

QDateTime AddEventSheet::end() const
{
    return m_times->end();
}

QDateTimeEdit *AddEventSheet::startEdit() const
{
    return m_times->startEdit();
}

QDateTimeEdit *AddEventSheet::endEdit() const
{
    return m_times->endEdit();
}

QString AddEventSheet::place() const
{
    return m_place->text();
}

QString AddEventSheet::notes() const
{
    return m_notes->text();
}

void AddEventSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Waiting for the first show lets startAt take effect after construction, and the flag keeps
    // later shows from overwriting edits.
    if (!m_seeded) seed();
}

void AddEventSheet::seed()
{
    // Later sources override earlier ones: the day's defaults or startAt, then the template, then
    // the prefill. With a template or a prefill, the time given to startAt is therefore not used.
    m_seeded = true;
    QDateTime start = m_startAt ? *m_startAt : nextSlot(m_day, Clock::now());
    QDateTime end = start.addSecs(addHour);
    QString title;
    QString place;
    QString notes;
    bool allDay = false;

    const QList<CalendarRef> writable = WritableCalendars::list(m_store);
    // The order of preference is the caller's calendar if it can be written, the store's default,
    // then the first writable one. With none of these the id stays empty and the menu asks for a
    // choice.
    if (m_calendar && !m_calendar->readOnly)
        m_calendarID = m_calendar->id;
    else if (const std::optional<CalendarRef> fallback = m_store.defaultCalendarForNewEvents())
        m_calendarID = fallback->id;
    else if (!writable.isEmpty())
        m_calendarID = writable.first().id;
    else
        m_calendarID.clear();

    if (m_template) {
        title = m_template->title;
        place = m_template->location;
        notes = m_template->notes;
        allDay = m_template->isAllDay;
        start = m_template->start;
        end = m_template->end;
        // The copy stays in the original's calendar only if that is writable and the store still
        // knows it; otherwise the choice made above stands.
        if (!m_template->calendar.id.isEmpty() && !m_template->calendar.readOnly &&
            m_store.calendar(m_template->calendar.id))
            m_calendarID = m_template->calendar.id;
    }
    // Replaces title, place and times but leaves notes and calendar as they were set above.
    if (m_prefill) {
        title = m_prefill->title;
        place = m_prefill->place;
        allDay = m_prefill->allDay;
        start = m_prefill->start;
        // An all-day end that is the midnight after the last day is pulled back one second, so its
        // date is the last day itself: 6 May 00:00 becomes 5 May 23:59:59. save reads that date.
        end = m_prefill->allDay ? m_prefill->end.addSecs(-1) : m_prefill->end;
    }

    m_title->setText(title);
    m_place->setText(place);
    m_notes->setText(notes);
    // Set before the times: if the switch changes, its signal puts m_times in all-day mode first,
    // and the start and end are then filled in under the right mode.
    m_allDay->setChecked(allDay);
    m_times->set(start, end);
    refreshCalendar();
    refreshAdd();
}

void AddEventSheet::refreshCalendar()
{
    const QList<CalendarRef> writable = WritableCalendars::list(m_store);
    // The menu keeps this callback, so it holds a guarded pointer and does nothing once the sheet
    // is gone.
    const QPointer<AddEventSheet> self(this);
    m_calendarMenu->setSections(
        {WritableCalendars::section(writable, m_calendarID, [self](const QString &id) {
            if (self) self->setCalendarID(id);
        })});
    // Looked up among the writable calendars only. An id that is not in that list shows the
    // "Choose a calendar" text with no dot colour, although m_calendarID keeps it.
    const std::optional<CalendarRef> current = WritableCalendars::find(writable, m_calendarID);
    m_calendarFace->setText(current ? current->title : QString::fromLatin1(noCalendar));
    m_calendarFace->setDot(current ? current->color : QColor());
    m_calendarMenu->setAccessibleName(QStringLiteral("Calendar, ") +
                                      (current ? current->title : QStringLiteral("none")));
}

QString AddEventSheet::calendarFace() const
{
    return m_calendarFace->text();
}

void AddEventSheet::setCalendarID(const QString &id)
{
    m_calendarID = id;
    // Builds the sections again so that the menu's marked entry, face and accessible name all
    // follow the new id.
    refreshCalendar();
}

void AddEventSheet::refreshAdd()
{
    // Judged on the trimmed title, so one made only of spaces does not enable Add.
    m_add->setEnabled(!TextCut::trimSpaces(m_title->text()).isEmpty());
}

void AddEventSheet::cancel()
{
    // The sheet does not hide or delete itself; without a callback, cancelling has no effect.
    if (m_onDone) m_onDone();
}

void AddEventSheet::save()
{
    // The keyboard route calls save directly and is not stopped by a disabled button, so the title
    // rule is enforced here as well.
    if (!m_add->isEnabled()) return;
    EventRecord e;
    // Only the title is trimmed; place and notes are stored as typed.
    e.title = TextCut::trimSpaces(m_title->text());
    e.location = m_place->text();
    e.notes = m_notes->text();
    e.isAllDay = m_allDay->isChecked();
    const QDateTime start = m_times->start();
    const QDateTime end = m_times->end();
    if (e.isAllDay) {
        // The times of day are dropped, and an end before the start is raised to the start day: 5
        // May to 3 May is saved as 5 May alone.
        e.start = start.date().startOfDay();
        // The store's all-day end: the last day (it writes the day after as the exclusive end).
        e.end = std::max(end.date().startOfDay(), e.start);
    } else {
        e.start = start;
        // A timed event lasts at least a minute, so an end at or before the start is moved: 10:00
        // to 10:00 is saved as 10:00 to 10:01.
        e.end = std::max(end, start.addSecs(addLeastTimed));
    }
    // Looked up again at this point because the store's calendars may have changed while the form
    // was open. If neither the chosen calendar nor a default exists, the record goes to the store
    // without one.
    if (m_store.calendar(m_calendarID))
        e.calendar = *m_store.calendar(m_calendarID);
    else if (const std::optional<CalendarRef> fallback = m_store.defaultCalendarForNewEvents())
        e.calendar = *fallback;

    // Recorded before the write, so each attempt is followed by exactly one outcome, failed or
    // succeeded.
    Feedback::tried(RecordFeature::save);
    const EventStore::Result result = m_store.save(e, EventStore::Span::thisEvent);
    if (!result.ok()) {
        Feedback::failed(RecordFeature::save, std::nullopt,
                         Feedback::Error{QStringLiteral("EventStore"), qint64(result.error), result.message});
        // A refusal returns before the notice and both callbacks, so the form stays as typed and
        // the person can change it and try again.
        m_problem = QString::fromLatin1(problemLead) + result.message;
        m_problemLabel->setText(*m_problem);
        m_problemLabel->show();
        SheetScroll::reveal(m_problemLabel);
        return;
    }
    Feedback::succeeded(RecordFeature::save);
    // Like every change the window makes, the new event ends with its sentence at the window's foot,
    // and like a typed add its Undo takes the event away again. The sheet is gone by then: the Undo
    // holds the store alone.
    const QPointer<EventStore> store(&m_store);
    // The Undo takes the event id and title by value, since the record is local to this call and
    // the notice outlives it.
    Notice::shared().show(CalendarWriter::addedSentence(e.title, e.start, e.isAllDay),
                          [store, eventID = result.eventID, title = e.title] {
                              // If the store has gone in the meantime, Undo does nothing.
                              // Otherwise the removal's own sentence is shown, this time without
                              // an action.
                              if (!store) return;
                              Notice::shared().show(CalendarWriter::removeAdded(eventID, title, *store), {});
                          });
    // onSaved runs first because onDone is where the caller closes the sheet; nothing after it may
    // touch a member.
    if (m_onSaved) m_onSaved();
    if (m_onDone) m_onDone();
}

} // namespace tessel::calendar
