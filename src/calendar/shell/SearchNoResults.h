#pragma once

#include "calendar/shell/SearchScope.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace tessel::calendar {

class ChromeButton;
class ChromeText;

// What the search sheet shows when the chosen scope finds nothing: a magnifying glass, "No Results",
// "Nothing in <the scope's noun> matches “<query>”." and, when another scope finds something, a button
// "Search <scope>: <n> match(es)" that switches to it. Owned by the search view; main thread.
class SearchNoResults : public QWidget
{
    Q_OBJECT
public:
    explicit SearchNoResults(std::function<void(SearchScope)> onSuggest, QWidget *parent = nullptr);

    // The sentence for `scope` and `query` (spaces and tabs trimmed), and the suggestion if any.
    void show(SearchScope scope, const QString &query, std::optional<SearchScope> suggestion,
              int suggestionCount);

    [[nodiscard]] QString sentence() const;
    // The suggestion button, hidden when nothing is suggested.
    [[nodiscard]] ChromeButton *suggestionButton() const { return m_suggest; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(SearchScope)> m_onSuggest;
    std::optional<SearchScope> m_suggestion;
    ChromeText *m_title;
    ChromeText *m_sentence;
    ChromeButton *m_suggest;
};

} // namespace tessel::calendar
