#pragma once

#include "calendar/model/EventRecord.h"
#include "calendar/model/Occurrence.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QDateTimeEdit;

namespace tessel::calendar {

class CalendarStore;
class GrowingText;
class MenuFace;
class SheetButton;
class SheetSwitch;
class SheetTimes;
class ThemeLabel;
class TesselMenu;

// Edits one occurrence of an event in place, in the week grid's popover: title, place, notes, all-day,
// start and end, calendar, alert and whether it shows as busy or free. There is no Cancel: whatever
// changed is written when the popover goes away by any road (Done, Details, a click outside, Escape,
// the grid replacing it), through the calendar store's event store with the span of this occurrence
// only, and one flag keeps one popover from writing twice. It honours the calendar writer's dry run
// (a "Test run: " notice, nothing written). A refused write keeps the popover open with its sentence;
// the record is read again, so leaving it tries once more, and a second refusal goes to the notice.
// In preview mode it reads and writes nothing.
//
// Made by the grid with the clicked occurrence and hosted in a `Qt::Popup` (any window: the save on
// leaving runs on its hide, or when it is destroyed while shown). Exactly 380 wide, as tall as its
// content. Fills itself once, the first time it shows. Main thread.
class EventInspector : public QWidget
{
    Q_OBJECT
public:
    struct AlertChoice
    {
        std::optional<int> minutes;
        QString label;
    };
    static constexpr int popoverWidth = 380;
    static constexpr const char *problemLead = "The calendar did not take that change: ";
    static constexpr const char *repeatsText = "Changes here apply to this day only";
    static constexpr int previewAlert = 10;

    EventInspector(CalendarStore &store, const Occurrence &occurrence, bool preview = false,
                   std::function<void()> onDetails = {}, std::function<void()> onClose = {},
                   QWidget *parent = nullptr);
    ~EventInspector() override;

    // Whether the event may be edited here: on a calendar that takes changes, and organised by no one,
    // by the user, or by someone else with no other guests.
    [[nodiscard]] static bool canEdit(const EventRecord &event);
    [[nodiscard]] static const QList<AlertChoice> &alertChoices();
    // The alert the event has: its first alarm, as whole minutes before the start (an absolute or
    // end-related trigger read as its distance from the start); none without alarms.
    [[nodiscard]] static std::optional<int> existingAlert(const EventRecord &event);
    // The alert menu's face: the choice's label, else the minutes and " minutes before".
    [[nodiscard]] static QString alertText(std::optional<int> minutes);

    // The popover's state, for the host and the tests.
    [[nodiscard]] const Occurrence &occurrence() const { return m_occurrence; }
    [[nodiscard]] const std::optional<EventRecord> &event() const { return m_event; }
    [[nodiscard]] bool seeded() const { return m_seeded; }
    [[nodiscard]] bool saved() const { return m_saved; }
    [[nodiscard]] std::optional<QString> problem() const { return m_problem; }
    [[nodiscard]] QString calendarID() const { return m_calendarID; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QDateTime start() const;
    [[nodiscard]] QDateTime end() const;
    [[nodiscard]] std::optional<int> alertMinutes() const { return m_alertMinutes; }
    [[nodiscard]] QString calendarFace() const;
    [[nodiscard]] QString alertFace() const;
    [[nodiscard]] QString showAsFace() const;

    [[nodiscard]] GrowingText *titleField() const { return m_title; }
    [[nodiscard]] GrowingText *placeField() const { return m_place; }
    [[nodiscard]] GrowingText *notesField() const { return m_notes; }
    [[nodiscard]] SheetSwitch *allDaySwitch() const { return m_allDay; }
    [[nodiscard]] QDateTimeEdit *startEdit() const;
    [[nodiscard]] QDateTimeEdit *endEdit() const;
    [[nodiscard]] TesselMenu *calendarMenu() const { return m_calendarMenu; }
    [[nodiscard]] TesselMenu *alertMenu() const { return m_alertMenu; }
    [[nodiscard]] TesselMenu *showAsMenu() const { return m_showAsMenu; }
    [[nodiscard]] ThemeLabel *repeatsLabel() const { return m_repeats; }
    [[nodiscard]] SheetButton *detailsButton() const { return m_details; }
    [[nodiscard]] SheetButton *doneButton() const { return m_done; }

    // What the menus set.
    void setCalendarID(const QString &id);
    void setAlertMinutes(std::optional<int> minutes);
    void setBusy(bool busy);

    // Writes the changes; true when the popover may close, false when the write failed.
    bool save();
    // Done: saves, and closes only when that worked.
    void done();
    // Details: saves, then asks for the detail whatever the save did.
    void details();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // What the fields held when they were filled: the unchanged test compares with it.
    struct Snapshot
    {
        QString title;
        QString place;
        QString notes;
        bool allDay = false;
        QDateTime start;
        QDateTime end;
        QString calendarID;
        bool busy = true;
        std::optional<int> alert;
    };

    void build();
    void seed();
    bool write(bool leaving);
    void refreshMenus();
    void showProblem();
    [[nodiscard]] QList<CalendarRef> writable() const;

    CalendarStore &m_store;
    Occurrence m_occurrence;
    bool m_preview;
    std::function<void()> m_onDetails;
    std::function<void()> m_onClose;

    std::optional<EventRecord> m_event;
    Snapshot m_snapshot;
    QString m_calendarID;
    bool m_busy = true;
    std::optional<int> m_alertMinutes;
    bool m_seeded = false;
    bool m_saved = false;
    bool m_onScreen = false;
    std::optional<QString> m_problem;

    GrowingText *m_title = nullptr;
    GrowingText *m_place = nullptr;
    GrowingText *m_notes = nullptr;
    SheetSwitch *m_allDay = nullptr;
    SheetTimes *m_times = nullptr;
    TesselMenu *m_calendarMenu = nullptr;
    TesselMenu *m_alertMenu = nullptr;
    TesselMenu *m_showAsMenu = nullptr;
    MenuFace *m_calendarFace = nullptr;
    MenuFace *m_alertFace = nullptr;
    MenuFace *m_showAsFace = nullptr;
    ThemeLabel *m_repeats = nullptr;
    QWidget *m_repeatsTitle = nullptr;
    ThemeLabel *m_problemLabel = nullptr;
    SheetButton *m_details = nullptr;
    SheetButton *m_done = nullptr;
};

} // namespace tessel::calendar
