/*
 * Carries each change of query, scope or corpus through to a new set of results. Query and scope
 * changes go through `request`, which waits, while a new corpus goes straight to `refresh`; both
 * end in `land`, which alone writes the days and counts. Running numbers for loads, requests and
 * refreshes let late answers be recognised and ignored instead of being cancelled.
 */
#include "calendar/shell/SearchState.h"

#include "calendar/shell/ShellDelay.h"
#include "calendar/store/CalendarStore.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Clock.h"
#include "platform/WorkerPool.h"

#include <QCoreApplication>

namespace tessel::calendar {

SearchState::SearchState(QObject *parent)
    : QObject(parent), m_scope(SearchScope::saved()),
      m_corpus(std::make_shared<const SearchRules::Prepared>(OccurrenceList()))
{
}

SearchState::~SearchState() = default;

const OccurrenceList &SearchState::corpus() const
{
    // The constructor stores an empty prepared corpus, so this pointer can be followed before
    // anything has loaded.
    return m_corpus->corpus();
}

std::optional<SearchScope> SearchState::suggestion() const
{
    if (words().isEmpty()) return std::nullopt;
    return SearchRules::suggestion(m_scope, m_counts);
}

bool SearchState::searching() const
{
    if (words().isEmpty()) return false;
    // Before the first outcome lands `m_answered` is empty, which compares unequal to any pair, so
    // the search counts as under way.
    return !m_ready || m_answered != std::make_pair(m_query, m_scope.value());
}

std::optional<QString> SearchState::matchedPerson(const Occurrence &occurrence) const
{
    return SearchRules::matchedPerson(occurrence, m_query, m_scope);
}

void SearchState::setQuery(const QString &query)
{
    if (m_query == query) return;
    m_query = query;
    emit queryChanged();
    request();
}

void SearchState::setScope(SearchScope scope)
{
    if (m_scope == scope.value()) return;
    m_scope = scope;
    emit scopeChanged();
    request();
}

void SearchState::pickScope(SearchScope scope)
{
    setScope(scope);
    // Saved even when the scope was already selected, where `setScope` returns early.
    SearchScope::setSaved(scope);
    Usage::record(Usage::Feature::searchScope);
}

void SearchState::load(CalendarStore &store)
{
    m_store = &store;
    const QPointer<SearchState> self(this);
    const qint64 load = ++m_loads;
    store.searchCorpus([self, load](OccurrenceList corpus) {
        // A second `load` or a `setCorpus` in the meantime has raised `m_loads`, so the older
        // answer stops here and cannot replace the newer corpus.
        if (!self || load != self->m_loads) return;
        self->m_corpus = std::make_shared<const SearchRules::Prepared>(std::move(corpus));
        if (!self->m_ready) {
            self->m_ready = true;
            emit self->readyChanged();
        }
        self->refresh();
    });
}

void SearchState::setCorpus(const QList<Occurrence> &corpus, bool showDeclined)
{
    m_store = nullptr;
    ++m_loads;
    m_fixedDeclined = showDeclined;
    m_corpus = std::make_shared<const SearchRules::Prepared>(corpus);
    if (!m_ready) {
        m_ready = true;
        emit readyChanged();
    }
    refresh();
}

bool SearchState::showDeclined() const
{
    return m_store ? m_store->showDeclined() : m_fixedDeclined;
}

void SearchState::request()
{
    // Earlier timers still fire but find a higher number. Three letters typed within 120 ms make
    // requests 1, 2 and 3, and only the third refreshes.
    const qint64 request = ++m_requests;
    ShellDelay::after(waitMs, this, [this, request] {
        if (request == m_requests) refresh();
    });
}

void SearchState::refresh()
{
    // A query typed before the corpus arrives is not lost: its arrival calls `refresh` again,
    // which reads the query then current.
    if (!m_ready) return;
    const qint64 sequence = ++m_sequence;
    // The worker gets its own copies and shares ownership of the corpus, so replacing `m_corpus`
    // meanwhile neither changes nor frees what it reads.
    const std::shared_ptr<const SearchRules::Prepared> corpus = m_corpus;
    const QString query = m_query;
    const SearchScope scope = m_scope;
    const bool declined = showDeclined();
    const QPointer<SearchState> self(this);
    ++m_running;
    ++m_started;
    WorkerPool::compute().start([self, sequence, corpus, query, scope, declined] {
        const SearchRules::Outcome outcome =
            SearchRules::compute(*corpus, query, scope, declined, Clock::now(), QTimeZone::systemTimeZone());
        // Posted to the application object, which lives on the main thread, so that `self` is
        // tested there and not on the worker, where the state could vanish between test and use.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, sequence, query, scope, outcome] {
                if (self) self->land(sequence, query, scope, outcome);
            },
            Qt::QueuedConnection);
    });
}

void SearchState::land(qint64 sequence, const QString &query, SearchScope scope,
                       const SearchRules::Outcome &outcome)
{
    // Lowered before the outcome can be dropped, since `waitForRefreshes` would otherwise never
    // see zero.
    --m_running;
    // A result for a query or scope that has changed since, or older than one already shown, is dropped.
    if (query != m_query || scope != m_scope.value() || sequence < m_landed) {
        ++m_dropped;
        return;
    }
    // If refresh 5 lands before 4 for the same query, as after a corpus change, this becomes 5 and
    // 4 is then dropped.
    m_landed = sequence;
    m_answered = std::make_pair(query, scope.value());
    m_days = outcome.days;
    m_counts = outcome.counts;
    emit resultsChanged();
}

void SearchState::waitForRefreshes()
{
    while (m_running > 0) {
        // Finished workers have only queued their outcomes; processing events runs `land`, which
        // lowers `m_running`. Both steps are needed for the loop to end.
        WorkerPool::compute().waitForDone();
        QCoreApplication::processEvents();
    }
}

} // namespace tessel::calendar
