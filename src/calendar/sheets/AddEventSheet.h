#pragma once

#include "calendar/model/CalendarRef.h"
#include "calendar/model/EventRecord.h"
#include "calendar/model/ParsedEvent.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <QWidget>

#include <functional>
#include <optional>

class QDateTimeEdit;

namespace tessel::calendar {

class EventStore;
class GrowingText;
class MenuFace;
class SheetButton;
class SheetSwitch;
class SheetTimes;
class SheetField;
class ThemeLabel;
class TesselMenu;

// The calendar window's short form that creates one event: empty on a picked day (the next half-hour
// mark today, 09:00 on other days), a copy of an event (`templ`, "Duplicate event"), or typed text
// read by the entry (`prefill`). "Add" writes it through the event store at once (new timed events
// in the system zone), reports the attempt and its outcome to the feedback records and says "Added:
// …" in the window's notice, whose Undo removes the event again; a refusal stays in the sheet as its
// problem line. The sheet does not look at the writer's dry run: its callers decide before they open
// it.
//
// Content of the window's `SheetHost`, exactly 520 wide; Cancel, Escape and Ctrl+W call `onDone`,
// and the caller closes the sheet there. It fills itself once, the first time it shows; shown again
// it keeps the person's edits. Main thread.
class AddEventSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int sheetWidth = 520;
    static constexpr const char *newHeading = "New event";
    static constexpr const char *duplicateHeading = "Duplicate event";
    static constexpr const char *problemLead = "That calendar did not accept the event: ";
    static constexpr const char *noCalendar = "Choose a calendar";

    AddEventSheet(EventStore &store, const QDate &day, const std::optional<CalendarRef> &calendar,
                  const std::optional<EventRecord> &templ = std::nullopt,
                  const std::optional<ParsedEvent> &prefill = std::nullopt,
                  std::function<void()> onSaved = {}, std::function<void()> onDone = {},
                  QWidget *parent = nullptr);

    // The default start of a new event on `day`: the next hour or half-hour mark after `now`'s
    // minute when `day` is today, else 09:00 that day.
    [[nodiscard]] static QDateTime nextSlot(const QDate &day, const QDateTime &now,
                                            const QTimeZone &zone = QTimeZone::systemTimeZone());

    // Opens the form at `start`, an hour long, instead of the day's default start: the time the
    // person picked for the event. Takes effect when the sheet fills itself, so call it before.
    void startAt(const QDateTime &start) { m_startAt = start; }

    // The form's state, for the caller and the tests.
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] bool allDay() const;
    [[nodiscard]] QDateTime start() const;
    [[nodiscard]] QDateTime end() const;
    [[nodiscard]] QString place() const;
    [[nodiscard]] QString notes() const;
    [[nodiscard]] QString calendarID() const { return m_calendarID; }
    [[nodiscard]] std::optional<QString> problem() const { return m_problem; }
    [[nodiscard]] bool seeded() const { return m_seeded; }
    [[nodiscard]] QString heading() const;
    // The menu face's texts: the current calendar's title or "Choose a calendar".
    [[nodiscard]] QString calendarFace() const;

    [[nodiscard]] SheetField *titleField() const { return m_title; }
    [[nodiscard]] SheetSwitch *allDayBox() const { return m_allDay; }
    [[nodiscard]] QDateTimeEdit *startEdit() const;
    [[nodiscard]] QDateTimeEdit *endEdit() const;
    [[nodiscard]] SheetField *placeField() const { return m_place; }
    [[nodiscard]] GrowingText *notesField() const { return m_notes; }
    [[nodiscard]] TesselMenu *calendarMenu() const { return m_calendarMenu; }
    [[nodiscard]] SheetButton *addButton() const { return m_add; }
    [[nodiscard]] SheetButton *cancelButton() const { return m_cancel; }

    void setCalendarID(const QString &id);
    // Cancel: asks the caller to close.
    void cancel();
    // "Add".
    void save();

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void seed();
    void refreshCalendar();
    void refreshAdd();

    EventStore &m_store;
    QDate m_day;
    std::optional<CalendarRef> m_calendar;
    std::optional<EventRecord> m_template;
    std::optional<ParsedEvent> m_prefill;
    std::function<void()> m_onSaved;
    std::function<void()> m_onDone;
    QString m_calendarID;
    std::optional<QString> m_problem;
    bool m_seeded = false;
    std::optional<QDateTime> m_startAt;

    SheetField *m_title = nullptr;
    SheetSwitch *m_allDay = nullptr;
    SheetTimes *m_times = nullptr;
    SheetField *m_place = nullptr;
    TesselMenu *m_calendarMenu = nullptr;
    MenuFace *m_calendarFace = nullptr;
    GrowingText *m_notes = nullptr;
    ThemeLabel *m_problemLabel = nullptr;
    SheetButton *m_cancel = nullptr;
    SheetButton *m_add = nullptr;
};

} // namespace tessel::calendar
