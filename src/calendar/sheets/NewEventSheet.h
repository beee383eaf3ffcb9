#pragma once

#include "calendar/entry/EventTemplate.h"
#include "calendar/model/CalendarRef.h"
#include "calendar/model/Occurrence.h"
#include "calendar/model/ParsedEvent.h"
#include "calendar/sheets/AddEventSheet.h"

#include <QDateTime>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

class QVBoxLayout;

namespace tessel::calendar {

class CalendarStore;
class DayPreview;
class GrowingText;
class MenuFace;
class NewEventLists;
class SheetButton;
class ThemeLabel;
class SheetSurface;
class SheetSymbol;
class TesselMenu;

// The calendar window's sheet for adding an event typed in plain words. It reads the text on this
// computer at every change and through the web service 0.6 s after the last one (an answer for
// older text is dropped), reads the result back in words and on its day among that day's events,
// and adds it with the calendar writer and an Undo notice. A line feed (Return, or pasted text) adds
// the reading present before it. Cancel with text asks whether to keep it as a draft; "Show More"
// stacks the add-event sheet on top, at the reading's time or, with nothing read, at the half hour
// the sheet was opened for from the week grid. The saved drafts and templates are listed below. Content for
// the window's sheet host; main thread.
class NewEventSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pauseMs = 600;
    static constexpr int columnWidth = 560;
    static constexpr int sheetWidth = 600;
    static constexpr int sheetHeight = 640;
    static constexpr const char *navTitle = "New Event";
    static constexpr const char *placeholder = "Lunch with Mirel tomorrow at 12:30";
    static constexpr const char *fieldName = "New event, in your own words";
    static constexpr const char *fieldHint =
        "Type a title with a day, a time and a place, for example lunch tomorrow at 12:30 at the cafe";
    static constexpr const char *noCalendar = "No calendar to add to";
    static constexpr const char *discardTitle = "Keep what you typed?";
    static constexpr const char *previewTag = "new event";
    static constexpr quint32 previewColor = 0x0A64D8;

    NewEventSheet(CalendarStore &store, const QDateTime &day, const std::optional<CalendarRef> &calendar,
                  std::function<void()> onDone, const QString &initialText = {}, QWidget *parent = nullptr);
    ~NewEventSheet() override;

    // State, for the caller and the tests.
    [[nodiscard]] QString text() const;
    [[nodiscard]] std::optional<ParsedEvent> parsed() const { return m_parsed; }
    [[nodiscard]] bool reading() const { return m_reading; }
    [[nodiscard]] std::optional<QList<Occurrence>> others() const { return m_others; }
    [[nodiscard]] QStringList drafts() const { return m_drafts; }
    [[nodiscard]] QList<EventTemplate> templates() const { return m_templates; }
    [[nodiscard]] std::optional<QString> failure() const { return m_failure; }
    [[nodiscard]] std::optional<QString> held() const { return m_held; }
    [[nodiscard]] std::optional<QString> restoredDraft() const { return m_restoredDraft; }
    [[nodiscard]] QList<CalendarRef> writable() const;
    [[nodiscard]] std::optional<CalendarRef> chosen() const;
    [[nodiscard]] QString calendarName(const CalendarRef &cal) const;
    // The read-back's lines as shown (title, when, place when there is one, engine line); none
    // without a reading.
    [[nodiscard]] QStringList readBackLines() const;
    [[nodiscard]] QString engineLine() const;
    [[nodiscard]] Occurrence preview(const ParsedEvent &p) const;

    [[nodiscard]] GrowingText *field() const { return m_field; }
    [[nodiscard]] SheetButton *addButton() const { return m_add; }
    [[nodiscard]] SheetButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] SheetButton *moreButton() const { return m_more; }
    [[nodiscard]] TesselMenu *calendarMenu() const { return m_menu; }
    [[nodiscard]] MenuFace *calendarFace() const { return m_face; }
    [[nodiscard]] DayPreview *dayPreview() const { return m_preview; }
    [[nodiscard]] NewEventLists *lists() const { return m_lists; }
    [[nodiscard]] QMessageBox *discardDialog() const { return m_discard; }
    [[nodiscard]] AddEventSheet *moreSheet() const { return m_moreSheet; }
    [[nodiscard]] QTimer *pause() { return &m_pause; }

    void setText(const QString &text);
    void setTarget(const CalendarRef &cal);
    // The toolbar's buttons and the lists' actions.
    void cancel();
    void add();
    void openMore();
    void saveDraft();
    void applyTemplate(int index);
    void restoreDraft(const QString &draft);
    void deleteDraft(const QString &draft);
    void deleteTemplate(int index);

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void textChanged();
    void read();
    void ask(qint64 generation, const QString &trimmed);
    void loadOthers();
    void refresh();
    void refreshLists();
    void dropRestoredDraft();
    void closeMore();

    CalendarStore &m_store;
    QDateTime m_day;
    std::optional<CalendarRef> m_calendar;
    std::function<void()> m_onDone;
    QString m_initialText;

    std::optional<ParsedEvent> m_parsed;
    bool m_reading = false;
    std::optional<QList<Occurrence>> m_others;
    QList<EventTemplate> m_templates;
    QStringList m_drafts;
    bool m_savedInMore = false;
    std::optional<CalendarRef> m_target;
    std::optional<QString> m_failure;
    std::optional<QString> m_held;
    std::optional<QString> m_pinned;
    std::optional<QString> m_restoredDraft;
    bool m_appeared = false;
    bool m_cleaning = false;

    qint64 m_generation = 0;
    QDateTime m_readAt;
    QTimer m_pause;
    std::optional<std::pair<qint64, qint64>> m_othersKey;
    qint64 m_othersGeneration = 0;

    QVBoxLayout *m_column = nullptr;
    GrowingText *m_field = nullptr;
    SheetSurface *m_readRule = nullptr;
    QWidget *m_readBack = nullptr;
    ThemeLabel *m_title = nullptr;
    ThemeLabel *m_when = nullptr;
    QWidget *m_placeRow = nullptr;
    ThemeLabel *m_place = nullptr;
    QWidget *m_engineRow = nullptr;
    SheetSymbol *m_engineSymbol = nullptr;
    SheetSymbol *m_aiSymbol = nullptr;
    ThemeLabel *m_engine = nullptr;
    MenuFace *m_face = nullptr;
    TesselMenu *m_menu = nullptr;
    SheetButton *m_more = nullptr;
    SheetButton *m_add = nullptr;
    SheetButton *m_cancel = nullptr;
    DayPreview *m_preview = nullptr;
    ThemeLabel *m_failureLine = nullptr;
    QWidget *m_heldRow = nullptr;
    ThemeLabel *m_heldLine = nullptr;
    NewEventLists *m_lists = nullptr;
    QPointer<QMessageBox> m_discard;
    QPointer<AddEventSheet> m_moreSheet;
    QPointer<QWidget> m_moreFrame;
};

} // namespace tessel::calendar
