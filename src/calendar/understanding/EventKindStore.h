#pragma once

#include "calendar/model/Occurrence.h"
#include "calendar/understanding/EventKind.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <optional>

namespace tessel {
class NimbrelAI;
}

namespace tessel::calendar {

// The one place that says what kind an occurrence is: the rules' kind when they are sure, else a
// language model's accepted answer for its event, else the rules' guess. After each load the calendar
// store hands it the occurrences near now (`resolve`); it asks the model once per unsure event, one
// question at a time, and keeps accepted answers under "event.kind.v1" in the standard defaults (the
// 400 newest), so a relaunch does not ask again. Lives on the main thread for the whole process.
class EventKindStore : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *cacheKey = "event.kind.v1";
    static constexpr int storedLimit = 400;

    [[nodiscard]] static EventKindStore &shared();

    // The kind of an occurrence; runs the rules on every call and never fails.
    [[nodiscard]] EventKind kind(const Occurrence &occurrence) const;
    // Walks the list in order and asks `ai` about each unsure event it neither knows nor asked about
    // since launch, waiting for each answer before the next; stores the answers when the walk ends
    // (also for an empty list).
    void resolve(const QList<Occurrence> &occurrences, const NimbrelAI &ai);
    // How many walks were started.
    [[nodiscard]] int resolveCalls() const { return m_resolveCalls; }
    // The accepted answers by event id, and the events asked about since launch.
    [[nodiscard]] const QHash<QString, EventKind> &byEvent() const { return m_byEvent; }
    [[nodiscard]] const QSet<QString> &asked() const { return m_asked; }
    // Reads the stored answers again and forgets what was asked (a new launch, for tests).
    void reload();
    // Tests answer every occurrence with one kind; none restores the store's own answer.
    void setKindForTesting(std::optional<EventKind> kind) { m_kindForTesting = kind; }

signals:
    // A model answer changed the kind of an event: views that show kinds draw again.
    void kindsChanged();

private:
    struct Walk;
    using QObject::QObject;
    void step(const std::shared_ptr<Walk> &walk);
    void save() const;

    QHash<QString, EventKind> m_byEvent;
    QStringList m_order; // the ids of `m_byEvent`, oldest answer first
    QSet<QString> m_asked;
    int m_resolveCalls = 0;
    std::optional<EventKind> m_kindForTesting;
};

} // namespace tessel::calendar
