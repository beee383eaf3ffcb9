#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;

namespace tessel::calendar {

class AccessButton;
class AccessFolder;
class CalendarStore;

// The full-window screen that stands in for the agenda while the calendar window cannot show events:
// one of six states, each a title, a paragraph, optional numbered steps, one button that does the one
// thing that can fix it and an optional footnote. The states about the calendar folder also show
// where it is (its path, to select or copy); "Open Calendar Folder" says so below the button when
// nothing on this computer opened the folder, and "Show my calendars" says there why the folder could
// not be made (the disk is full). In preview (the settings list, or
// "-accessScreen") the button only closes the preview. Made by the root view (or a preview host) for
// one state; reads and drives the window's store; main thread.
class AccessView : public QScrollArea
{
    Q_OBJECT
public:
    enum class State { ask, denied, restricted, writeOnly, noCalendars, allHidden };

    static constexpr int columnWidth = 520;
    static constexpr int sidePadding = 24;
    static constexpr int bottomPadding = 32;
    static constexpr int itemSpacing = 20;
    static constexpr int topSpace = 40;
    static constexpr int buttonSpace = 12;
    static constexpr qreal titleSize = 38;

    // Every state in order; the raw value (also its id); the state of a raw value (exact text only).
    [[nodiscard]] static const QList<State> &allCases();
    [[nodiscard]] static QString text(State state);
    [[nodiscard]] static std::optional<State> fromText(const QString &raw);
    // The short title of the settings list.
    [[nodiscard]] static QString label(State state);
    [[nodiscard]] static QString title(State state);
    [[nodiscard]] static QString paragraph(State state);
    [[nodiscard]] static QStringList steps(State state);
    [[nodiscard]] static QString buttonTitle(State state);
    [[nodiscard]] static std::optional<QString> footnote(State state, bool isPreview);
    // Whether the screen shows the calendar folder's place: the states about the folder.
    [[nodiscard]] static bool showsFolder(State state);
    // What "Open Calendar Folder" says when nothing opened the folder.
    static constexpr const char *openFailedSentence =
        "No file manager opened the calendar folder. Copy its path above and open it in the program "
        "you use for files, or in a terminal.";

    AccessView(State state, bool isPreview, CalendarStore *store, QWidget *parent = nullptr);

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] bool isPreview() const { return m_isPreview; }
    [[nodiscard]] bool asking() const { return m_asking; }
    // What closes a preview.
    void setDismiss(std::function<void()> dismiss) { m_dismiss = std::move(dismiss); }
    [[nodiscard]] AccessButton *button() const { return m_button; }
    // The folder's card, or null where the state shows none.
    [[nodiscard]] AccessFolder *folder() const { return m_folder; }
    // The line under the button that says why its last press did nothing: the folder did not open, or
    // could not be made. Hidden until then.
    [[nodiscard]] QLabel *failureLine() const { return m_failure; }
    // The texts as shown, top to bottom (title, paragraph, steps, button, the line that says why the
    // button did nothing, footnote).
    [[nodiscard]] QStringList shownTexts() const;
    // The column's width now.
    [[nodiscard]] int columnShownWidth() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void act();
    void openFolder();
    void applyColors();

    State m_state;
    bool m_isPreview;
    QPointer<CalendarStore> m_store;
    std::function<void()> m_dismiss;
    bool m_asking = false;
    QWidget *m_column = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_paragraph = nullptr;
    QLabel *m_footnote = nullptr;
    QWidget *m_steps = nullptr;
    AccessFolder *m_folder = nullptr;
    AccessButton *m_button = nullptr;
    QLabel *m_failure = nullptr;
    bool m_opening = false;
};

} // namespace tessel::calendar
