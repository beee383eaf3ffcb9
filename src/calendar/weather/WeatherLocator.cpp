/*
 * Finds coordinates for the forecast in two independent ways: from the position source, or from
 * the account's web preferences with a cached copy in `Defaults`. Callers of `location()` queue in
 * `m_waiting` until a fix, a failure or a time limit empties the queue through `finish()`. An
 * authorization ask listens to the same two signals, and `m_asking` tells whether an answer must
 * also settle the stored state. `location()` does not look at that state itself, so a caller that
 * cares checks `authorization()` first.
 */
#include "calendar/weather/WeatherLocator.h"

#include "calendar/model/ReferenceDate.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/WebCall.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

#include <cmath>

namespace tessel::calendar {

namespace {
// The bounds are inclusive, so the poles and the 180th meridian pass; NaN and infinity do not.
bool locatorOnGlobe(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90 && std::fabs(lon) <= 180;
}

QString locatorKey(const char *key)
{
    return QString::fromLatin1(key);
}
} // namespace

// `positions` must not be null, as its signals are connected here. An empty `delay` falls back to
// the real timer.
WeatherLocator::WeatherLocator(std::unique_ptr<PositionSource> positions, WebSession session, Delay delay,
                               QObject *parent)
    : QObject(parent), m_positions(std::move(positions)), m_session(std::move(session)),
      m_delay(delay ? std::move(delay) : timerDelay())
{
    // Answers hop to a later turn of the main loop before they touch the waiting callers.
    connect(m_positions.get(), &PositionSource::located, this, &WeatherLocator::onLocated,
            Qt::QueuedConnection);
    connect(m_positions.get(), &PositionSource::failed, this, &WeatherLocator::onFailed,
            Qt::QueuedConnection);
}

WeatherLocator::~WeatherLocator() = default;

void WeatherLocator::setSession(WebSession session)
{
    m_session = std::move(session);
}

// `context` is the timer's receiver, so destroying it cancels the work. The time limits rest on
// this: dropping a waiter's or an ask's object stops its timer.
WeatherLocator::Delay WeatherLocator::timerDelay()
{
    return [](int ms, QObject *context, std::function<void()> work) {
        QTimer::singleShot(ms, context, std::move(work));
    };
}

WeatherLocator::Authorization WeatherLocator::authorization() const
{
    // Text other than the two known words counts as undecided, and so does the empty string
    // `askAgain()` writes.
    const QString state = Defaults::standard().stringOr(locatorKey(locationKey), QString());
    if (state == QLatin1String("granted")) return Authorization::granted;
    if (state == QLatin1String("denied")) return Authorization::denied;
    return Authorization::undetermined;
}

void WeatherLocator::requestAuthorization()
{
    if (m_asking) return;
    // The fresh context object ties the limit to this ask. Once `settle()` drops it, a leftover
    // timer cannot decide a later ask.
    m_asking = true;
    // A service that stays silent has not refused: the silence grants, as a fix would.
    m_askLimit = std::make_shared<QObject>();
    m_delay(limitMs, m_askLimit.get(), [this] {
        if (m_asking) settle(Authorization::granted);
    });
    // The answer to a request that `location()` started settles this ask too, because both come in
    // by the same signals.
    m_positions->requestOne();
}

void WeatherLocator::askAgain()
{
    // Clearing the state emits nothing; the signal comes from `settle()`. If an ask is already
    // running, no second one starts and the running one decides.
    Defaults::standard().setValue(locatorKey(locationKey), QString());
    requestAuthorization();
}

void WeatherLocator::settle(Authorization authorization)
{
    // The ask is closed and the state stored before the signal, so a slot reads the new value and
    // may ask again at once.
    m_asking = false;
    m_askLimit.reset();
    Defaults::standard().setValue(locatorKey(locationKey), authorization == Authorization::granted
                                                               ? QStringLiteral("granted")
                                                               : QStringLiteral("denied"));
    emit authorizationChanged();
}

void WeatherLocator::location(Answer done)
{
    // A fix 899 seconds old is handed over inside this call, before `location()` returns; at 900
    // seconds a request is made. Callers must be ready for `done` to run either way.
    const QDateTime now = Clock::now();
    if (const std::optional<GeoLocation> last = m_positions->lastKnown();
        last && last->timestamp.isValid() &&
        double(last->timestamp.msecsTo(now)) / 1000.0 < lastKnownSeconds) {
        done(last);
        return;
    }
    Waiter waiter{std::move(done), std::make_shared<QObject>()};
    // The first limit to run out answers the whole queue. A caller who joins 4 seconds into a
    // request therefore waits about 6 more seconds, not 10.
    m_delay(limitMs, waiter.limit.get(), [this] { finish(std::nullopt); });
    m_waiting.append(std::move(waiter));
    // Callers who come while a request runs share its answer.
    if (m_waiting.size() == 1) m_positions->requestOne();
}

void WeatherLocator::finish(std::optional<GeoLocation> location)
{
    // Emptied first: a second answer (the time limit after a fix, or the reverse) finds nobody.
    const QList<Waiter> taken = std::exchange(m_waiting, {});
    // A callback may call `location()` again: it joins the new, empty `m_waiting` and starts a
    // request of its own, without touching the list walked here.
    for (const Waiter &waiter : taken)
        waiter.done(location);
}

void WeatherLocator::onLocated(const QList<GeoLocation> &locations)
{
    // Of several fixes the last one counts. An empty list gives the waiting callers nothing, yet
    // still grants a running ask. Callers are answered before the state settles, so inside their
    // callbacks `authorization()` still gives the earlier value.
    finish(locations.isEmpty() ? std::nullopt : std::optional(locations.last()));
    if (m_asking) settle(Authorization::granted);
}

void WeatherLocator::onFailed(PositionSource::Failure failure)
{
    finish(std::nullopt);
    if (!m_asking) return;
    // Only a timeout grants here; the other failures count as a refusal.
    settle(failure == PositionSource::Failure::timeout ? Authorization::granted : Authorization::denied);
}

QNetworkAccessManager &WeatherLocator::manager()
{
    // A manager from the session is borrowed. The locator's own is made on first need, belongs to
    // it as a child and is kept for later calls.
    if (m_session.manager) return *m_session.manager;
    if (!m_ownManager) m_ownManager = WebCall::makeManager(this);
    return *m_ownManager;
}

void WeatherLocator::approximatePlace(Answer done)
{
    const Defaults &defaults = Defaults::standard();
    const std::optional<double> lat = defaults.doubleValue(locatorKey(approxLatKey));
    const std::optional<double> lon = defaults.doubleValue(locatorKey(approxLonKey));
    const double age = ReferenceDate::t(Clock::now()) - defaults.doubleOr(locatorKey(approxAtKey), 0);
    // A place stored 25 hours ago has an age of 90000 and is fetched anew. One stamped 20 minutes
    // ahead has an age of -1200, within the slack of 1800, and is still used.
    if (lat && lon && locatorOnGlobe(*lat, *lon) && age < approximateSeconds && age >= -futureSlackSeconds) {
        // The stored place goes out without a timestamp, unlike a fresh answer, which carries the
        // current time.
        done(GeoLocation{*lat, *lon, {}});
        return;
    }
    if (!m_session.token) {
        done(std::nullopt);
        return;
    }
    // The token may arrive after the locator is gone; the caller then still gets an answer, with
    // nothing in it. The base address is read at that point too, so a session replaced meanwhile
    // supplies its own.
    QPointer<WeatherLocator> self(this);
    m_session.token([self, done = std::move(done)](std::optional<QString> token) {
        if (!self || !token || !self->m_session.base) {
            done(std::nullopt);
            return;
        }
        QNetworkRequest request(QUrl(self->m_session.base().toString() + QString::fromLatin1(prefsPath)));
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        WebCall::Budget budget;
        budget.wholeMs = prefsTimeoutMs;
        // A refused session (401) is the session's business: nothing is cleared here.
        WebCall::send(
            self->manager(), request, "GET", QByteArray(), budget, self.get(),
            [self, done](const WebAnswer &answer) {
                if (answer.status != 200) {
                    done(std::nullopt);
                    return;
                }
                // A body that is not JSON, or lacks "here", turns into an empty object, and the
                // number check below rejects it. Parsing needs no error branch of its own.
                const QJsonObject here =
                    QJsonDocument::fromJson(answer.body).object().value(QLatin1String("here")).toObject();
                const QJsonValue lat = here.value(QLatin1String("lat"));
                const QJsonValue lon = here.value(QLatin1String("lon"));
                if (!lat.isDouble() || !lon.isDouble() || !locatorOnGlobe(lat.toDouble(), lon.toDouble())) {
                    done(std::nullopt);
                    return;
                }
                // Stored only after the checks, so a bad reply leaves the earlier place as it was.
                Defaults &defaults = Defaults::standard();
                defaults.setValue(locatorKey(approxLatKey), lat.toDouble());
                defaults.setValue(locatorKey(approxLonKey), lon.toDouble());
                defaults.setValue(locatorKey(approxAtKey), ReferenceDate::t(Clock::now()));
                // The name is optional: without one the stored city stays and no signal goes out.
                // With one, the signal comes before `done`, even if the name has not changed.
                if (const QJsonValue name = here.value(QLatin1String("name")); name.isString()) {
                    defaults.setValue(locatorKey(approxCityKey), name.toString());
                    emit self->cityChanged(name.toString());
                }
                done(GeoLocation{lat.toDouble(), lon.toDouble(), Clock::now()});
            });
    });
}

} // namespace tessel::calendar
