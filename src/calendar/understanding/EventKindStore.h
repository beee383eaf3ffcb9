#pragma once

#include "calendar/model/Occurrence.h"

#include <QList>
#include <QObject>

namespace tessel::calendar {

// The application-wide cache of event kinds, on the main thread. Minimal for now: `resolve` does
// nothing and only counts its calls, until event understanding is built.
class EventKindStore : public QObject
{
    Q_OBJECT
public:
    [[nodiscard]] static EventKindStore &shared();
    // Works out the kinds of the occurrences that have none yet; an empty list does nothing.
    void resolve(const QList<Occurrence> &occurrences);
    [[nodiscard]] int resolveCalls() const { return m_resolveCalls; }

private:
    using QObject::QObject;
    int m_resolveCalls = 0;
};

} // namespace tessel::calendar
