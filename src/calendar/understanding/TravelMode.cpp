/*
 * Tells how an event is reached, answering at once from what is known and looking up distances in
 * the background. An unknown place goes from kind to enqueue, and a zero timer then starts pump,
 * which geocodes one place and stores its distance in m_resolved. kindsChanged prompts views to
 * ask again, and after a pause pump takes the next place. m_running covers both the request and
 * the pause, while m_generation makes callbacks begun before a reset do nothing.
 */
#include "calendar/understanding/TravelMode.h"

#include "calendar/understanding/EventKinds.h"
#include "platform/Defaults.h"
#include "platform/GeoDistance.h"
#include "platform/Places.h"
#include "platform/PositionSource.h"
#include "platform/WebCall.h"

#include <QNetworkAccessManager>
#include <QTimer>

namespace tessel::calendar {

namespace {
// A lookup may take this long before it counts as failed.
constexpr int travelLookupMs = 15000;

bool travelHolds(const QString &text, std::initializer_list<const char *> markers)
{
    // The search is case-sensitive, so the text must hold the markers in lower case as they are
    // written.
    for (const char *marker : markers)
        if (text.contains(QLatin1String(marker))) return true;
    return false;
}
} // namespace

TravelMode::TravelMode() : m_manager(WebCall::makeManager(this)) {}

TravelMode &TravelMode::shared()
{
    // Created on first use and never deleted, so no destructor runs for it at exit.
    static TravelMode *mode = new TravelMode;
    return *mode;
}

void TravelMode::setPositionSource(std::shared_ptr<PositionSource> source)
{
    m_position = std::move(source);
}

void TravelMode::reset()
{
    m_resolved.clear();
    m_queue.clear();
    m_running = false;
    m_pumpQueued = false;
    // Results and pauses still under way carry the old number and return early, so they can
    // neither refill the table nor clear m_running for a newer lookup. Kinds set for tests and the
    // position source stay.
    ++m_generation;
}

std::optional<TravelMode::Kind> TravelMode::kind(const Occurrence &occurrence)
{
    // The order decides: a kind set by id wins, then a call marker in the text, and only then the
    // location. An event with both a meeting link and a street address is therefore a call.
    if (const auto it = m_kinds.constFind(occurrence.id); it != m_kinds.cend()) return *it;
    for (const QString &marker : EventKinds::callMarkers())
        if (occurrence.haystack.contains(marker)) return Kind::call;
    if (!occurrence.location) return std::nullopt;
    const QString place = occurrence.location->trimmed();
    if (place.size() <= 3) return std::nullopt;
    if (place.toLower().startsWith(QLatin1String("http"))) return std::nullopt;
    if (EventKinds::isVirtualPlace(place)) return Kind::call;
    if (const auto it = m_resolved.constFind(place); it != m_resolved.cend()) {
        // A negative distance records a failed search, which also keeps the place from being
        // queued again. Exactly 1200 is still a walk.
        if (*it < 0) return Kind::place;
        return *it <= walkLimit ? Kind::walk : Kind::drive;
    }
    // The answer is a plain place for now; it may change once the distance arrives.
    enqueue(place);
    return Kind::place;
}

std::optional<QString> TravelMode::provider(const Occurrence &occurrence)
{
    const QString &text = occurrence.haystack;
    if (travelHolds(text, {"zoom.us/", "zoom.com/"})) return QStringLiteral("zoom");
    if (travelHolds(text, {"meet.google.com/"})) return QStringLiteral("meet");
    if (travelHolds(text, {"teams.microsoft.com/", "teams.live.com/"})) return QStringLiteral("teams");
    return std::nullopt;
}

QString TravelMode::symbol(Kind kind)
{
    switch (kind) {
    case Kind::call:
        return QStringLiteral("video.fill");
    case Kind::walk:
        return QStringLiteral("figure.walk");
    case Kind::drive:
        return QStringLiteral("car.fill");
    // Leaves the switch for the shared return below, which also gives a value outside the
    // enumeration a result.
    case Kind::place:
        break;
    }
    return QStringLiteral("mappin");
}

QString TravelMode::label(Kind kind)
{
    switch (kind) {
    case Kind::call:
        return QStringLiteral("Video call");
    case Kind::walk:
        return QStringLiteral("A short walk from here");
    case Kind::drive:
        return QStringLiteral("A drive from here");
    case Kind::place:
        break;
    }
    return QStringLiteral("In person");
}

std::optional<GeoLocation> TravelMode::here() const
{
    const Defaults &defaults = Defaults::standard();
    if (defaults.stringOr(QStringLiteral("weather.location"), QString()) == QLatin1String("granted")) {
        // The system source is made only once permission is granted and a position is wanted.
        // Without a last fix the approximate coordinates below are used, and both of them must be
        // present.
        if (!m_position) const_cast<TravelMode *>(this)->m_position = PositionSource::system();
        if (const std::optional<GeoLocation> fix = m_position->lastKnown()) return fix;
    }
    const std::optional<double> lat = defaults.doubleValue(QStringLiteral("weather.approxLat"));
    const std::optional<double> lon = defaults.doubleValue(QStringLiteral("weather.approxLon"));
    if (!lat || !lon) return std::nullopt;
    return GeoLocation{*lat, *lon, {}};
}

void TravelMode::enqueue(const QString &place)
{
    if (m_queue.contains(place)) return;
    m_queue.append(place);
    // Several places asked for in one pass of the event loop share a single timer, and the lookup
    // starts after the caller has returned.
    if (m_pumpQueued) return;
    m_pumpQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_pumpQueued = false;
        pump();
    });
}

void TravelMode::pump()
{
    // A call during a lookup or its pause can return, because the end of the pause calls pump
    // again.
    if (m_running || m_queue.isEmpty()) return;
    const std::optional<GeoLocation> from = here();
    if (!from) {
        // Without a position no distance can be measured, so the waiting places are dropped. Each
        // is queued again when kind next meets it.
        m_queue.clear();
        return;
    }
    m_running = true;
    const QString place = m_queue.takeFirst();
    const quint64 generation = m_generation;
    WebCall::Budget budget;
    budget.wholeMs = travelLookupMs;
    Places::geocode(*m_manager, place, budget, this,
                    [this, place, from = *from, generation](const std::optional<PlaceItem> &found) {
                        if (generation != m_generation) return;
                        // The distance runs from the position read when the lookup began and is
                        // not measured again if the user moves.
                        m_resolved.insert(
                            place,
                            found ? GeoDistance::metres(from.lat, from.lon, found->lat, found->lon) : -1.0);
                        emit kindsChanged();
                        // The next lookup waits a while after this result, on the monotonic clock.
                        QTimer::singleShot(pauseMs, Qt::PreciseTimer, this, [this, generation] {
                            if (generation != m_generation) return;
                            m_running = false;
                            pump();
                        });
                    });
}

} // namespace tessel::calendar
