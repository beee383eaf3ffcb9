#pragma once

#include "calendar/entry/EventTemplate.h"
#include "calendar/model/CalendarRef.h"
#include "calendar/model/ParsedEvent.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace tessel::calendar {

class CalendarStore;
class ThemeLabel;
class EntryTemplateRow;
class ThemedShape;

// The small typed new-event panel: one field for an event in plain words, read on this computer at
// every keystroke (never by the web service), a read-back of what Return would add and where, the
// saved templates as one-click starting points, and Return to add with an Undo notice; a refused add
// is said under it while the read-back still names the calendar it was refused for. Escape in
// the field calls `onClose` and goes no further; every successful add calls `onAdded`, then
// `onClose`. Shown in the window's sidebar for its focused day and inside the quick-entry window
// for today. The notice is shown through the function its host hands in (the window's shared
// notice). Owned by its host; main thread.
class QuickEntryPanel : public QWidget
{
    Q_OBJECT
public:
    using NoticeShow = std::function<void(const QString &text, std::function<void()> undo)>;

    static constexpr const char *prompt = "Lunch with Mirel Friday at 1pm";
    static constexpr const char *hint = "Type it in your own words. Return adds it, Esc closes.";
    static constexpr const char *templatesHeading = "Templates";
    static constexpr const char *noCalendar = "No calendar to add to";
    static constexpr const char *keysTail = " · Return to add · Esc to close";
    static constexpr const char *untitled = "New event";
    static constexpr const char *fieldName = "New event, in your own words";

    QuickEntryPanel(CalendarStore &store, const QDateTime &day, std::function<void()> onClose,
                    std::function<void()> onAdded = {}, QWidget *parent = nullptr);

    void setNotice(NoticeShow notice) { m_notice = std::move(notice); }

    [[nodiscard]] QDateTime day() const { return m_day; }
    [[nodiscard]] QLineEdit *field() const { return m_field; }
    [[nodiscard]] std::optional<ParsedEvent> parsed() const { return m_parsed; }
    [[nodiscard]] std::optional<QString> failure() const { return m_failure; }
    [[nodiscard]] QList<EventTemplate> templates() const { return m_templates; }
    [[nodiscard]] QList<EntryTemplateRow *> templateRows() const { return m_rows; }
    // The calendar an add writes to now: while a reading is shown, the one its read-back names.
    [[nodiscard]] std::optional<CalendarRef> target() const;
    // What is on show under the field: the read-back's lines (empty without one), whether the hint and
    // templates show, and the read-back dot's colour.
    [[nodiscard]] QStringList readBackLines() const;
    [[nodiscard]] bool templatesShown() const;
    [[nodiscard]] QColor readBackDot() const;
    // The time text of a template row on the panel's day.
    [[nodiscard]] QString templateTime(const EventTemplate &t) const;

    // Return in the field.
    void add();
    // Clicking a template's row; its context menu's "Delete Template".
    void pickTemplate(const EventTemplate &t);
    void deleteTemplate(const QString &id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void inkField();
    void read();
    void refresh();
    void rebuildTemplates();
    // The calendar for a new reading: the picked template's, else the store's preferred one.
    [[nodiscard]] std::optional<CalendarRef> pickTarget() const;
    [[nodiscard]] std::optional<CalendarRef> templateCalendar(const EventTemplate &t,
                                                              bool writableOnly) const;

    CalendarStore &m_store;
    QDateTime m_day;
    std::function<void()> m_onClose;
    std::function<void()> m_onAdded;
    NoticeShow m_notice;

    std::optional<ParsedEvent> m_parsed;
    std::optional<QString> m_pinned;
    QList<EventTemplate> m_templates;
    std::optional<QString> m_failure;
    // The calendar the refused add was for (none when there was none to add to): the refusal shows
    // while the read-back names it.
    std::optional<CalendarRef> m_failedAt;
    std::optional<EventTemplate> m_parsedTemplate;
    // Picked with the reading and named in its read-back; kept until the next reading, so a change
    // of the store's calendars meanwhile never sends the add somewhere the read-back did not say.
    std::optional<CalendarRef> m_target;

    QVBoxLayout *m_column = nullptr;
    QLineEdit *m_field = nullptr;
    ThemedShape *m_readBack = nullptr;
    ThemedShape *m_dot = nullptr;
    ThemeLabel *m_title = nullptr;
    ThemeLabel *m_when = nullptr;
    ThemeLabel *m_place = nullptr;
    ThemeLabel *m_where = nullptr;
    ThemeLabel *m_hint = nullptr;
    ThemedShape *m_templatesBox = nullptr;
    QVBoxLayout *m_templatesColumn = nullptr;
    QList<EntryTemplateRow *> m_rows;
    ThemeLabel *m_failureLine = nullptr;
};

} // namespace tessel::calendar
