#pragma once

#include <QPointer>
#include <QScrollArea>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessel::calendar {

class CalendarSource;

// The Calendars page: every calendar of the store grouped by account, each with its colour, title,
// a lock when read-only and a check box that shows or hides it; a header counts the shown calendars
// and shows or hides them all. It keeps no state of its own: it reads the store and writes only the
// store's hidden set. Rebuilt when the calendars change, restated when the hidden set changes,
// recoloured at the next paint after a theme or palette switch. Main thread.
class CalendarsView : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int maxColumnWidth = 560;
    static constexpr const char *otherAccount = "Other";
    static constexpr const char *footnote =
        "Add or remove calendars in your calendar sync settings. New calendars appear here on their own.";

    explicit CalendarsView(CalendarSource *store, QWidget *parent = nullptr);

    // The header's count text, e.g. "3 of 5 shown".
    [[nodiscard]] QString countText() const;
    // "Show all" when a calendar is hidden, else "Hide all".
    [[nodiscard]] QString buttonTitle() const;
    // Account titles as the sections show them, in order.
    [[nodiscard]] QStringList sectionTitles() const;

    // The show-all or hide-all button's action.
    void toggleAll();
    // A row's check box action: shows or hides one calendar.
    void setShown(const QString &calendarId, bool shown);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void refreshState();
    void restyle();

    QPointer<CalendarSource> m_store;
    QWidget *m_page = nullptr;
    QVBoxLayout *m_sections = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_button = nullptr;
    QLabel *m_footnote = nullptr;
    QString m_styledTheme;
    bool m_styledDark = false;
    bool m_styled = false;
};

} // namespace tessel::calendar
