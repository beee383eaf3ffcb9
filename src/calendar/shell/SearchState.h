#pragma once

#include "calendar/shell/SearchRules.h"
#include "calendar/shell/SearchScope.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace tessel::calendar {

class CalendarStore;

// What the search sheet knows: the query, the scope, the corpus (the events of a year around today,
// asked of the store once), whether it has arrived, and the results by day with the counts per scope.
// Every change of query or scope asks for a refresh 0.12 s later (a newer change cancels the waiting
// one); a refresh runs the search, grouping and counts on a worker of our compute pool over shared
// read-only copies, and its outcome lands on the main thread only while the query and scope it answers
// are still current and no later refresh has landed. `days` and `counts` change together; until an
// outcome for the current query and scope has landed, the search is still on its way (`searching`).
// Owned by the search view; main thread.
class SearchState : public QObject
{
    Q_OBJECT
public:
    static constexpr int waitMs = 120;

    explicit SearchState(QObject *parent = nullptr);
    ~SearchState() override;

    [[nodiscard]] QString query() const { return m_query; }
    [[nodiscard]] SearchScope scope() const { return m_scope; }
    [[nodiscard]] bool ready() const { return m_ready; }
    [[nodiscard]] const OccurrenceList &corpus() const;
    [[nodiscard]] const QList<SearchDay> &days() const { return m_days; }
    [[nodiscard]] const SearchRules::Counts &counts() const { return m_counts; }
    // The query's words (none below two characters).
    [[nodiscard]] QStringList words() const { return SearchRules::words(m_query); }
    [[nodiscard]] std::optional<SearchScope> suggestion() const;
    // Whether the query has words whose search has not ended yet: the corpus is still loading, or the
    // outcome for this query and scope is waiting, running or not landed. `days` then answers an
    // earlier query, or none.
    [[nodiscard]] bool searching() const;
    [[nodiscard]] std::optional<QString> matchedPerson(const Occurrence &occurrence) const;

    void setQuery(const QString &query);
    void setScope(SearchScope scope);
    // A chip or the suggestion: selects the scope, saves it for the next sheet and bar, counts the use.
    void pickScope(SearchScope scope);

    // Asks the store for the corpus; on its arrival the state is ready and refreshes at once.
    void load(CalendarStore &store);
    // Hands a corpus in directly (tests, benches): ready, then a refresh at once; a load still on its
    // way is dropped.
    void setCorpus(const QList<Occurrence> &corpus, bool showDeclined);
    // Recomputes the results off the main thread; nothing while not ready.
    void refresh();
    // Refreshes started and outcomes dropped as stale, for tests.
    [[nodiscard]] int refreshesStarted() const { return m_started; }
    [[nodiscard]] int outcomesDropped() const { return m_dropped; }
    // Blocks until every refresh running now has finished and its outcome has been handled (tests,
    // benches).
    void waitForRefreshes();

signals:
    void queryChanged();
    void scopeChanged();
    void readyChanged();
    void resultsChanged();

private:
    void request();
    void land(qint64 sequence, const QString &query, SearchScope scope, const SearchRules::Outcome &outcome);
    [[nodiscard]] bool showDeclined() const;

    QString m_query;
    SearchScope m_scope;
    std::shared_ptr<const SearchRules::Prepared> m_corpus;
    bool m_ready = false;
    QList<SearchDay> m_days;
    SearchRules::Counts m_counts;
    QPointer<CalendarStore> m_store;
    bool m_fixedDeclined = false;
    qint64 m_loads = 0;
    qint64 m_requests = 0;
    qint64 m_sequence = 0;
    qint64 m_landed = 0;
    // The query and scope the landed outcome answers; none before the first.
    std::optional<std::pair<QString, SearchScope::Value>> m_answered;
    int m_running = 0;
    int m_started = 0;
    int m_dropped = 0;
};

} // namespace tessel::calendar
