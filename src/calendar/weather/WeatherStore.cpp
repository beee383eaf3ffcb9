/*
 * Holds the program's weather: the current forecast, the state and source that describe it, and
 * the person's choices, which are kept in the defaults. `refresh` asks the locator for a place and
 * hands it to `withPlace`, which keeps a fresh forecast or asks the provider for a new one, then
 * for the rain line, and passes the result through `build` to `store`. `m_refreshing` stays set
 * from the start of that chain to its end, so one refresh runs at a time. The setters tell the
 * views through signals.
 */
#include "calendar/weather/WeatherStore.h"

#include "calendar/model/ReferenceDate.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/OpenMeteoProvider.h"
#include "platform/Platform.h"
#include "platform/ServiceEndpoints.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>

#include <cmath>

#ifndef TESSEL_WEATHER
// A build can define this as 0 to start with the weather unavailable; `setAvailable` can still
// change that at run time.
#define TESSEL_WEATHER 1
#endif

namespace tessel::calendar {

namespace {
// The flag belongs to the process, not to one store. Returning a reference lets the reader and the
// setter share the same variable.
bool &weatherOffered()
{
    static bool offered = TESSEL_WEATHER != 0;
    return offered;
}

QString weatherKey(const char *key)
{
    return QString::fromLatin1(key);
}

// Runs `done` on a later turn: every call of refresh answers after it returns.
void weatherLater(QObject *context, const std::function<void()> &done)
{
    // An empty `done` schedules nothing. The timer is tied to `context`, so if that object is
    // destroyed before the turn comes, `done` is not called.
    if (done) QTimer::singleShot(0, context, done);
}

// The rain is a fraction from 0 to 1, as in the forecast's days.
struct WeatherFixtureRow
{
    const char *symbol;
    double rain;
};
// `fixture` indexes this with a remainder of 7, so the table must keep seven rows.
constexpr WeatherFixtureRow weatherFixtureRows[7] = {
    {"sun.max.fill", 0.1}, {"cloud.sun.fill", 0.1},       {"cloud.rain.fill", 0.6}, {"cloud.fill", 0.1},
    {"sun.max.fill", 0.1}, {"cloud.bolt.rain.fill", 0.6}, {"cloud.sun.fill", 0.1},
};
} // namespace

// Values read from the defaults go straight into the members, without the setters, so loading them
// neither writes them back nor sends signals.
WeatherStore::WeatherStore(Parts parts, QObject *parent)
    : QObject(parent), m_provider(std::move(parts.provider))
{
    const Defaults &defaults = Defaults::standard();
    m_enabled = defaults.boolOr(weatherKey(onKey), true);
    m_declined = defaults.boolOr(weatherKey(declinedKey), false);
    m_approximateCity = defaults.stringValue(weatherKey(WeatherLocator::approxCityKey));
    // The locator takes over its parts by move and is owned by this store as its parent.
    m_locator = new WeatherLocator(std::move(parts.positions), std::move(parts.session),
                                   std::move(parts.delay), this);
    connect(m_locator, &WeatherLocator::cityChanged, this,
            [this](const QString &city) { setApproximateCity(city); });
    // A decision about location refreshes the weather, towards the place it allows.
    connect(m_locator, &WeatherLocator::authorizationChanged, this, [this] {
        if (m_enabled) refresh(false);
    });
    // A cache that does not read is left alone until a refresh replaces it.
    if (const std::optional<QByteArray> cached = defaults.dataValue(weatherKey(cacheKey)))
        m_forecast = WeatherForecast::decode(*cached);
    readAttribution();
    // The switches come last because they override what was just read. `parts.arguments` is still
    // whole here, as the moves above took other parts.
    applySwitches(parts.arguments);
}

WeatherStore::~WeatherStore() = default;

// The store is created on the first call and never deleted, so nothing of it is torn down while
// the program exits. That first call needs an existing application object, which supplies the
// arguments.
WeatherStore &WeatherStore::shared()
{
    static WeatherStore *store = [] {
        Parts parts;
        parts.provider = std::make_shared<OpenMeteoProvider>();
        parts.positions = PositionSource::system();
        parts.session.base = [] { return QUrl(ServiceEndpoints::web()); };
        // The demo needs no path of its own: the added switch makes `applySwitches` set the source
        // to "fixture", and `refresh` returns early on that word.
        parts.arguments = QCoreApplication::arguments();
        // The demo sends nothing anywhere: it shows the test forecast instead.
        if (parts.arguments.contains(QStringLiteral("--demo")) || qgetenv("TC_DEMO") == "1")
            parts.arguments.append(QStringLiteral("-fixtureWeather"));
        return new WeatherStore(std::move(parts));
    }();
    return *store;
}

void WeatherStore::setWebSession(WeatherLocator::WebSession session)
{
    m_locator->setSession(std::move(session));
}

bool WeatherStore::available()
{
    return weatherOffered();
}

// No signal goes out, so a view notices the change the next time it asks.
void WeatherStore::setAvailable(bool on)
{
    weatherOffered() = on;
}

QString WeatherStore::providerName() const
{
    return m_provider ? m_provider->name() : QString();
}

// All or nothing: the member is set once all three addresses have passed. An entry of the wrong
// size, type or form leaves it empty, and the provider is then asked again.
void WeatherStore::readAttribution()
{
    const std::optional<QVariantList> stored = Defaults::standard().arrayValue(weatherKey(attributionKey));
    if (!stored || stored->size() != 3) return;
    QList<QUrl> urls;
    for (const QVariant &value : *stored) {
        if (value.typeId() != QMetaType::QString) return;
        const QUrl url(value.toString(), QUrl::StrictMode);
        if (!url.isValid() || url.isRelative()) return;
        urls.append(url);
    }
    // The order is the one `setAttribution` writes: light, dark, legal. Setting the member
    // directly avoids storing what was just read.
    m_attribution = Attribution{urls[0], urls[1], urls[2]};
}

// `-weatherReset` is tested last, so given with the others it still leaves the weather off and
// without a forecast.
void WeatherStore::applySwitches(const QStringList &arguments)
{
    if (arguments.contains(QStringLiteral("-weatherOn"))) setEnabled(true);
    if (arguments.contains(QStringLiteral("-fixtureWeather"))) {
        // The switch is written to the defaults and outlasts this run, while the test forecast
        // stays in memory and does not touch the stored cache.
        setEnabled(true);
        m_forecast = fixture(Clock::now());
        m_state = {Phase::ready, {}};
        m_source = QStringLiteral("fixture");
    }
    if (arguments.contains(QStringLiteral("-weatherReset"))) {
        setEnabled(false);
        setDeclined(false);
        Defaults::standard().remove(weatherKey(cacheKey));
        m_forecast.reset();
    }
}

// ---- Observed properties: a set to the value held tells nobody (the attribution always tells).

void WeatherStore::setState(const State &state)
{
    // In these setters the member changes before the signals go out, so a slot reads the new
    // value. The specific signal comes first and the general `changed` after it.
    if (m_state == state) return;
    m_state = state;
    emit stateChanged();
    emit changed();
}

void WeatherStore::setForecast(const std::optional<WeatherForecast> &forecast)
{
    if (m_forecast == forecast) return;
    m_forecast = forecast;
    emit forecastChanged();
    emit changed();
}

void WeatherStore::setSource(const QString &source)
{
    if (m_source == source) return;
    m_source = source;
    emit sourceChanged();
    emit changed();
}

// The addresses are written fully encoded, so that the strict parsing in `readAttribution` accepts
// them on the next start. Clearing removes the entry instead of storing an empty list.
void WeatherStore::setAttribution(const std::optional<Attribution> &attribution)
{
    m_attribution = attribution;
    if (!attribution)
        Defaults::standard().remove(weatherKey(attributionKey));
    else
        Defaults::standard().setValue(weatherKey(attributionKey),
                                      QVariantList{attribution->light.toString(QUrl::FullyEncoded),
                                                   attribution->dark.toString(QUrl::FullyEncoded),
                                                   attribution->legal.toString(QUrl::FullyEncoded)});
    emit attributionChanged();
    emit changed();
}

// The choice is written before the comparison, so a value that so far was only the default becomes
// an explicit one. Switching on also lifts an earlier refusal, even if the weather was on already;
// switching off leaves the refusal as it is. No refresh starts here.
void WeatherStore::setEnabled(bool on)
{
    Defaults::standard().setValue(weatherKey(onKey), on);
    if (on) setDeclined(false);
    if (m_enabled == on) return;
    m_enabled = on;
    emit enabledChanged();
    emit changed();
}

void WeatherStore::setDeclined(bool declined)
{
    Defaults::standard().setValue(weatherKey(declinedKey), declined);
    if (m_declined == declined) return;
    m_declined = declined;
    emit declinedChanged();
    emit changed();
}

// This one is not kept in the defaults: `withPlace` sets it anew from how the place was found.
void WeatherStore::setApproximate(bool approximate)
{
    if (m_approximate == approximate) return;
    m_approximate = approximate;
    emit approximateChanged();
    emit changed();
}

void WeatherStore::setApproximateCity(const std::optional<QString> &city)
{
    if (m_approximateCity == city) return;
    m_approximateCity = city;
    emit approximateCityChanged();
    emit changed();
}

// ---- Switching and asking

void WeatherStore::turnOn()
{
    // Comes first because the refresh that follows a location decision runs only while the weather
    // is enabled.
    setEnabled(true);
    Usage::record(Usage::Feature::weatherOn);
    // Not decided yet: the decision's refresh follows the ask.
    if (m_locator->authorization() == WeatherLocator::Authorization::undetermined) {
        m_locator->requestAuthorization();
        return;
    }
    // The refresh waits for a later turn, so the caller returns before its signals begin.
    QTimer::singleShot(0, this, [this] { refresh(false); });
}

// The cache is removed too, or the next start would load the old forecast again. A refresh under
// way is not cancelled; `withPlace` checks the switch again and drops the answer.
void WeatherStore::turnOff()
{
    setEnabled(false);
    setState({Phase::off, {}});
    setForecast(std::nullopt);
    Defaults::standard().remove(weatherKey(cacheKey));
}

// Nothing is refreshed here. If the decision changes, the locator's signal starts the refresh.
void WeatherStore::useExactLocation()
{
    // Linux has no per-program location setting to open: the location service decides when asked.
    switch (m_locator->authorization()) {
    case WeatherLocator::Authorization::undetermined:
        m_locator->requestAuthorization();
        return;
    case WeatherLocator::Authorization::denied:
        m_locator->askAgain();
        return;
    case WeatherLocator::Authorization::granted:
        return;
    }
}

// Someone who has granted or denied the location has already decided, so the explanation is for
// those not asked yet.
bool WeatherStore::needsPrimer() const
{
    return m_locator->authorization() == WeatherLocator::Authorization::undetermined;
}

// `done` runs whether or not an attribution came, and after it has been set. With one already
// held, or without a provider, nothing is requested and `done` still runs on a later turn.
void WeatherStore::loadAttribution(std::function<void()> done)
{
    if (m_attribution || !m_provider) {
        weatherLater(this, done);
        return;
    }
    QPointer<WeatherStore> self(this);
    m_provider->attribution(this, [self, done](std::optional<Attribution> attribution) {
        if (self && attribution) self->setAttribution(*attribution);
        if (done) done();
    });
}

// ---- Reading

std::optional<WeatherDay> WeatherStore::day(const QDateTime &date, const QDateTime &now) const
{
    if (!available() || !m_enabled || !m_forecast) return std::nullopt;
    const double age = ReferenceDate::t(now) - m_forecast->fetched;
    // Written as a negation so that an age that is not a number is refused as well. A negative age
    // means the clock was set back since the fetch; up to `freshSeconds` of that is accepted.
    if (!(age < dayAgeSeconds) || age < -WeatherForecast::freshSeconds) return std::nullopt;
    return m_forecast->day(date);
}

QString WeatherStore::noPlaceMessage()
{
    return QStringLiteral("This ") + QString::fromLatin1(Platform::deviceWord) +
           QStringLiteral("'s location is not available right now.");
}

QString WeatherStore::serviceMessage() const
{
    return providerName() + QStringLiteral(" did not answer. It will try again next time the app opens.");
}

// Hours, the rain line, and the sunrise and sunset stay unset, so a sheet showing this forecast
// has no parts for them.
WeatherForecast WeatherStore::fixture(const QDateTime &now)
{
    WeatherForecast forecast;
    forecast.fetched = ReferenceDate::t(now);
    forecast.temp = 17;
    forecast.symbol = QStringLiteral("cloud.sun.fill");
    forecast.condition = QStringLiteral("Partly Cloudy");
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDate today = now.toTimeZone(zone).date();
    // Covers 22 days, from a week back to two weeks ahead, so past days can be shown too.
    for (int i = -7; i <= 14; ++i) {
        // The remainder of a negative number is negative in C++, so 7 is added and the remainder
        // taken again: -1 gives -1, then 6. Each weekday therefore looks the same in every week.
        const int m = ((i % 7) + 7) % 7;
        WeatherDay day;
        // Asks the zone for the start of the day, since midnight does not exist on some days when
        // the clocks change.
        day.day = ReferenceDate::t(today.addDays(i).startOfDay(zone));
        day.high = 16 + m;
        // Dividing by 2.0 keeps the half degrees: for `m` 3 the low is 8.5, where whole numbers
        // would give 8.
        day.low = 7 + m / 2.0;
        day.symbol = QString::fromLatin1(weatherFixtureRows[m].symbol);
        day.rain = weatherFixtureRows[m].rain;
        forecast.days.append(day);
    }
    return forecast;
}

// ---- Refreshing

void WeatherStore::refresh(bool force, std::function<void()> done)
{
    if (m_source == QLatin1String("fixture")) return weatherLater(this, done);
    // A call during a running refresh is not queued, and its `force` is lost. Its `done` runs on a
    // later turn, possibly before the running refresh ends.
    if (!available() || !m_enabled || m_refreshing) {
        if (available() && !m_enabled) setState({Phase::off, {}});
        return weatherLater(this, done);
    }
    // From here on, the paths have to reach `end` in `withPlace`, or later refreshes would be
    // turned away.
    m_refreshing = true;
    // The cache read at creation shows while the refresh goes on.
    if (m_forecast && m_source.isEmpty()) {
        setSource(QStringLiteral("cache"));
        setState({Phase::ready, {}});
    }
    // Taken once, so the forecast is labelled by the way its place was sought even if the decision
    // changes meanwhile.
    const bool granted = m_locator->authorization() == WeatherLocator::Authorization::granted;
    QPointer<WeatherStore> self(this);
    auto next = [self, force, granted, done](std::optional<GeoLocation> place) {
        if (self) self->withPlace(force, granted, place, done);
    };
    if (granted)
        m_locator->location(std::move(next));
    else
        m_locator->approximatePlace(std::move(next));
}

void WeatherStore::withPlace(bool force, bool granted, const std::optional<GeoLocation> &place,
                             std::function<void()> done)
{
    // Clears the flag before calling `done`, so `done` may start the next refresh itself. It holds
    // a plain `this`, which is why the callbacks below test `self` before they use it.
    const auto end = [this, done] {
        m_refreshing = false;
        if (done) done();
    };
    setApproximate(!granted);
    // A fresh forecast ends the refresh without asking the service, unless `force` is set.
    if (!force && m_forecast && m_forecast->fresh(Clock::now(), place)) {
        setSource(QStringLiteral("cache"));
        setState({Phase::ready, {}});
        writeLastSource(QStringLiteral("cache"));
        return end();
    }
    // Switched off while the place was sought.
    if (!m_enabled) {
        setState({Phase::off, {}});
        return end();
    }
    if (!place) {
        // A forecast already held stays on show; the failure appears only when there is nothing
        // else to show.
        setState(m_forecast ? State{Phase::ready, {}} : State::failed(noPlaceMessage()));
        return end();
    }
    // A refresh over an existing forecast does not report loading, so the views keep what they
    // have.
    if (!m_forecast) setState({Phase::loading, {}});
    // `place` is a reference that may be gone by the time the answers arrive, so the callbacks
    // carry a copy.
    const GeoLocation at = *place;
    // The budget goes to the forecast request alone; the rain line and the attribution are asked
    // without it.
    WebCall::Budget budget;
    budget.wholeMs = serviceBudgetMs;
    QPointer<WeatherStore> self(this);
    m_provider->forecast(
        at.lat, at.lon, budget, this, [self, at, end](std::optional<WeatherProvider::Forecast> answer) {
            if (!self) return;
            if (!answer) {
                self->setState(self->m_forecast ? State{Phase::ready, {}}
                                                : State::failed(self->serviceMessage()));
                return end();
            }
            // A missing rain line does not spoil the forecast: `build` takes it as an empty value.
            self->m_provider->minuteSummary(
                at.lat, at.lon, self, [self, at, end, answer = *answer](std::optional<QString> minuteLine) {
                    if (!self) return;
                    const WeatherForecast built = self->build(answer, at, minuteLine);
                    // Switched off while the service answered: the answer is dropped.
                    if (!self->m_enabled) {
                        self->setState({Phase::off, {}});
                        return end();
                    }
                    // Stored before the attribution is asked for, so the forecast shows without
                    // waiting for that answer.
                    self->store(built);
                    if (self->m_attribution) return end();
                    self->m_provider->attribution(self, [self, end](std::optional<Attribution> attribution) {
                        if (!self) return;
                        if (attribution) self->setAttribution(*attribution);
                        end();
                    });
                });
        });
}

// The forecast is set before the state turns ready, so a view that reacts to the state finds the
// new data in place.
void WeatherStore::store(const WeatherForecast &forecast)
{
    setForecast(forecast);
    setSource(QStringLiteral("network"));
    setState({Phase::ready, {}});
    // A forecast that does not encode leaves the previous cache in place.
    if (const std::optional<QByteArray> json = forecast.encode())
        Defaults::standard().setValue(weatherKey(cacheKey), *json);
    writeLastSource(QStringLiteral("network"));
}

void WeatherStore::writeLastSource(const QString &word)
{
    // Writes the word and whole seconds, such as "network|800000000" for 800000000.7. The integer
    // conversion matters: the number printed as a double would turn into exponent form.
    const double seconds = std::trunc(ReferenceDate::t(Clock::now()));
    Defaults::standard().setValue(weatherKey(lastSourceKey),
                                  word + QLatin1Char('|') + QString::number(qint64(seconds)));
}

// Changes nothing in the store, so the caller can still drop the result when the weather has been
// switched off.
WeatherForecast WeatherStore::build(const WeatherProvider::Forecast &answer, const GeoLocation &place,
                                    const std::optional<QString> &minuteLine) const
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    WeatherForecast forecast;
    forecast.lat = place.lat;
    forecast.lon = place.lon;
    forecast.temp = answer.current.temp;
    forecast.symbol = answer.current.symbol;
    forecast.condition = answer.current.condition;
    forecast.minuteLine = minuteLine;
    for (const WeatherProvider::Day &d : answer.days) {
        WeatherDay day;
        // Days are kept as their local start in seconds, the same form `fixture` uses.
        day.day = ReferenceDate::t(d.date.startOfDay(zone));
        day.high = d.high;
        day.low = d.low;
        day.symbol = d.symbol;
        day.rain = d.rain;
        if (d.sunrise) day.sunrise = ReferenceDate::t(*d.sunrise);
        if (d.sunset) day.sunset = ReferenceDate::t(*d.sunset);
        forecast.days.append(day);
    }
    for (const WeatherProvider::Hour &h : answer.hours) {
        // Counts kept hours, not those skipped as too old. Hours are taken in the order given, so
        // the answer has to list them by time for the nearest ones to be kept.
        if (forecast.hours.size() >= keptHours) break;
        const double t = ReferenceDate::t(h.at);
        if (t < ReferenceDate::t(Clock::now()) - hoursBackSeconds) continue;
        forecast.hours.append({t, h.temp, h.symbol, h.rain});
    }
    // The age counts from when the answers are in, not from when the refresh began.
    forecast.fetched = ReferenceDate::t(Clock::now());
    return forecast;
}

} // namespace tessel::calendar
