#pragma once

#include "calendar/model/EventRecord.h"
#include "calendar/model/Occurrence.h"
#include "calendar/rules/Agenda.h"
#include "calendar/rules/Reschedule.h"
#include "calendar/sheets/ReschedulePlan.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QMessageBox;
class QScrollArea;
class QVBoxLayout;

namespace tessel::calendar {

class CalendarStore;
class DayPreview;
class MenuFace;
class SheetButton;
class ThemeLabel;
class TesselMenu;

// Moves one event to a new start. The person picks a day on a month grid and, for a timed event, a
// time by 15-minute steps or from the day's half-hour marks; the event keeps its length. Under the
// grid the target day shows with its events and clashes (`DayPreview`). "Reschedule" writes through
// `CalendarWriter::reschedule`; a repeating event first asks whether the move is for this one or for
// all future ones (a window-modal question, "This event repeats"). A refusal from the opener locks the
// picker; a refusal or error of the write stays in the sheet under the preview. After a write the
// opener hears `onDone` with the sentence and an undo, and closes the sheet; the sheet never closes
// itself (its close button asks the presenter through `dismissRequested`).
//
// Content of the window's `SheetHost` (Escape and Ctrl+W close it, writing nothing); main thread. The
// target day's events load through the store each time the plan's first or last day changes; an
// answer for a day no longer planned is dropped.
class RescheduleSheet : public QWidget
{
    Q_OBJECT
public:
    using Undo = std::function<void()>;
    using Done = std::function<void(const QString &sentence, Undo undo)>;

    // What a month grid is made from: the month shown, the day marked, the busy dots, the first
    // weekday, an optional least row height, and what a picked day and a paged month do.
    struct MonthGridRequest
    {
        QDate month;
        QDate focus;
        bool expanded = true;
        QHash<QString, Agenda::Dots> dots;
        Qt::DayOfWeek firstWeekday = Qt::Monday;
        std::optional<int> rowMin;
        std::function<void(QDate)> onPick;
        std::function<void(int)> onMonth;
    };
    using MonthGridMaker = std::function<QWidget *(const MonthGridRequest &request, QWidget *parent)>;

    static constexpr const char *prompt = "When should this event start?";
    static constexpr const char *scopeTitle = "This event repeats";
    static constexpr const char *thisEventOnly = "This Event Only";
    static constexpr const char *allFutureEvents = "All Future Events";
    static constexpr const char *cancelTitle = "Cancel";
    static constexpr const char *weekdayMessage = "Moving to another weekday changes this one only. To move "
                                                  "the whole series, change its repeat in your "
                                                  "calendar app.";
    static constexpr const char *confirmTitle = "Reschedule";
    static constexpr const char *newTimeTag = "new time";
    static constexpr int columnMaxWidth = 560;
    static constexpr int timeMenuWidth = 170;
    static constexpr double lockedOpacity = 0.55;

    RescheduleSheet(CalendarStore &store, const Occurrence &occurrence,
                    const std::optional<EventRecord> &event, const std::optional<QString> &blockedReason,
                    bool repeats, Done onDone, QWidget *parent = nullptr);
    ~RescheduleSheet() override;

    // The month grid every sheet shows (the calendar grids hand theirs in at start-up).
    static void setMonthGridMaker(MonthGridMaker maker);

    [[nodiscard]] const ReschedulePlan &plan() const { return m_plan; }
    [[nodiscard]] std::optional<QString> failure() const { return m_failure; }
    [[nodiscard]] const std::optional<QList<Occurrence>> &others() const { return m_others; }
    [[nodiscard]] DayPreview *preview() const { return m_preview; }
    [[nodiscard]] SheetButton *rescheduleButton() const { return m_confirm; }
    [[nodiscard]] SheetButton *closeButton() const { return m_close; }
    [[nodiscard]] TesselMenu *timeMenu() const { return m_timeMenu; }
    [[nodiscard]] QWidget *pickerCard() const { return m_card; }
    [[nodiscard]] QWidget *monthGrid() const { return m_grid; }
    [[nodiscard]] QString footnote() const;
    // The open scope question, or null.
    [[nodiscard]] QMessageBox *scopeDialog() const;

    // The person's moves, as the buttons, the menu and the grid make them.
    void step(int direction);
    void chooseMark(const QDateTime &mark);
    void pickDay(const QDate &day);
    void pageMonth(int months);
    // "Reschedule": a direct save, or the scope question for a repeating event.
    void reschedule();
    void save(Reschedule::Scope scope);
    // The close button: writes nothing.
    void dismiss();

    QSize sizeHint() const override;

signals:
    void dismissRequested();

private:
    void build(const std::optional<QString> &blockedReason);
    void refresh();
    void rebuildGrid();
    void loadDay();

    CalendarStore &m_store;
    std::optional<EventRecord> m_event;
    std::optional<QString> m_blocked;
    bool m_repeats;
    Done m_onDone;
    ReschedulePlan m_plan;
    std::optional<QString> m_failure;
    std::optional<QList<Occurrence>> m_others;
    QString m_loadedKey;
    qint64 m_loadGeneration = 0;

    QVBoxLayout *m_cardLayout = nullptr;
    QWidget *m_card = nullptr;
    QWidget *m_grid = nullptr;
    TesselMenu *m_timeMenu = nullptr;
    MenuFace *m_timeFace = nullptr;
    ThemeLabel *m_monthLabel = nullptr;
    DayPreview *m_preview = nullptr;
    ThemeLabel *m_footnote = nullptr;
    ThemeLabel *m_failureLabel = nullptr;
    SheetButton *m_confirm = nullptr;
    SheetButton *m_close = nullptr;
    QPointer<QMessageBox> m_scope;
};

} // namespace tessel::calendar
