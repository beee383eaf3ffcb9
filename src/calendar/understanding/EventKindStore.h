#pragma once

#include "calendar/model/Occurrence.h"
#include "calendar/understanding/EventKind.h"

#include <QList>
#include <QObject>

#include <optional>

namespace tessel::calendar {

// The application-wide cache of event kinds, on the main thread. Minimal for now: `resolve` does
// nothing and only counts its calls, and every occurrence is a meeting, until event understanding
// is built.
class EventKindStore : public QObject
{
    Q_OBJECT
public:
    [[nodiscard]] static EventKindStore &shared();
    // Works out the kinds of the occurrences that have none yet; an empty list does nothing.
    void resolve(const QList<Occurrence> &occurrences);
    [[nodiscard]] int resolveCalls() const { return m_resolveCalls; }
    // The kind of an occurrence; never fails.
    [[nodiscard]] EventKind kind(const Occurrence &occurrence) const;
    // Tests answer every occurrence with one kind; none restores the store's own answer.
    void setKindForTesting(std::optional<EventKind> kind) { m_kindForTesting = kind; }

private:
    using QObject::QObject;
    int m_resolveCalls = 0;
    std::optional<EventKind> m_kindForTesting;
};

} // namespace tessel::calendar
