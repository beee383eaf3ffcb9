/*
 * Shows one occurrence in a small editable popover and writes the edits back to the event store
 * when the person finishes or leaves. build() creates the controls once, and the first showEvent()
 * calls seed(), which reads the stored record, fills the fields and keeps a snapshot to compare
 * with. Menu choices only change pending members and redraw the menus through refreshMenus(). The
 * Done and Details buttons, hiding and destruction all end in write(), which does nothing when no
 * value changed or a save has already succeeded. A failed save keeps the edits, so a later call
 * can try again.
 */
#include "calendar/sheets/EventInspector.h"

#include "calendar/look/Theme.h"
#include "calendar/look/ThemeLabel.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/sheets/GrowingText.h"
#include "calendar/sheets/MenuFace.h"
#include "calendar/sheets/SheetButton.h"
#include "calendar/sheets/SheetKeys.h"
#include "calendar/sheets/SheetLook.h"
#include "calendar/sheets/SheetSurface.h"
#include "calendar/sheets/SheetSwitch.h"
#include "calendar/sheets/SheetTimes.h"
#include "calendar/sheets/WritableCalendars.h"
#include "calendar/shell/Notice.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CalendarWriter.h"
#include "calendar/store/EventStore.h"
#include "kits/diagnostics/Usage.h"
#include "kits/feedback/CalendarRecords.h"
#include "kits/feedback/Feedback.h"
#include "platform/Platform.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tessel::calendar {

namespace {
constexpr int inspectorSide = 18;
// The shortest length of a timed event in seconds; write() moves the end later to keep it.
constexpr qint64 inspectorLeastTimed = 60;
constexpr int inspectorCalendarMenu = 280;
constexpr int inspectorAlertMenu = 220;
constexpr int inspectorShowAsMenu = 160;

// The colour bar of the header: the occurrence's calendar colour, inset 3 at top and bottom.
class InspectorBar : public QWidget
{
public:
    InspectorBar(quint32 hex, QWidget *parent) : QWidget(parent), m_hex(hex) { setFixedWidth(4); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Platform::rgb(m_hex));
        painter.drawRoundedRect(QRectF(0, 3, width(), std::max(0, height() - 6)), 2, 2);
    }

private:
    quint32 m_hex;
};

ThemeLabel *inspectorRowLabel(const QString &text, QWidget *parent)
{
    auto *label = new ThemeLabel(text, SheetLook::system(12.5), Theme::ink2(), parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

MenuFace::Look inspectorFaceLook()
{
    MenuFace::Look look;
    look.fill = Theme::card();
    look.border = Theme::line();
    look.ink = Theme::ink();
    look.font = SheetLook::system(12.5);
    look.radius = 6;
    look.padX = 8;
    look.padY = 4;
    look.spacing = 7;
    look.dot = 9;
    look.chevron = 9;
    return look;
}

QString inspectorTrimmed(const QString &text)
{
    return text.trimmed();
}
} // namespace

EventInspector::EventInspector(CalendarStore &store, const Occurrence &occurrence, bool preview,
                               std::function<void()> onDetails, std::function<void()> onClose,
                               QWidget *parent)
    : QWidget(parent), m_store(store), m_occurrence(occurrence), m_preview(preview),
      m_onDetails(std::move(onDetails)), m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("EventInspector"));
    setFixedWidth(popoverWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    SheetLook::ground(this);
    build();
}

// The body runs before QWidget deletes the child widgets, so write() can still read the fields.
// Once it has finished, the hideEvent() override is no longer reached, so this is the last chance
// to save; after a normal hide m_onScreen is already false and nothing is written twice.
EventInspector::~EventInspector()
{
    // The grid replaced the popover while it showed: what changed is still written.
    if (m_onScreen) write(true);
}

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. No value means no alert, which differs from 0, an alert at the start itself.
const QList<EventInspector::AlertChoice> &EventInspector::alertChoices()
{
    static const QList<AlertChoice> choices{
        {std::nullopt, QStringLiteral("None")},    {0, QStringLiteral("At time of event")},
        {5, QStringLiteral("5 minutes before")},   {10, QStringLiteral("10 minutes before")},
        {15, QStringLiteral("15 minutes before")}, {30, QStringLiteral("30 minutes before")},
        {60, QStringLiteral("1 hour before")},     {120, QStringLiteral("2 hours before")},
        {1440, QStringLiteral("1 day before")}};
    return choices;
}

// Both calendar checks come first and hold even for the organizer's own events. An event organized
// by someone else can be edited only when it lists no attendees.
bool EventInspector::canEdit(const EventRecord &event)
{
    if (event.calendar.id.isEmpty()) return false;
    if (event.calendar.readOnly) return false;
    if (!event.organizer) return true;
    if (event.organizer->isCurrentUser) return true;
    return event.attendees.isEmpty();
}

// Only the first alarm counts; further ones are neither shown nor compared.
std::optional<int> EventInspector::existingAlert(const EventRecord &event)
{
    if (event.alarms.isEmpty()) return std::nullopt;
    const Alarm &first = event.alarms.first();
    const qint64 seconds =
        first.absolute.isValid() ? event.start.secsTo(first.absolute) : first.offsetSeconds.value_or(0);
    // Offsets before the start are negative, so the sign is turned: -900 seconds becomes 15.
    // Halves round away from zero, so -90 seconds gives 2. An alarm with neither a time nor an
    // offset counts as 0.
    return int(std::lround(-double(seconds) / 60.0));
}

QString EventInspector::alertText(std::optional<int> minutes)
{
    for (const AlertChoice &choice : alertChoices())
        if (choice.minutes == minutes) return choice.label;
    // Reached for values outside the choices, such as 45, which reads "45 minutes before". A
    // missing value never gets here, because "None" matches it in the loop.
    return QString::number(minutes.value_or(0)) + QStringLiteral(" minutes before");
}

void EventInspector::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // 1. The header: the calendar's bar beside the title and the place.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(inspectorSide, 16, inspectorSide, 12);
    header->setSpacing(10);
    header->addWidget(new InspectorBar(m_occurrence.colorHex, this));
    auto *fields = new QVBoxLayout;
    fields->setSpacing(4);
    m_title = new GrowingText(QStringLiteral("Title"), SheetLook::system(19, QFont::Bold), Theme::ink(), 1, 4,
                              false, this);
    m_title->setReturnAction([this] { done(); });
    m_title->setAccessibleName(QStringLiteral("Title"));
    fields->addWidget(m_title);
    m_place = new GrowingText(QStringLiteral("Add a place or a call link"), SheetLook::system(13),
                              Theme::ink2(), 1, 3, false, this);
    m_place->setReturnAction([this] { done(); });
    m_place->setAccessibleName(QStringLiteral("Place"));
    fields->addWidget(m_place);
    header->addLayout(fields, 1);
    column->addLayout(header);
    column->addWidget(SheetSurface::rule(this));

    // 3. The grid of labelled controls.
    auto *grid = new QGridLayout;
    grid->setContentsMargins(inspectorSide, 12, inspectorSide, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(9);
    grid->setColumnStretch(1, 1);
    int row = 0;
    // Appends one label and control and moves `row` on, so the order of the calls below is the
    // order on screen.
    auto addRow = [&](const QString &label, QWidget *control) {
        grid->addWidget(inspectorRowLabel(label, this), row, 0);
        grid->addWidget(control, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        ++row;
    };
    m_allDay = new SheetSwitch(QString(), 14, this);
    m_allDay->setAccessibleName(QStringLiteral("all-day"));
    // m_times is created only further down. That works because the slot reads the member when it
    // runs, and the switch is first changed in seed(), after build() has finished.
    connect(m_allDay, &QAbstractButton::toggled, this, [this](bool on) { m_times->setAllDay(on); });
    addRow(QStringLiteral("all-day"), m_allDay);
    m_times = new SheetTimes(this, SheetLook::system(12.5));
    m_times->startEdit()->setAccessibleName(QStringLiteral("starts"));
    addRow(QStringLiteral("starts"), m_times->startEdit());
    m_times->endEdit()->setAccessibleName(QStringLiteral("ends"));
    addRow(QStringLiteral("ends"), m_times->endEdit());

    m_calendarFace = new MenuFace(QString(), inspectorFaceLook());
    // The menus start without sections; refreshMenus() fills them at the end of build() and again
    // after each choice.
    m_calendarMenu = new TesselMenu({}, m_calendarFace, inspectorCalendarMenu, std::nullopt, this);
    m_calendarMenu->setKeyboardReachable(true);
    addRow(QStringLiteral("calendar"), m_calendarMenu);
    m_alertFace = new MenuFace(QString(), inspectorFaceLook());
    m_alertMenu = new TesselMenu({}, m_alertFace, inspectorAlertMenu, std::nullopt, this);
    m_alertMenu->setKeyboardReachable(true);
    m_alertMenu->setAccessibleName(QStringLiteral("Alert"));
    addRow(QStringLiteral("alert"), m_alertMenu);
    m_showAsFace = new MenuFace(QString(), inspectorFaceLook());
    m_showAsMenu = new TesselMenu({}, m_showAsFace, inspectorShowAsMenu, std::nullopt, this);
    m_showAsMenu->setKeyboardReachable(true);
    m_showAsMenu->setAccessibleName(QStringLiteral("Show as"));
    addRow(QStringLiteral("show as"), m_showAsMenu);
    // This row is added by hand instead of through addRow(), because both widgets must be kept to
    // be shown together once seed() knows whether the event repeats.
    m_repeats = new ThemeLabel(QString::fromLatin1(repeatsText), SheetLook::system(12), Theme::muted(), this);
    m_repeatsTitle = inspectorRowLabel(QStringLiteral("repeats"), this);
    grid->addWidget(m_repeatsTitle, row, 0);
    grid->addWidget(m_repeats, row, 1);
    m_repeats->hide();
    m_repeatsTitle->hide();
    column->addLayout(grid);
    column->addWidget(SheetSurface::rule(this));

    // 5. Notes.
    auto *notes = new QVBoxLayout;
    notes->setContentsMargins(inspectorSide, 12, inspectorSide, 12);
    m_notes =
        new GrowingText(QStringLiteral("Notes"), SheetLook::system(13), Theme::ink(), 2, 10, false, this);
    m_notes->setAccessibleName(QStringLiteral("Notes"));
    notes->addWidget(m_notes);
    column->addLayout(notes);

    // 6. The problem line.
    auto *problem = new QVBoxLayout;
    problem->setContentsMargins(inspectorSide, 0, inspectorSide, 8);
    m_problemLabel = new ThemeLabel(QString(), Theme::font(Theme::TextStyle::footnote), Theme::now(), this);
    m_problemLabel->setWordWrap(true);
    m_problemLabel->hide();
    problem->addWidget(m_problemLabel);
    column->addLayout(problem);

    // 7. The footer.
    auto *footer = new SheetSurface(Theme::raised(), std::nullopt, 0, this);
    auto *buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(inspectorSide, 10, inspectorSide, 10);
    SheetButton::Look details;
    details.ink = Theme::accentInk();
    details.font = SheetLook::system(12.5, QFont::DemiBold);
    details.symbolSize = 14;
    details.minHeight = 32;
    details.padX = 4;
    m_details = new SheetButton(QStringLiteral("Details"), QStringLiteral("info.circle"), details, footer);
    connect(m_details, &QAbstractButton::clicked, this, &EventInspector::details);
    buttons->addWidget(m_details);
    buttons->addStretch(1);
    SheetButton::Look doneLook;
    doneLook.shape = SheetButton::Look::Shape::capsule;
    doneLook.fill = Theme::accent();
    doneLook.ink = Theme::onAccent();
    doneLook.font = SheetLook::system(13, QFont::DemiBold);
    doneLook.padX = 16;
    doneLook.minHeight = 30;
    m_done = new SheetButton(QStringLiteral("Done"), {}, doneLook, footer);
    connect(m_done, &QAbstractButton::clicked, this, &EventInspector::done);
    buttons->addWidget(m_done);
    column->addWidget(footer);

    // Has to come after all three menus and their faces exist, since it sets every one of them. At
    // this point it shows the members' initial values, which seed() replaces.
    refreshMenus();
    // Leads to the same done() as the Done button and the return key in the title and place
    // fields.
    new SheetKeys(this, {}, [this] { done(); });
}

QList<CalendarRef> EventInspector::writable() const
{
    return WritableCalendars::list(m_store.eventStore());
}

void EventInspector::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_onScreen = true;
    // Seeding happens on the first show only, so showing the popover again keeps the edits in the
    // fields.
    if (!m_seeded) seed();
}

void EventInspector::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!m_onScreen) return;
    // Cleared before writing, so neither a second hide nor the destructor repeats the write for
    // this showing.
    m_onScreen = false;
    write(true);
}

void EventInspector::seed()
{
    if (m_seeded) return;
    m_seeded = true;
    // A preview never reads the store. Without a record, either in a preview or because the store
    // has none, the fields below fall back to the occurrence and write() leaves the store alone.
    m_event = m_preview ? std::nullopt : m_store.event(m_occurrence);
    const EventRecord *e = m_event ? &*m_event : nullptr;
    const QString title = e && !e->title.isEmpty() ? e->title : m_occurrence.title;
    const QString place =
        e && !e->location.isEmpty() ? e->location : m_occurrence.location.value_or(QString());
    const QString notes = e ? e->notes : QString();
    const bool allDay = e ? e->isAllDay : m_occurrence.isAllDay;
    const QDateTime start = e && e->start.isValid() ? e->start : m_occurrence.start;
    const QDateTime end = e && e->end.isValid() ? e->end : m_occurrence.end;
    m_calendarID = e && !e->calendar.id.isEmpty() ? e->calendar.id : m_occurrence.calendarID;
    m_busy = e ? e->availability != EventRecord::Availability::free : true;
    // A record without alarms shows "None"; the preset alert appears only in a preview.
    m_alertMinutes = e && !e->alarms.isEmpty()
                         ? existingAlert(*e)
                         : (m_preview ? std::optional<int>(previewAlert) : std::nullopt);

    // Holds what the record itself says, as the baseline for write(). It is left as it is after a
    // failed save, so edits not yet stored still count as changes on the next try.
    m_snapshot = Snapshot{e ? e->title : QString(),
                          e ? e->location : QString(),
                          notes,
                          allDay,
                          start,
                          end,
                          e ? e->calendar.id : QString(),
                          m_busy,
                          e ? existingAlert(*e) : std::nullopt};

    m_title->setText(title);
    m_place->setText(place);
    m_notes->setText(notes);
    // Before the times are set: a change of the switch runs the slot from build(), which passes
    // the all-day state to m_times first.
    m_allDay->setChecked(allDay);
    m_times->set(start, end);
    const bool repeats = e && e->hasRecurrence;
    m_repeats->setVisible(repeats);
    m_repeatsTitle->setVisible(repeats);
    refreshMenus();
}

// Rebuilds the sections and faces of all three menus from the pending members, so check marks and
// shown texts can't drift apart. Call it after any change to m_calendarID, m_alertMinutes or
// m_busy.
void EventInspector::refreshMenus()
{
    // The actions are held by the menus, so they reach the inspector through a guarded pointer
    // that turns null when it is destroyed.
    const QPointer<EventInspector> self(this);
    const QList<CalendarRef> calendars = writable();
    m_calendarMenu->setSections(
        {WritableCalendars::section(calendars, m_calendarID, [self](const QString &id) {
            if (self) self->setCalendarID(id);
        })});
    // A calendar that can't be written to is not in this list. The face then shows the
    // occurrence's calendar title and gets an invalid colour for its dot.
    const std::optional<CalendarRef> current = WritableCalendars::find(calendars, m_calendarID);
    m_calendarFace->setText(current ? current->title : m_occurrence.calendarTitle);
    m_calendarFace->setDot(current ? current->color : QColor());
    m_calendarMenu->setAccessibleName(QStringLiteral("Calendar, ") + m_calendarFace->text());

    CMItem::Section alerts;
    for (const AlertChoice &choice : alertChoices()) {
        CMItem row(choice.label);
        // An alert outside the choices, such as 45 minutes, leaves every row unchecked while the
        // face still names it.
        row.checked = choice.minutes == m_alertMinutes;
        const std::optional<int> minutes = choice.minutes;
        row.action = [self, minutes] {
            if (self) self->setAlertMinutes(minutes);
        };
        alerts.append(row);
    }
    m_alertMenu->setSections({alerts});
    m_alertFace->setText(alertText(m_alertMinutes));

    CMItem busyRow(QStringLiteral("Busy"));
    busyRow.checked = m_busy;
    busyRow.action = [self] {
        if (self) self->setBusy(true);
    };
    CMItem freeRow(QStringLiteral("Free"));
    freeRow.checked = !m_busy;
    freeRow.action = [self] {
        if (self) self->setBusy(false);
    };
    m_showAsMenu->setSections({{busyRow, freeRow}});
    m_showAsFace->setText(m_busy ? QStringLiteral("Busy") : QStringLiteral("Free"));
}

QDateTime EventInspector::start() const
{
    return m_times->start();
}

QDateTime EventInspector::end() const
{
    return m_times->end();
}

QDateTimeEdit *EventInspector::startEdit() const
{
    return m_times->startEdit();
}

QDateTimeEdit *EventInspector::endEdit() const
{
    return m_times->endEdit();
}

QString EventInspector::calendarFace() const
{
    return m_calendarFace->text();
}

QString EventInspector::alertFace() const
{
    return m_alertFace->text();
}

QString EventInspector::showAsFace() const
{
    return m_showAsFace->text();
}

// Like the two setters below, this changes only the pending value; the store sees it when write()
// runs.
void EventInspector::setCalendarID(const QString &id)
{
    m_calendarID = id;
    refreshMenus();
}

void EventInspector::setAlertMinutes(std::optional<int> minutes)
{
    m_alertMinutes = minutes;
    refreshMenus();
}

void EventInspector::setBusy(bool busy)
{
    m_busy = busy;
    refreshMenus();
}

// Passing false means the popover stays, so a failure is shown inside it.
bool EventInspector::save()
{
    return write(false);
}

// Returns false only when the store refused the save. True also covers "nothing to write", so
// done() can close a preview or an event that can't be edited. `leaving` decides only where a
// failure is shown.
bool EventInspector::write(bool leaving)
{
    // Before seed() has run there is no record, so fields that were never filled can't overwrite
    // an event.
    if (m_preview || m_saved || !m_event) return true;
    if (!canEdit(*m_event)) return true;

    const QString trimmed = inspectorTrimmed(m_title->text());
    const bool allDay = m_allDay->isChecked();
    QDateTime start = m_times->start();
    QDateTime end = m_times->end();
    // An end before the start is pulled up to it, and a timed event gets at least a minute: 10:00
    // to 09:30 becomes 10:00 to 10:01. An all-day event may end where it starts.
    const QDateTime newEnd =
        allDay ? std::max(end, start) : std::max(end, start.addSecs(inspectorLeastTimed));

    // Unchanged against what the fields were filled with: nothing is written, shown or counted.
    const Snapshot &was = m_snapshot;
    // A title cleared or left with only spaces counts as unchanged, and further down the record
    // keeps its old one.
    const QString titleNow = trimmed.isEmpty() ? was.title : trimmed;
    if (titleNow == was.title && m_place->text() == was.place && m_notes->text() == was.notes &&
        allDay == was.allDay && start == was.start && newEnd == was.end && m_calendarID == was.calendarID &&
        m_busy == was.busy && m_alertMinutes == was.alert)
        return true;

    // Checked after the comparison, so a test run reports only real edits. Setting m_saved keeps
    // the notice from appearing again when the popover then hides.
    if (CalendarWriter::dryRun()) {
        Notice::shared().show(
            QStringLiteral("Test run: ") + m_occurrence.title + QStringLiteral(" was not changed."), {});
        m_saved = true;
        return true;
    }

    // Starts from the full record, so whatever has no control here goes back to the store as it
    // was read.
    EventRecord changed = *m_event;
    if (!trimmed.isEmpty()) changed.title = trimmed;
    changed.location = m_place->text();
    changed.notes = m_notes->text();
    changed.isAllDay = allDay;
    if (allDay) {
        // The times of day are dropped: 3 March 14:00 to 5 March 09:00 becomes the start of 3
        // March to the start of 5 March.
        start = start.date().startOfDay();
        end = std::max(newEnd.date().startOfDay(), start);
    } else {
        end = newEnd;
    }
    changed.start = start;
    changed.end = end;
    // The calendar is looked up again at this moment; if it is gone or has become read-only, the
    // event stays in the one it had.
    if (const std::optional<CalendarRef> target = m_store.eventStore().calendar(m_calendarID);
        target && !target->readOnly)
        changed.calendar = *target;
    changed.availability = m_busy ? EventRecord::Availability::busy : EventRecord::Availability::free;
    changed.transparent = !m_busy;
    // Alarms are replaced only when the choice differs from the first one read. An edit to the
    // title alone therefore keeps several alarms, or an exact time that was rounded for display. A
    // new choice of 15 minutes is stored as a single offset of -900 seconds, and "None" leaves the
    // list empty.
    if (m_alertMinutes != existingAlert(*m_event)) {
        changed.alarms.clear();
        if (m_alertMinutes)
            changed.alarms.append(Alarm{-qint64(*m_alertMinutes) * 60, {}, QStringLiteral("DISPLAY")});
    }

    // The span is fixed, so a repeating event is saved with thisEvent as well and the person isn't
    // asked.
    const EventStore::Result result = m_store.eventStore().save(changed, EventStore::Span::thisEvent);
    if (!result.ok()) {
        Feedback::failed(RecordFeature::save, std::nullopt,
                         Feedback::Error{QStringLiteral("EventStore"), qint64(result.error), result.message});
        m_problem = QString::fromLatin1(problemLead) + result.message;
        // The record is read again, so the save on leaving tries the person's edits once more.
        if (const std::optional<EventRecord> fresh = m_store.event(m_occurrence)) m_event = fresh;
        // When leaving, the popover's own problem line would go unseen, so the message goes to the
        // shared notice instead.
        if (leaving)
            Notice::shared().show(*m_problem, {});
        else
            showProblem();
        return false;
    }
    // Set before reload(), so a write() reached while the store reloads returns at once instead of
    // saving again.
    m_saved = true;
    Usage::record(Usage::Feature::edit);
    Feedback::succeeded(RecordFeature::save);
    m_store.reload(false);
    return true;
}

void EventInspector::showProblem()
{
    m_problemLabel->setText(m_problem.value_or(QString()));
    m_problemLabel->setVisible(m_problem.has_value());
    // The popover stays as tall as its content.
    updateGeometry();
    adjustSize();
    // Inside a popup, the enclosing window has to be resized too, after this widget has taken its
    // new size. A widget that is its own window was already handled by the line above.
    if (!isWindow() && window()->windowType() == Qt::Popup) window()->adjustSize();
}

void EventInspector::done()
{
    // A failed save keeps the popover open with its problem line. The callback comes last, so no
    // member is used after it has run.
    if (save() && m_onClose) m_onClose();
}

void EventInspector::details()
{
    // The result is ignored on purpose of flow: details open even after a failed save, and since
    // m_saved is then still false, hiding the popover tries once more.
    save();
    if (m_onDetails) m_onDetails();
}

} // namespace tessel::calendar
