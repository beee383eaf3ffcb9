#pragma once

#include "calendar/assistant/AddressSuggestion.h"
#include "calendar/model/EventRecord.h"
#include "calendar/model/Occurrence.h"
#include "platform/PositionSource.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tessel {
class NimbrelAI;
}

namespace tessel::calendar {

class CalendarStore;

// The assistant's memory of addresses, on the main thread: one result per place (by its place key),
// the suggestions the user turned down per event and place, and the place text each event had before
// an address was written into it, so the change can be undone. It runs the lookups for vague places
// and, after each calendar load, at most once an hour, an auto-fill pass over the next fourteen days
// that writes only sure results (from the event's own text, or a one-of-a-kind place) into the user's
// own events without guests, through the calendar writer.
//
// What it needs of the calendar store, which sits above it, it reaches through `Calendar`, which the
// store installs as it is made. `shared()` serves the program; tests and benchmarks make their own.
class AddressSuggestStore : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *cacheKey = "tiveris.address.v1";
    static constexpr const char *dismissedKey = "tiveris.address.dismissed";
    static constexpr const char *appliedKey = "tiveris.address.applied";
    // The switch that lets the assistant fill in addresses on the person's own events by itself.
    static constexpr const char *autoKey = "tiveris.address.auto";
    static constexpr double autoBar = 0.99;
    static constexpr double retryAfter = 259200;      // 3 days
    static constexpr double pickFixAt = 817617600;    // 2026-11-29 04:00 UTC, seconds since 2001
    static constexpr double primaryFixAt = 817664400; // 2026-11-29 17:00 UTC
    static constexpr double passEvery = 3600;
    static constexpr double passAhead = 1209600; // 14 days
    static constexpr int passLookups = 25;
    static constexpr int dismissedLimit = 500;

    // The stored Boolean under `autoKey`; true when it is unset or holds anything else.
    [[nodiscard]] static bool autoOn();

    // One pass's occurrences and the event behind each, read together off the main thread, so that
    // the pass never asks the calendar store once per occurrence.
    struct Items
    {
        QList<Occurrence> occurrences;
        // The event of one of `occurrences`; none when there is none (a row the account feed put in).
        std::function<std::optional<EventRecord>(const Occurrence &)> events;
    };
    // The calendar store's pieces a pass uses; the calendar store installs them.
    struct Calendar
    {
        std::function<QObject *(CalendarStore &)> object;
        std::function<bool(CalendarStore &)> fullAccess;
        std::function<void(CalendarStore &, const QDateTime &, const QDateTime &, std::function<void(Items)>)>
            items;
        // Writes the address through the calendar writer; true when it went in.
        std::function<bool(CalendarStore &, const Occurrence &, const std::optional<EventRecord> &,
                           const QString &, std::optional<double>, std::optional<double>)>
            write;
    };
    static void setCalendar(Calendar calendar);

    [[nodiscard]] static AddressSuggestStore &shared();
    explicit AddressSuggestStore(QObject *parent = nullptr);

    // Reads the three stored values again and forgets the running state (a new launch).
    void reload();

    [[nodiscard]] const QHash<QString, AddressSuggest::Suggestion> &byPlace() const { return m_byPlace; }
    [[nodiscard]] const QSet<QString> &dismissed() const { return m_dismissed; }
    [[nodiscard]] const QHash<QString, QString> &applied() const { return m_applied; }
    [[nodiscard]] const QSet<QString> &inFlight() const { return m_inFlight; }
    [[nodiscard]] double lastAutoPass() const { return m_lastAutoPass; }
    // The event id, "|" and the place key.
    [[nodiscard]] static QString dismissalKey(const Occurrence &occurrence);

    // The found result worth showing for a vague place that the user has not turned down.
    [[nodiscard]] std::optional<AddressSuggest::Suggestion> suggestion(const Occurrence &occurrence) const;
    // One lookup for the occurrence's place; `done` hears whether a place search ran.
    void load(const Occurrence &occurrence, std::function<void(bool)> done = {});
    // One auto-fill pass; `done` runs when it ends (also when it does nothing).
    void autoFill(CalendarStore &store, std::function<void()> done = {});
    [[nodiscard]] int autoFillCalls() const { return m_autoFillCalls; }

    void markApplied(const QString &eventID, const QString &original);
    void dismiss(const Occurrence &occurrence);
    void clearApplied(const QString &eventID);

    // The AI client the lookups ask (the shared one when none is given), and where the user is
    // (the travel mode's position when none is given).
    void setClient(const NimbrelAI *client) { m_client = client; }
    void setHere(std::function<std::optional<GeoLocation>()> here) { m_here = std::move(here); }

signals:
    // A stored result, a dismissal or an applied record changed.
    void changed();

private:
    struct Pass;
    void step(const std::shared_ptr<Pass> &pass);
    void write(const std::shared_ptr<Pass> &pass, const Occurrence &occurrence,
               const std::optional<EventRecord> &event, const AddressSuggest::Suggestion &result);
    void finish(const QString &key, const AddressSuggest::Suggestion &result, std::function<void(bool)> done);
    [[nodiscard]] std::optional<GeoLocation> here() const;
    [[nodiscard]] static double now();
    void saveByPlace() const;
    void saveDismissed() const;
    void saveApplied() const;

    QHash<QString, AddressSuggest::Suggestion> m_byPlace;
    QSet<QString> m_dismissed;
    QStringList m_dismissedOrder; // oldest first
    QHash<QString, QString> m_applied;
    QSet<QString> m_inFlight;
    double m_lastAutoPass = 0;
    int m_autoFillCalls = 0;
    const NimbrelAI *m_client = nullptr;
    std::function<std::optional<GeoLocation>()> m_here;
};

} // namespace tessel::calendar
