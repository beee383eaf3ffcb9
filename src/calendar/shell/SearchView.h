#pragma once

#include "calendar/shell/SearchRules.h"
#include "calendar/shell/SearchScope.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QProgressBar;

namespace tessel::calendar {

class CalendarStore;
class ChromeButton;
class ChromeText;
class SearchChips;
class SearchField;
class SearchNoResults;
class SearchResultList;
class SearchState;

// The window's full event search, a sheet titled "Search" with "Done": a field, the scope chips with
// live counts (shown with the results they count), and below them a progress mark until the year of
// events has loaded (and while a search that has nothing to show yet runs), the hint, the results by
// day, or "No Results" with a suggested scope once the search for the query has ended. When it first shows it
// fills the field with the initial text, takes the keyboard focus and asks the store for its corpus; results
// for the initial text land as soon as the corpus has come. A picked result goes to `onPick`; the view does
// not close itself. The matching rules are `SearchRules`' (forwarded here under the design's names).
// Shown by the home view through the window's sheet host; main thread.
class SearchView : public QWidget
{
    Q_OBJECT
public:
    using Pick = std::function<void(const Occurrence &)>;
    static constexpr const char *title = "Search";
    static constexpr QSize preferredSize{600, 720};

    SearchView(CalendarStore &store, const QString &initial, Pick onPick, QWidget *parent = nullptr);
    ~SearchView() override;

    // Opens a search sheet over `window`'s sheet host (Ctrl+W and "Done" close it); null without a host.
    static SearchView *present(QWidget *window, CalendarStore &store, const QString &initial, Pick onPick);

    [[nodiscard]] static QStringList words(const QString &query) { return SearchRules::words(query); }
    [[nodiscard]] static QString fold(const QString &text) { return SearchRules::fold(text); }
    [[nodiscard]] static bool matches(const Occurrence &occurrence, const QStringList &words,
                                      SearchScope scope)
    {
        return SearchRules::matches(occurrence, words, scope);
    }

    [[nodiscard]] SearchState &state() const { return *m_state; }
    [[nodiscard]] std::optional<QString> matchedPerson(const Occurrence &occurrence) const;
    [[nodiscard]] SearchField *field() const { return m_field; }
    [[nodiscard]] SearchChips *chips() const { return m_chips; }
    [[nodiscard]] SearchResultList *results() const { return m_list; }
    [[nodiscard]] SearchNoResults *noResults() const { return m_noResults; }
    [[nodiscard]] ChromeText *hint() const { return m_hint; }
    [[nodiscard]] QProgressBar *progress() const { return m_progress; }
    [[nodiscard]] ChromeButton *doneButton() const { return m_done; }
    // What the content shows now: "progress", "hint", "results" or "noResults".
    [[nodiscard]] QString showing() const;
    // Closes the sheet: the host's dismissal when presented, else it hides.
    void dismiss();

    [[nodiscard]] QSize sizeHint() const override { return preferredSize; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void start();
    void render();

    CalendarStore &m_store;
    QString m_initial;
    Pick m_onPick;
    SearchState *m_state;
    bool m_started = false;
    SearchField *m_field;
    SearchChips *m_chips;
    ChromeButton *m_done;
    QWidget *m_progressBox;
    QProgressBar *m_progress;
    QWidget *m_hintBox;
    ChromeText *m_hint;
    SearchResultList *m_list;
    SearchNoResults *m_noResults;
    QList<SearchDay> m_shownDays;
    QString m_shownKey;
};

} // namespace tessel::calendar
